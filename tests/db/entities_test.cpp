// Entity words: the words a new entity adds checked against a full rebuild.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/entities.hpp"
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

}  // namespace
}  // namespace tlw::db
