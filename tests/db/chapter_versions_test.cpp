// Version numbers as stored files hold them: left as they are by the open, and put in order by the
// family that reads them. Listing, creating and promoting must give what a file renumbered 1..n
// (numbered rows by number, then unnumbered ones, ties by id) would give.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "db/chapter_versions.hpp"
#include "db/project_files.hpp"
#include "support.hpp"

namespace tlw::db {
namespace {

using testing::TempDir;
using Lines = std::vector<std::string>;

struct StoredFamily {
    const char* name;
    const char* rows;  // (id, version_of, version_seq, deleted, version_label)
    std::int64_t live;
    std::int64_t promoted;  // a version row of the family
    std::string listed;     // ids listed, in order
    Lines after_create;     // the family after a new version: id|number|label
    Lines after_promote;    // the family after promoting `promoted`
};

// Writes the rows into a new project file and answers the file, to be opened anew as stored.
std::string stored_file(const TempDir& dir, const char* rows) {
    std::string path = dir.file("stored.tlw");
    Connection conn = open_project_file(path);
    conn.exec(std::string("INSERT INTO chapters (id, title, sort_order, version_of, version_seq, deleted, "
                          "version_label) SELECT column1, 'a', 0, column2, column3, column4, column5 FROM (VALUES ") +
              rows + ")");
    return path;
}

std::string listed_ids(Connection& conn, std::int64_t live) {
    std::string out;
    for (const auto& row : list_chapter_versions(conn, live)) {
        out += (out.empty() ? "" : ",") + std::to_string(row.id);
    }
    return out;
}

Lines family(Connection& conn, std::int64_t live) {
    Statement st(conn,
                 "SELECT id || '|' || quote(version_seq) || '|' || COALESCE(version_label, '') FROM chapters "
                 "WHERE id = ?1 OR version_of = ?1 ORDER BY id");
    st.bind(1, live);
    Lines out;
    while (st.step()) {
        out.push_back(st.text(0));
    }
    return out;
}

TEST(ChapterVersions, StoredNumbersReadAsIfRenumbered) {
    const StoredFamily cases[] = {
        {"a live row without a number after numbered versions, one of them in the bin, two sharing a number",
         "(1, NULL, NULL, 0, NULL), (2, 1, 2, 0, 'Draft A'), (3, 1, 5, 1, 'Draft B'), (4, 1, 5, 0, 'Draft C')",
         1,
         4,
         "2,4,1",
         {"1|4|Version 1", "2|1|Draft A", "3|2|Draft B", "4|3|Draft C", "5|5|Version 5"},
         {"1|3|Draft C", "2|1|Draft A", "3|2|Draft B", "4|4|Version 1"}},
        {"equal numbers tie by id; the next label skips one already taken",
         "(1, NULL, 1, 0, 'Version 1'), (2, 1, 1, 0, 'Version 2'), (3, 1, 1, 0, 'Version 4')",
         1,
         3,
         "1,2,3",
         {"1|1|Version 1", "2|2|Version 2", "3|3|Version 4", "4|4|Version 5"},
         {"1|3|Version 4", "2|2|Version 2", "3|1|Version 1"}},
        {"gaps close in order of number",
         "(1, NULL, 3, 0, 'Version 1'), (2, 1, 10, 0, 'Late'), (3, 1, 7, 0, 'Early')",
         1,
         2,
         "1,3,2",
         {"1|1|Version 1", "2|3|Late", "3|2|Early", "4|4|Version 4"},
         {"1|3|Late", "2|1|Version 1", "3|2|Early"}},
        {"rows without numbers go by id",
         "(5, NULL, NULL, 0, NULL), (6, 5, NULL, 0, 'b'), (7, 5, NULL, 0, 'c')",
         5,
         6,
         "5,6,7",
         {"5|1|Version 1", "6|2|b", "7|3|c", "8|4|Version 4"},
         {"5|2|b", "6|1|Version 1", "7|3|c"}},
        {"zero and negative numbers come first, unnumbered rows last",
         "(1, NULL, 0, 0, 'z'), (2, 1, -4, 0, 'n'), (3, 1, NULL, 0, 'u')",
         1,
         3,
         "2,1,3",
         {"1|2|z", "2|1|n", "3|3|u", "4|4|Version 4"},
         {"1|3|u", "2|1|n", "3|2|z"}},
        {"numbers stored as reals and text sort as SQLite orders them: integers and reals by value, then text",
         "(1, NULL, 'x', 0, 'Version 1'), (2, 1, 2.5, 0, 'r'), (3, 1, 2, 0, 'i'), (4, 1, NULL, 0, 'u')",
         1,
         2,
         "3,2,1,4",
         {"1|3|Version 1", "2|2|r", "3|1|i", "4|4|u", "5|5|Version 5"},
         {"1|2|r", "2|3|Version 1", "3|1|i", "4|4|u"}},
        {"a chapter in the bin lists its versions alone, numbered with it",
         "(1, NULL, NULL, 1, NULL), (2, 1, 2, 0, 'b'), (3, 1, 1, 0, 'c')",
         1,
         2,
         "3,2",
         {"1|3|Version 1", "2|2|b", "3|1|c", "4|4|Version 4"},
         {"1|2|b", "2|3|Version 1", "3|1|c"}},
    };
    for (const StoredFamily& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string stored = stored_file(dir, c.rows);
        const std::string copy = dir.file("copy.tlw");
        std::filesystem::copy_file(stored, copy);
        {
            // Listing writes nothing, so the promotion sees the file as stored too.
            Connection conn = open_project_file(stored);
            EXPECT_EQ(listed_ids(conn, c.live), c.listed);
            EXPECT_EQ(promote_chapter_version(conn, c.promoted), c.live);
            EXPECT_EQ(family(conn, c.live), c.after_promote);
        }
        Connection conn = open_project_file(copy);
        create_chapter_version(conn, c.live);
        EXPECT_EQ(family(conn, c.live), c.after_create);
    }
}

TEST(ChapterVersions, OddStoredFamiliesListInTheOrderRenumberingGives) {
    // A version with versions of its own, versions of a missing row, a row naming itself, a number
    // stored as text, and chapters with and without versions.
    TempDir dir;
    const std::string path =
        stored_file(dir,
                    "(1, NULL, NULL, 0, NULL), (2, 1, 1, 0, NULL), (3, 2, 5, 0, NULL), (4, 2, NULL, 0, NULL), "
                    "(5, 99, 3, 0, NULL), (6, 99, 3, 0, NULL), (7, NULL, 'x', 0, NULL), (8, 7, 1, 0, NULL), "
                    "(9, 9, 4, 0, NULL), (10, NULL, NULL, 0, NULL), (11, NULL, 1, 0, NULL), (12, 11, 4, 0, NULL)");
    Connection conn = open_project_file(path);
    const std::pair<std::int64_t, std::string> cases[] = {
        {1, "2,1"}, {2, "2,3,4"}, {99, "5,6"}, {9, "9"}, {7, "8,7"}, {10, "10"}, {11, "11,12"}, {12, "12"}, {50, ""},
    };
    for (const auto& [live, listed] : cases) {
        SCOPED_TRACE(live);
        EXPECT_EQ(listed_ids(conn, live), listed);
    }
}

TEST(ChapterVersions, GapLeftByADeletionClosesAtTheNextVersion) {
    TempDir dir;
    const std::string path =
        stored_file(dir, "(1, NULL, 1, 0, NULL), (2, 1, 2, 0, NULL), (3, 1, 3, 0, NULL), (4, 1, 4, 1, NULL)");
    {
        Connection conn = open_project_file(path);
        delete_chapter_version(conn, 2);
    }
    Connection conn = open_project_file(path);
    EXPECT_EQ(listed_ids(conn, 1), "1,3");
    create_chapter_version(conn, 1);
    EXPECT_EQ(family(conn, 1), (Lines{"1|1|Version 1", "3|2|", "4|3|", "5|4|Version 4"}));
    EXPECT_EQ(listed_ids(conn, 1), "1,3,5");
}

}  // namespace
}  // namespace tlw::db
