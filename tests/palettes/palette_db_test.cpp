// The built-in palette at start-up: a store that already holds the content is left untouched, and
// any difference from it (new content, or an edit of the built-in rows) brings a rebuild back to it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "palettes/palette_db.hpp"
#include "palettes/store.hpp"
#include "support/temp_dir.hpp"

namespace tlw::palettes {
namespace {

// Binary mode hands the bytes over unchanged, so two results are equal only when the files are
// identical byte for byte.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An emotion group without a description, one with, and an unsectioned group.
StarterPalette small_content(const std::string& extra_phrase = "") {
    // Tabs separate the fields, and a phrase belongs to the latest section or group line above it:
    // "three" falls under E's Mental Responses, "four" directly under G. E's description field is
    // left empty, while F's reads "felt".
    std::string text =
        "palette\tP\tD\n"
        "emotion\tE\t\nsection\tPhysical Signals\nphrase\tone\nphrase\ttwo\nsection\tInternal Sensations\n"
        "section\tMental Responses\nphrase\tthree\nsection\tSuppression Cues\n"
        "emotion\tF\tfelt\nsection\tPhysical Signals\nsection\tInternal Sensations\nsection\tMental Responses\n"
        "section\tSuppression Cues\nphrase\tfive\n"
        "group\tG\nphrase\tfour\n";
    // The extra phrase lands at the end of G, the last group in the text, so the result differs
    // from the plain content by one entry.
    if (!extra_phrase.empty()) text += "phrase\t" + extra_phrase + "\n";
    return parse_starter_table(text);
}

std::int64_t builtin_id(db::Connection& conn) {
    return db::query_int64(conn, "SELECT id FROM palettes WHERE is_system = 1");
}

TEST(BuiltinPalette, ASecondStartWritesNothingAndKeepsIds) {
    testing::TempDir dir;
    const std::string path = dir.file("palettes.db");
    std::int64_t id = 0;
    {
        // The block closes the first connection before the file is read. Switching the palette off
        // inside it gives the second start a user setting that it has to leave alone.
        db::Connection conn = init_palette_db(path);
        id = builtin_id(conn);
        toggle_palette(conn, id, false);
    }
    const std::string before = file_bytes(path);
    db::Connection conn = init_palette_db(path);
    EXPECT_EQ(file_bytes(path), before);
    EXPECT_EQ(builtin_id(conn), id);
    EXPECT_EQ(db::query_int64(conn, "SELECT is_active FROM palettes WHERE id = ?1", id), 0);
    EXPECT_TRUE(holds_builtin_palette(conn, starter_palette()));
}

TEST(BuiltinPalette, ChangedContentIsRebuiltKeepingTheSwitchAndTheUserPalettes) {
    testing::TempDir dir;
    db::Connection conn = init_palette_db(dir.file("palettes.db"));
    Palette mine = create_palette(conn, "Mine", std::nullopt);
    WordGroup group = create_word_group(conn, mine.id, "Mine", std::nullopt);
    add_word_entry(conn, group.id, std::nullopt, "kept");

    // The store still holds the embedded content here, so the small one counts as different and
    // the first refresh answers true for a rebuild.
    EXPECT_FALSE(holds_builtin_palette(conn, small_content()));
    EXPECT_TRUE(refresh_builtin_palette(conn, small_content()));
    EXPECT_TRUE(holds_builtin_palette(conn, small_content()));
    toggle_palette(conn, builtin_id(conn), false);
    // The switch is not part of the compared content: with the palette turned off, refresh still
    // finds nothing to rebuild.
    EXPECT_FALSE(refresh_builtin_palette(conn, small_content()));

    EXPECT_TRUE(refresh_builtin_palette(conn, small_content("six")));
    EXPECT_TRUE(holds_builtin_palette(conn, small_content("six")));
    EXPECT_FALSE(holds_builtin_palette(conn, small_content()));
    // The last rebuild ran while the palette was off, so a 0 here shows that the switch was
    // carried over.
    EXPECT_EQ(db::query_int64(conn, "SELECT is_active FROM palettes WHERE is_system = 1"), 0);
    EXPECT_EQ(
        db::query_int64(conn, "SELECT COUNT(*) FROM word_entries WHERE group_id = ?1 AND word = 'kept'", group.id), 1);
}

TEST(BuiltinPalette, AnyEditOfTheBuiltInRowsIsUndoneAtTheNextStart) {
    // Each statement alone must count as a difference. Together they range over entries, groups,
    // sections and the palette row; the last two leave two built-in palettes and none. An
    // is_active of 0 is a setting that survives, as the test above shows, whereas 7 counts as an
    // edit.
    const char* edits[] = {
        "INSERT INTO word_entries (group_id, word, sort_order) SELECT id, 'mine', 1 FROM word_groups WHERE name = 'G'",
        "UPDATE word_entries SET word = 'changed' WHERE word = 'one'",
        "DELETE FROM word_entries WHERE word = 'four'",
        "UPDATE word_entries SET sort_order = 5 WHERE word = 'two'",
        "UPDATE word_entries SET section_id = NULL WHERE word = 'one'",
        "UPDATE word_entries SET section_id = (SELECT MIN(id) FROM word_sections) WHERE word = 'five'",
        "UPDATE word_entries SET group_id = (SELECT id FROM word_groups WHERE name = 'G') WHERE word = 'three'",
        "UPDATE word_groups SET name = 'Renamed' WHERE name = 'G'",
        "UPDATE word_groups SET description = 'told' WHERE name = 'G'",
        "UPDATE word_groups SET description = NULL WHERE name = 'F'",
        "UPDATE word_groups SET sort_order = 7 WHERE name = 'E'",
        "DELETE FROM word_groups WHERE name = 'G'",
        "UPDATE word_sections SET name = 'Other' WHERE name = 'Mental Responses'",
        "DELETE FROM word_sections WHERE id = (SELECT MAX(id) FROM word_sections)",
        "INSERT INTO word_sections (group_id, name, sort_order) SELECT id, 'More', 4 FROM word_groups WHERE name = 'E'",
        "UPDATE palettes SET description = NULL WHERE is_system = 1",
        "UPDATE palettes SET sort_order = 3 WHERE is_system = 1",
        "UPDATE palettes SET is_active = 7 WHERE is_system = 1",
        "INSERT INTO palettes (name, description, is_system) VALUES ('P', 'D', 1)",
        "UPDATE palettes SET is_system = 0",
    };
    for (const char* edit : edits) {
        SCOPED_TRACE(edit);
        // A new store for each edit keeps the damage of one from making the check of the next
        // succeed.
        testing::TempDir dir;
        db::Connection conn = init_palette_db(dir.file("palettes.db"));
        // The small content has to be in place first: the edits look for its names, such as group
        // G or the word "four", and a statement that matches no row would change nothing.
        refresh_builtin_palette(conn, small_content());
        conn.exec(edit);
        EXPECT_FALSE(holds_builtin_palette(conn, small_content()));
        EXPECT_TRUE(refresh_builtin_palette(conn, small_content()));
        EXPECT_TRUE(holds_builtin_palette(conn, small_content()));
    }
}

}  // namespace
}  // namespace tlw::palettes
