// Project files: default titles, card queries that never fail, covers, recognising the same file,
// deletion with retries and side files, and what counts as a project file for a write.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>

#include "db/project_files.hpp"
#include "db/settings.hpp"
#include "support.hpp"
#include "support/expect_error.hpp"

namespace tlw::db {
namespace {

using testing::TempDir;

TEST(ProjectFiles, StemOrFallback) {
    struct Row {
        std::string path;
        std::string stem;
    };
    const Row rows[] = {
        {"/home/a/Novels/Harbour.tlw", "Harbour"},
        {"Harbour.tlw", "Harbour"},
        {"/x/My.Long.Novel.tlw", "My.Long.Novel"},
        {"/x/.tlw", ".tlw"},
        {"/x/noext", "noext"},
        {"/x/", "Book 1"},
        {"/", "Book 1"},
        {"..", "Book 1"},
        {"/x/\xff\xfe.tlw", "Book 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(file_stem_or(row.path, "Book 1"), row.stem);
    }
}

// Each row builds a project, changes it with SQL and reads its card by path. Together the rows fix
// the order in which title sources are tried, the trimming, and the count that does not go below
// 1.
TEST(ProjectFiles, CardTitleAndBookCount) {
    TempDir dir;
    struct Row {
        const char* what;
        const char* setup;  // SQL run on a new project with book 1 "Harbour"
        const char* json;
    };
    // With three books a series title that is not blank wins, then the active book's title. With
    // one book its own title is used, and a blank one gives null instead of falling further back.
    // The book_title setting is reached when the books table is empty or cannot be read.
    const Row rows[] = {
        {"one book", "", R"({"title":"Harbour","book_count":1})"},
        {"series title wins with several books",
         "INSERT INTO books (title, sort_order) VALUES ('Two', 1), ('Three', 2);"
         "INSERT INTO project_settings VALUES ('series_title', '  The Saga  ');",
         R"({"title":"The Saga","book_count":3})"},
        {"blank series title: the active book's title",
         "INSERT INTO books (id, title, sort_order) VALUES (2, ' Two ', 1), (3, 'Three', 2);"
         "INSERT INTO project_settings VALUES ('series_title', '   ');"
         "UPDATE project_settings SET value = '2' WHERE key = 'active_book_id';",
         R"({"title":"Two","book_count":3})"},
        {"series title ignored with one book", "INSERT INTO project_settings VALUES ('series_title', 'Saga');",
         R"({"title":"Harbour","book_count":1})"},
        {"blank book title is null and book_title is not consulted",
         "UPDATE books SET title = '  '; INSERT INTO project_settings VALUES ('book_title', 'Old');",
         R"({"title":null,"book_count":1})"},
        {"no books: book_title, count raised to 1",
         "DELETE FROM books; INSERT INTO project_settings VALUES ('book_title', ' Old Title ');",
         R"({"title":"Old Title","book_count":1})"},
        {"unreadable books table: book_title",
         "DROP TABLE books; INSERT INTO project_settings VALUES ('book_title', 'Legacy');",
         R"({"title":"Legacy","book_count":1})"},
    };
    // Numbers the files card0.tlw to card6.tlw, so that no row sees what the SQL of an earlier one
    // left behind.
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string path = dir.file("card" + std::to_string(n++) + ".tlw");
        {
            // The inner scope closes this connection before the card is read by path. A new
            // project takes its title from the file name, so the UPDATE replaces "card0" and the
            // like with the title the rows expect.
            Connection conn = open_project_file(path);
            conn.exec("UPDATE books SET title = 'Harbour'");
            conn.exec(row.setup);
        }
        // Comparing the dumped text also pins the key order and tells a null title from a missing
        // one.
        EXPECT_EQ(to_json(project_card_info(path)).dump(), row.json);
    }
    EXPECT_EQ(to_json(project_card_info(dir.file("missing.tlw"))).dump(), R"({"title":null,"book_count":1})");
    // A card read must not create the file it was asked about, which an SQLite open in create mode
    // would do.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.tlw")));
    std::ofstream(dir.file("text.tlw")) << "not a database at all, only some text that is long enough";
    EXPECT_EQ(to_json(project_card_info(dir.file("text.tlw"))).dump(), R"({"title":null,"book_count":1})");
}

// Shows the two places a cover is looked for: the first book's own setting before the project-wide
// one. A bad value in the book's setting ends the search with no cover and no error.
TEST(ProjectFiles, CardCoverNeverFails) {
    TempDir dir;
    std::string path = dir.file("c.tlw");
    {
        Connection conn = open_project_file(path);
        conn.exec(
            "INSERT INTO image_blobs (id, data, mime, byte_size, hash) VALUES "
            "(5, x'ffd8ff', 'image/jpeg', 3, 'h5'), (6, x'89504e', 'image/png', 3, 'h6')");
    }
    // Written behind the application's back: opening the project would move a project-wide cover
    // into the first book.
    auto set = [&](const char* sql) {
        Connection conn = open_database(path, OpenMode::Existing);
        conn.exec(sql);
    };
    EXPECT_EQ(project_cover(path), std::nullopt);
    set("INSERT INTO project_settings VALUES ('cover_image_id', '6')");
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(project_cover(path));
    // The stored bytes x'89504e' come out as the decimal array 137, 80, 78.
    EXPECT_EQ(to_json_text(to_json(*project_cover(path))), R"({"data":[137,80,78],"mime_type":"image/png"})");
    set("INSERT INTO project_settings VALUES ('book:1:cover_image_id', '5')");
    EXPECT_EQ(project_cover(path)->mime_type, "image/jpeg");
    // The project-wide setting still names image 6 during this loop, so no cover here also proves
    // that a bad book setting does not fall back to it. The space in " 5" is not trimmed away, and
    // 99 is a number without an image.
    for (const char* value : {"abc", " 5", "99", ""}) {
        SCOPED_TRACE(value);
        set((std::string("UPDATE project_settings SET value = '") + value + "' WHERE key = 'book:1:cover_image_id'")
                .c_str());
        EXPECT_EQ(project_cover(path), std::nullopt);
    }
    EXPECT_EQ(project_cover(dir.file("missing.tlw")), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.tlw")));
}

// A card reads a cover only up to the cap, looked up before the bytes are read: one byte more and
// the card has no cover, and the log names the file. The bytes are zeros made by SQLite.
TEST(ProjectFiles, ACardCoverPastTheCapIsNotRead) {
    TempDir dir;
    std::string path = dir.file("big cover.tlw");
    {
        Connection conn = open_project_file(path);
        // Binding one parameter to both zeroblob and byte_size keeps the stored size equal to the
        // real length. Image 7 is 15 characters of text with a matching byte_size, so its size
        // cannot be the reason for refusing it.
        execute(conn,
                "INSERT INTO image_blobs (id, data, mime, byte_size, hash) VALUES "
                "(5, zeroblob(?1), 'image/png', ?1, 'h5'), (6, zeroblob(?2), 'image/png', ?2, 'h6'), "
                "(7, 'text, not bytes', 'image/png', 15, 'h7')",
                max_card_cover_bytes, max_card_cover_bytes + 1);
    }
    // REPLACE lets the same key be written for each image in turn. The connection closes when the
    // lambda returns, before project_cover opens the file.
    auto set_cover = [&](const char* id) {
        Connection conn = open_database(path, OpenMode::Existing);
        execute(conn, "INSERT OR REPLACE INTO project_settings VALUES ('book:1:cover_image_id', ?1)", std::string(id));
    };
    testing::LogCapture log;
    set_cover("5");
    auto at_cap = project_cover(path);
    ASSERT_TRUE(at_cap);
    // The cap is inclusive: 33554432 bytes, which is 32 * 1024 * 1024, are read whole and nothing
    // is logged.
    EXPECT_EQ(at_cap->data.size(), static_cast<std::size_t>(max_card_cover_bytes));
    EXPECT_TRUE(log.lines().empty());

    set_cover("6");
    EXPECT_EQ(project_cover(path), std::nullopt);
    // The capture has been running since before the first read, so this single line also shows
    // that the cover at the cap added none.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"WARN [cover] the card of " + path +
                                                    " shows no cover: its cover image holds 33554433 bytes, more "
                                                    "than the 33554432 a card reads"});
    // Small enough for the cap but stored as text, so the storage class alone leaves the card
    // without a cover.
    set_cover("7");
    EXPECT_EQ(project_cover(path), std::nullopt);
}

// A project whose books or settings table is replaced by a view that never ends: every card read
// of it answers that the file did not answer, on a clock that moves a millisecond at each reading,
// so the outcome is the same on any machine. A sound project is read whole on the same clock.
TEST(ProjectFiles, CardReadsOfAnEndlessFileAreBounded) {
    TempDir dir;
    // Each call of clock() starts a new count from the clock's epoch. The time sits behind a
    // shared pointer, so copies of the returned function advance one common time instead of each
    // having its own.
    auto clock = [] {
        auto t = std::make_shared<std::chrono::steady_clock::time_point>();
        return [t] { return *t += std::chrono::milliseconds(1); };
    };
    // The recursion has no WHERE or LIMIT, so a scan that finds no match goes on until something
    // stops it.
    const std::string endless = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) ";
    struct Case {
        const char* name;
        std::string sql;
        bool cover_endless;  // the cover's reads meet the endless view (its book is found at the first row)
    };
    // The endless books view yields id 1 in its first row, so the cover search gets its book and
    // then finds no cover in the intact settings. In the endless settings view the keys are k1, k2
    // and so on, so a search for a real key does not end.
    const Case cases[] = {
        {"books",
         "DROP TABLE books; CREATE VIEW books AS " + endless +
             "SELECT n AS id, 'Book' AS title, n AS sort_order FROM r",
         false},
        {"project_settings",
         "DROP TABLE project_settings; CREATE VIEW project_settings AS " + endless +
             "SELECT 'k' || n AS key, 'v' AS value FROM r",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(std::string(c.name) + ".tlw");
        // The returned connection is a temporary that closes at the end of this statement, so the
        // project is complete and closed before the sqlite3 tool replaces its table.
        open_project_file(path);
        // The SQL stands in double quotes for the shell, so it may use single quotes but no double
        // quote, dollar sign or backtick.
        testing::shell("sqlite3 '" + path + "' \"" + c.sql + "\"");
        // Running out of time is reported as an error, unlike a dropped books table, for which the
        // card falls back to another title.
        EXPECT_ERROR_TEXT(project_card_info(path, clock()), kDidNotAnswer);
        if (c.cover_endless) {
            EXPECT_ERROR_TEXT(project_cover(path, clock()), kDidNotAnswer);
        } else {
            EXPECT_EQ(project_cover(path, clock()), std::nullopt);
        }
    }
    std::string sound = dir.file("Sound.tlw");
    open_project_file(sound);
    EXPECT_EQ(to_json(project_card_info(sound, clock())).dump(), R"({"title":"Sound","book_count":1})");
    EXPECT_EQ(project_cover(sound, clock()), std::nullopt);
}

// Two paths match when their text is equal with both kinds of slash treated alike, or when both
// lead to the same file on disk.
TEST(ProjectFiles, SameFileBySlashesOrByIdentity) {
    TempDir dir;
    std::string path = dir.file("p.tlw");
    std::ofstream(path) << "x";
    std::filesystem::create_symlink(path, dir.file("link.tlw"));
    // On a system that separates with slashes the backslash form names no existing file, so this
    // match can come only from comparing the text.
    std::string back = path;
    for (char& c : back) {
        if (c == '/') {
            c = '\\';
        }
    }
    EXPECT_TRUE(same_project_file(path, back));
    EXPECT_TRUE(same_project_file("C:\\a\\b.tlw", "C:/a/b.tlw"));
    // Here the texts differ and the match has to come from the file system, as it does for the
    // link below.
    EXPECT_TRUE(same_project_file(path, dir.path().string() + "/./p.tlw"));
    EXPECT_TRUE(same_project_file(path, dir.file("link.tlw")));
    EXPECT_FALSE(same_project_file(path, dir.file("other.tlw")));
    // Neither file exists, so there is no identity to compare, and two failed lookups must not
    // count as the same file.
    EXPECT_FALSE(same_project_file(dir.file("gone1.tlw"), dir.file("gone2.tlw")));
}

TEST(ProjectFiles, DeletionRemovesTheFileAndEverySideFile) {
    TempDir dir;
    std::string path = dir.file("Winter.tlw");
    // The empty suffix stands for the project file itself, so one loop covers it and its three
    // side files.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::ofstream(path + suffix) << "x";
    }
    std::filesystem::create_directories(dir.path() / "backups" / "Winter");
    std::vector<std::chrono::milliseconds> waits;
    // The wait is passed in as a function. Recording the durations instead of sleeping keeps the
    // test fast and shows whether a retry took place.
    delete_project_file(path, [&](std::chrono::milliseconds w) { waits.push_back(w); });
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        EXPECT_FALSE(std::filesystem::exists(path + suffix)) << suffix;
    }
    EXPECT_TRUE(waits.empty());
    // Backups outlive the project: the folder named after its stem is not a side file.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "backups" / "Winter"));

    // Already gone: success, and stray side files are still removed.
    std::ofstream(path + "-journal") << "hot";
    delete_project_file(path, [&](std::chrono::milliseconds w) { waits.push_back(w); });
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    EXPECT_TRUE(waits.empty());
}

