// Entity words: the words a new entity adds checked against a full rebuild; the bounds on the length
// of names, aliases and the author's dictionary words.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/entities.hpp"
#include "db/words.hpp"
#include "support/expect_error.hpp"
#include "support/project_file.hpp"

namespace tlw::db {
namespace {

// "word:source" of every custom word, by word.
std::vector<std::string> custom_words(Connection& conn) {
    std::vector<std::string> out;
    Statement st(conn, "SELECT word || ':' || source FROM custom_words ORDER BY word");
    while (st.step()) {
        out.push_back(st.text(0));
    }
    return out;
}

TEST(EntityWords, AddingOneEntitysWordsGivesWhatARebuildGives) {
    struct Row {
        const char* name;
        std::vector<const char*> aliases;
    };
    // Words shared between entities and with the author's own word, an alias-only word, a blank name.
    const std::vector<Row> rows = {
        {"Mary Anne Smith", {"M. A."}},
        {"Anne  Shirley", {}},
        {"Dr. Smith", {"Doc", "Smith"}},
        {" ", {"Doc Holliday"}},
    };
    tlw::testing::ProjectFile added("added.tlw");
    tlw::testing::ProjectFile rebuilt("rebuilt.tlw");
    for (Connection* conn : {&added.conn(), &rebuilt.conn()}) {
        conn->exec("INSERT INTO custom_words (word, source) VALUES ('Smith', 'user')");
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (Connection* conn : {&added.conn(), &rebuilt.conn()}) {
            std::int64_t id = create_entity(*conn, row.name, "character", "", "");
            for (const char* alias : row.aliases) {
                add_alias(*conn, id, alias);
            }
            if (conn == &added.conn()) {
                add_entity_words(*conn, id);
            } else {
                sync_entity_words(*conn);
            }
        }
        EXPECT_EQ(custom_words(added.conn()), custom_words(rebuilt.conn()));
    }
}

// `count` characters of one kind each: "é" (two bytes), "😀", "𠀀" and "𝒜" (outside the BMP: two
// UTF-16 units, four bytes), mixed, and ASCII; each is one character however it is stored.
std::string characters(std::size_t count, std::string_view kind = "mixed") {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (kind == "mixed") {
            const char* cycle[] = {"a", "é", "😀", "𠀀"};
            out += cycle[i % 4];
        } else {
            out += kind;
        }
    }
    return out;
}

TEST(NameBounds, LongestNameAliasAndWordStoredOneMoreRefused) {
    tlw::testing::ProjectFile project("bounds.tlw");
    Connection& conn = project.conn();
    const std::int64_t id = create_entity(conn, "Ann", "character", "", "");
    struct Case {
        const char* what;
        std::size_t bound;
        std::function<void(const std::string&)> store;
        const char* rows;  // counts what a refused call must leave as it was
        const char* error;
    };
    const std::vector<Case> cases = {
        {"create", max_entity_name_length,
         [&](const std::string& name) { create_entity(conn, name, "character", "", ""); },
         "SELECT count(*) || '/' || max(length(name)) FROM entities",
         "An entity name can be at most 200 characters long."},
        {"update", max_entity_name_length,
         [&](const std::string& name) { update_entity(conn, id, name, "character", "", ""); },
         "SELECT name FROM entities WHERE id = 1", "An entity name can be at most 200 characters long."},
        // Measured after trimming: surrounding spaces do not count.
        {"alias", max_entity_name_length, [&](const std::string& alias) { add_alias(conn, id, "  " + alias + " "); },
         "SELECT count(*) || '/' || max(length(alias)) FROM aliases", "An alias can be at most 200 characters long."},
        {"word", max_custom_word_length, [&](const std::string& word) { add_custom_word(conn, word); },
         "SELECT count(*) || '/' || max(length(word)) FROM custom_words WHERE source = 'user'",
         "A dictionary word can be at most 100 characters long."},
    };
    auto rows = [&](const char* sql) {
        Statement st(conn, sql);
        st.step();
        return st.text(0);
    };
    // At the bound is stored, one character more is refused, whatever the characters are.
    const char* kinds[] = {"a", "é", "😀", "𠀀", "𝒜", "mixed"};
    for (const Case& c : cases) {
        for (const char* kind : kinds) {
            SCOPED_TRACE(std::string(c.what) + " of " + kind);
            c.store(characters(c.bound, kind));
            const std::string stored = rows(c.rows);
            EXPECT_ERROR_TEXT(c.store(characters(c.bound + 1, kind)), c.error);
            EXPECT_EQ(rows(c.rows), stored);
        }
    }
}

}  // namespace
}  // namespace tlw::db
