// Project settings, book settings with the project-wide fallback, the backup fields, the active-book
// rule and the word-list readers.
#include <gtest/gtest.h>

#include "db/active_book.hpp"
#include "db/project_files.hpp"
#include "db/settings.hpp"
#include "db/words.hpp"
#include "support.hpp"
#include "support/expect_error.hpp"

namespace tlw::db {
namespace {

using testing::TempDir;

// Exercises the settings, active-book and word-list functions against a real project file. Fixture
// tests write state through the setters or raw SQL, then read it back through the functions under
// test; the parser test needs no file. Members initialise in declaration order, so the directory
// exists before the path and the path before the connection. Destruction runs in reverse, so the
// connection goes before the directory. Aliases of this one fixture give the suites their separate
// names.
class ProjectTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("Harbour.tlw");
    Connection conn = open_project_file(path);
};

using Settings = ProjectTest;

// An unset key reads as nullopt while a stored empty string comes back as an empty string, so
// callers can tell the two apart.
TEST_F(Settings, UnsetIsNoneAndEmptyIsKept) {
    EXPECT_EQ(get_project_setting(conn, "never-set"), std::nullopt);
    set_project_setting(conn, "k", "");
    EXPECT_EQ(get_project_setting(conn, "k"), std::string());
    set_project_setting(conn, "k", "second");
    // The second set must overwrite the row; counting catches a duplicate that a plain read could
    // hide.
    EXPECT_EQ(query_int64(conn, "SELECT COUNT(*) FROM project_settings WHERE key = 'k'"), 1);
    EXPECT_EQ(get_project_setting(conn, "k"), "second");
    delete_project_setting(conn, "k");
    // Deleting a key that is already gone must not throw.
    delete_project_setting(conn, "k");
    EXPECT_EQ(get_project_setting(conn, "k"), std::nullopt);
}

TEST_F(Settings, ValueStoredAsAnotherTypeIsAnError) {
    conn.exec("INSERT INTO project_settings (key, value) VALUES ('n', x'00')");
    EXPECT_ERROR_TEXT(get_project_setting(conn, "n"), "column 0 (value) holds blob, expected text");
}

// A book value sits in the same table under a prefixed key, here book:4:isbn, and wins over the
// plain key, which serves as the fallback.
TEST_F(Settings, BookSettingsFollowTheActiveBookAndFallBackProjectWide) {
    conn.exec("INSERT INTO books (id, title, sort_order) VALUES (4, 'Second', 1)");
    set_project_setting(conn, "active_book_id", "4");
    EXPECT_EQ(book_setting(conn, "isbn"), std::nullopt);
    set_project_setting(conn, "isbn", "project-wide");
    EXPECT_EQ(book_setting(conn, "isbn"), "project-wide");
    set_book_setting(conn, "isbn", "978-4");
    EXPECT_EQ(get_project_setting(conn, "book:4:isbn"), "978-4");
    EXPECT_EQ(book_setting(conn, "isbn"), "978-4");

    // Another active book does not see book 4's value; it sees the project-wide one.
    set_project_setting(conn, "active_book_id", "1");
    EXPECT_EQ(book_setting(conn, "isbn"), "project-wide");
    set_project_setting(conn, "active_book_id", "4");

    set_project_setting(conn, "cover_image_id", "3");
    set_book_setting(conn, "cover_image_id", "8");
    // This must remove both the book's 8 and the project-wide 3; dropping just the book's row
    // would let the fallback bring 3 back.
    delete_book_setting(conn, "cover_image_id");
    EXPECT_EQ(get_project_setting(conn, "book:4:cover_image_id"), std::nullopt);
    EXPECT_EQ(get_project_setting(conn, "cover_image_id"), std::nullopt);
    EXPECT_EQ(book_setting(conn, "cover_image_id"), std::nullopt);
}

TEST_F(Settings, BookSettingsWithoutAnyBookFailWithNoRows) {
    // Book lookups need an active book, so an empty books table gives an error and not an unset
    // value.
    conn.exec("DELETE FROM books");
    EXPECT_ERROR_TEXT(book_setting(conn, "isbn"), "Query returned no rows");
}

TEST_F(Settings, BackupFields) {
    BackupSettings fresh = get_backup_settings(conn);
    EXPECT_EQ(fresh.interval_minutes, 60);
    EXPECT_EQ(fresh.last_backup_at, "");
    // A negative interval is stored and returned as given, without clamping.
    set_backup_interval(conn, -5);
    set_last_backup_at(conn, "2026-03-05-14-07-09");
    BackupSettings after = get_backup_settings(conn);
    EXPECT_EQ(after.interval_minutes, -5);
    EXPECT_EQ(after.last_backup_at, "2026-03-05-14-07-09");
    // With the row gone the read throws; it does not fall back to 60 and an empty time.
    conn.exec("DELETE FROM writing_settings");
    EXPECT_THROW(get_backup_settings(conn), DbError);
}

using ActiveBook = ProjectTest;

TEST_F(ActiveBook, StoredIdIsTrustedOnlyWhenTheBookExists) {
    // Books: 1 (sort 0, made at open), 7 (sort 2), 3 (sort 0 as well: ties go by id), 9 (sort 1).
    conn.exec("INSERT INTO books (id, title, sort_order) VALUES (7, 'Seven', 2), (3, 'Three', 0), (9, 'Nine', 1)");
    struct Row {
        std::optional<std::string> stored;
        std::int64_t expected;
    };
    // Surrounding whitespace is trimmed and one sign is accepted. 42 parses but names no book, and
    // the twenty-digit value overflows 64 bits. Unusable values fall to the lowest sort_order,
    // then the lowest id: books 1 and 3 share 0, so 1 wins.
    const Row rows[] = {
        {" 7 ", 7},        {"\t7\n", 7}, {"+7", 7},  {"9", 9}, {"word", 1}, {"", 1},
        {"7a", 1},         {"+-7", 1},   {"--7", 1}, {"-", 1}, {"42", 1},   {"99999999999999999999", 1},
        {std::nullopt, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored.value_or("<unset>"));
        if (row.stored) {
            set_project_setting(conn, "active_book_id", *row.stored);
        } else {
            // The previous row's value is still stored, so the unset case has to delete it.
            delete_project_setting(conn, "active_book_id");
        }
        EXPECT_EQ(active_book_id(conn), row.expected);
        EXPECT_EQ(get_project_setting(conn, "active_book_id"), row.stored);  // never written back
    }
    // Without book 1, book 3 at sort 0 comes ahead of 9 at 1 and 7 at 2.
    conn.exec("DELETE FROM books WHERE id = 1");
    delete_project_setting(conn, "active_book_id");
    EXPECT_EQ(active_book_id(conn), 3);
}

TEST_F(ActiveBook, OpenWritesTheResolvedBookBack) {
    // Sort order -1 puts this book ahead of book 1 at 0, making it the fallback for the unparsable
    // id.
    conn.exec("INSERT INTO books (id, title, sort_order) VALUES (5, 'Five', -1)");
    set_project_setting(conn, "active_book_id", "gone");
    conn.close();
    conn = open_project_file(path);
    EXPECT_EQ(get_project_setting(conn, "active_book_id"), "5");
    // Books 1 and 5 remain; reopening must not add another starter book.
    EXPECT_EQ(query_int64(conn, "SELECT COUNT(*) FROM books"), 2);
}

TEST(ActiveBookParse, SignedDecimalOnly) {
    EXPECT_EQ(parse_setting_integer("-12"), -12);
    // Trimming also covers Unicode spaces: a no-break space in front and an ideographic space
    // behind.
    EXPECT_EQ(parse_setting_integer("\u00a012\u3000"), 12);
    EXPECT_EQ(parse_setting_integer("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(parse_setting_integer("9223372036854775808"), std::nullopt);
    EXPECT_EQ(parse_setting_integer("1 2"), std::nullopt);
    EXPECT_EQ(parse_setting_integer("0x10"), std::nullopt);
}

using Words = ProjectTest;

TEST_F(Words, ListsComeBackInByteOrder) {
    EXPECT_TRUE(list_custom_words(conn).empty());
    EXPECT_TRUE(list_ignored_words(conn).empty());
    EXPECT_TRUE(get_custom_words_full(conn).empty());
    conn.exec(
        "INSERT INTO custom_words (word) VALUES ('zebra'), ('apple');"
        "INSERT INTO custom_words (word, source) VALUES ('Zebra', 'entity'), ('\u00e9clair', 'user');"
        "INSERT INTO ignored_words (word) VALUES ('b'), ('B'), ('a');");
    // Uppercase Z (0x5A) sorts before a (0x61), and the UTF-8 lead byte of é (0xC3) sorts after z
    // (0x7A).
    EXPECT_EQ(list_custom_words(conn), (std::vector<std::string>{"Zebra", "apple", "zebra", "\u00e9clair"}));
    EXPECT_EQ(list_ignored_words(conn), (std::vector<std::string>{"B", "a", "b"}));
    auto full = get_custom_words_full(conn);
    ASSERT_EQ(full.size(), 4u);
    // Ids follow insertion, so Zebra is listed first but has id 3.
    EXPECT_EQ(to_json(full[0]).dump(), R"({"id":3,"word":"Zebra","source":"entity"})");
    EXPECT_EQ(to_json(full[1]).dump(), R"({"id":2,"word":"apple","source":"user"})");
    // The word alone must be unique, so a different source does not admit a second apple; case
    // does distinguish, as Zebra and zebra coexist.
    EXPECT_THROW(conn.exec("INSERT INTO custom_words (word, source) VALUES ('apple', 'entity')"), DbError);
}

TEST_F(Words, AnUnreadableRowFailsTheWholeList) {
    // The second word is a blob, and the readers must throw instead of returning just the good
    // row.
    conn.exec("INSERT INTO custom_words (word) VALUES ('fine'), (x'00ff')");
    EXPECT_THROW(list_custom_words(conn), DbError);
    EXPECT_THROW(get_custom_words_full(conn), DbError);
}

}  // namespace
}  // namespace tlw::db