TEST(ProjectFiles, DeletionRetriesTenTimesThenReports) {
    TempDir dir;
    // A folder of that name cannot be unlinked, whoever runs the test.
    std::string path = dir.file("Stuck.tlw");
    std::filesystem::create_directory(path);
    std::ofstream(path + "-wal") << "x";
    std::vector<std::chrono::milliseconds> waits;
    // The error carries the path and the system's own reason, so the user can tell which file is
    // stuck and why.
    EXPECT_ERROR_TEXT(delete_project_file(path, [&](std::chrono::milliseconds w) { waits.push_back(w); }),
                      "failed to delete " + path + ": Is a directory");
    ASSERT_EQ(waits.size(), 10u);
    std::int64_t total = 0;
    // The waits grow by 30 ms each: 30, 60, up to 300. Their sum is 30 * 55 = 1650 ms, the longest
    // a caller is kept waiting between attempts.
    for (std::size_t i = 0; i < waits.size(); ++i) {
        EXPECT_EQ(waits[i].count(), 30 * static_cast<std::int64_t>(i + 1));
        total += waits[i].count();
    }
    EXPECT_EQ(total, 1650);
    EXPECT_TRUE(std::filesystem::exists(path + "-wal"));  // side files stay after a failure
}

// The name must end in exactly .tlw, in lower case. The refusal comes before anything is removed,
// so each file is still there afterwards.
TEST(ProjectFiles, DeletionRefusesNamesThatAreNotProjects) {
    TempDir dir;
    for (std::string name : {"notes.txt", "Winter.tlw.bak", "Winter", "Winter.TLW"}) {
        SCOPED_TRACE(name);
        std::string path = dir.file(name);
        std::ofstream(path) << "keep";
        EXPECT_ERROR_TEXT(delete_project_file(path, [](std::chrono::milliseconds) {}), "not a project file: " + path);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
}

TEST(ProjectFiles, WritesNeverLandOnAProjectFile) {
    TempDir dir;
    // Writes the file and returns its path, so the rows below can create what they describe while
    // the table is being built. Binary mode keeps the bytes as given.
    auto make = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
        return dir.file(name);
    };
    // The 15 letters, their closing zero and 84 filler bytes make 100, the length of an SQLite
    // database header.
    const std::string database = std::string("SQLite format 3") + '\0' + std::string(84, 'x');
    // Four marker bytes and 28 zeros give the 32 bytes of a write-ahead log header.
    const std::string wal = std::string("\x37\x7f\x06\x82", 4) + std::string(28, '\0');
    ::mkfifo(dir.file("pipe.pdf").c_str(), 0600);
    struct Row {
        std::string path;
        bool refused;
    };
    const Row rows[] = {
        // By name, whether or not the file is there.
        {dir.file("novel.tlw"), true},
        {dir.file("novel.tlw-wal"), true},
        {dir.file("novel.tlw-shm"), true},
        {dir.file("novel.tlw-journal"), true},
        {dir.file("tlw"), false},
        {dir.file("novel.tlw.pdf"), false},
        // By what the file holds, whatever its name.
        {make("copy.pdf", database), true},
        {make("log.epub", wal), true},
        {make("short.pdf", "SQLite format"), false},
        {make("text.docx", "PK\x03\x04 plain"), false},
        {make("empty.pdf", ""), false},
        // Nothing to read without blocking, or nothing there: judged by the name alone.
        {dir.file("pipe.pdf"), false},
        {dir.path().string(), false},
        {dir.file("missing.pdf"), false},
    };
    // The pipe has no writer, so a check that opened it in the ordinary blocking way would hang
    // here instead of failing.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        if (row.refused) {
            EXPECT_ERROR_TEXT(check_not_project_file(row.path), "Cannot write over a project file: " + row.path);
        } else {
            EXPECT_NO_THROW(check_not_project_file(row.path));
        }
    }
}

}  // namespace
}  // namespace tlw::db
