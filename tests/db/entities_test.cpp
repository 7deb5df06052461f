// Entity words: the split into words checked against ICU's White_Space property for every code point,
// and the words a new entity adds checked against a full rebuild.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>
#include <vector>

#include "db/entities.hpp"
#include "support/project_file.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::db {
namespace {

TEST(EntityWords, SplitsExactlyAtIcuWhiteSpace) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        std::string text = "a";
        text_utils::append_utf8(c, text);
        text += "b";
        const std::vector<std::string> words = split_words(text);
        if (u_isUWhiteSpace(static_cast<UChar32>(c))) {
            ASSERT_EQ(words, (std::vector<std::string>{"a", "b"})) << "U+" << std::hex << static_cast<int>(c);
        } else {
            ASSERT_EQ(words, std::vector<std::string>{text}) << "U+" << std::hex << static_cast<int>(c);
        }
    }
}

TEST(EntityWords, RunsOfWhiteSpaceAndMalformedBytes) {
    EXPECT_EQ(split_words(" \t\u00a0 "), std::vector<std::string>{});
    EXPECT_EQ(split_words("  Anna-Lena \u3000 O'Brien\n"), (std::vector<std::string>{"Anna-Lena", "O'Brien"}));
    // A damaged byte stays inside its word and never splits.
    EXPECT_EQ(split_words("a\xC2 b\xFF"), (std::vector<std::string>{"a\xC2", "b\xFF"}));
}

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
