// Orphan images: each store that refers to images, planted with SQL, keeps its image; the JSON
// stores count only JSON integers in their own places.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "db/image_orphans.hpp"
#include "db/project_files.hpp"
#include "support.hpp"

namespace tlw::db {
namespace {

// Plants references to twelve one-byte images and checks which of them list_orphan_images leaves
// off its list. The fixture opens its own project file for a test and gives the images ids 1 to
// 12; referenced() turns the orphan list around, so a case can name the images that are kept.
// Table cases run in a transaction that is undone, so they share the images but not each other's
// references. The CollectImageIds tests need no database: they pass parsed JSON straight to
// collect_image_ids_recursive.
class Orphans : public ::testing::Test {
protected:
    void SetUp() override {
        conn = open_project_file(dir.file("p.tlw"));
        for (int i = 1; i <= 12; ++i) {  // images 1..12, distinct content
            Bytes bytes = {static_cast<std::uint8_t>(i)};
            execute(conn,
                    "INSERT INTO image_blobs (id, data, mime, byte_size, hash) VALUES (?1, ?2, 'image/png', 1, ?3)", i,
                    Blob{bytes}, "hash-" + std::to_string(i));
        }
        // Read from the new file, not assumed, because the live chapter case needs the id of an
        // existing book.
        book = query_int64(conn, "SELECT id FROM books LIMIT 1");
    }
    using Bytes = std::vector<std::uint8_t>;

    // Starts from ids 1 to 12 and removes the orphans, so the range must match the loop in SetUp.
    // The set makes the result ascending.
    std::vector<std::int64_t> referenced() {
        std::set<std::int64_t> all;
        for (int i = 1; i <= 12; ++i) {
            all.insert(i);
        }
        for (std::int64_t id : list_orphan_images(conn)) {
            all.erase(id);
        }
        return {all.begin(), all.end()};
    }

    // Members are destroyed in reverse order, so conn goes before dir, which holds its file.
    testing::TempDir dir;
    Connection conn;
    std::int64_t book = 0;
};

// With no images there is nothing to list, even though nothing refers to an image either.
TEST_F(Orphans, EmptyProjectHasNone) {
    conn.exec("DELETE FROM image_blobs");
    EXPECT_TRUE(list_orphan_images(conn).empty());
}

TEST_F(Orphans, EachStoreKeepsItsImages) {
    struct Case {
        const char* store;
        std::string sql;
        // Must be ascending, since it is compared with the sorted result of referenced().
        std::vector<std::int64_t> kept;
    };
    const std::string b = std::to_string(book);
    // The cover text '+7' keeps image 7, while '-12' keeps nothing because no image has that id. A
    // leading space, a decimal point, a trailing letter or a double sign stops a text from
    // counting. In profiles the member name belongs to its column: image_default_id counts in the
    // headings, image_id in the breaks, both only at the top level. Flow charts count integers in
    // the images array of a node's data, so [3,4,"5",6.5] keeps 3 and 4.
    Case cases[] = {
        {"live chapter",
         "INSERT INTO chapters (title, sort_order, chapter_image_id, book_id) VALUES ('A', 0, 1, " + b + ")",
         {1}},
        {"chapter in the bin",
         "INSERT INTO chapters (title, sort_order, chapter_image_id, deleted) VALUES ('A', 0, 2, 1)",
         {2}},
        {"chapter version",
         "INSERT INTO chapters (id, title, sort_order) VALUES (50, 'L', 0);"
         "INSERT INTO chapters (title, sort_order, chapter_image_id, version_of) VALUES ('V', 0, 3, 50)",
         {3}},
        {"entity primary photo",
         "INSERT INTO entities (name, entity_type, primary_photo_id) VALUES ('E', 'character', 4)",
         {4}},
        {"entity photo",
         "INSERT INTO entities (id, name, entity_type) VALUES (9, 'E', 'place');"
         "INSERT INTO entity_photos (entity_id, image_id) VALUES (9, 5)",
         {5}},
        {"project-wide cover", "INSERT INTO project_settings (key, value) VALUES ('cover_image_id', '6')", {6}},
        {"book covers, signed",
         "INSERT INTO project_settings (key, value) VALUES ('book:7:cover_image_id', '+7'), ('book:x:cover_image_id', "
         "'8'),"
         "('book:12:cover_image_id', '-12')",
         {7, 8}},
        {"cover texts that are not integers",
         "INSERT INTO project_settings (key, value) VALUES ('cover_image_id', ' 9'), ('book:1:cover_image_id', '10.0'),"
         "('book:2:cover_image_id', '11x'), ('book:3:cover_image_id', '+-12'), ('other_cover_image_id', '1')",
         {}},
        {"profile headings and breaks",
         R"(INSERT INTO format_profiles (name, chapter_headings_json, breaks_json) VALUES ('P', '{"image_default_id":5}', '{"image_id":6}'))",
         {5, 6}},
        {"profile members that do not count",
         R"(INSERT INTO format_profiles (name, chapter_headings_json, breaks_json) VALUES)"
         R"( ('P', '{"image_default_id":"5","image_id":1,"x":{"image_default_id":2}}', '{"image_id":3.0,"image_default_id":4}'),)"
         R"( ('Q', 'not json', '[{"image_id":7}]'))",
         {}},
        {"page content at any depth",
         R"(INSERT INTO format_pages (content) VALUES ('{"type":"doc","content":[{"type":"p","content":[{"type":"image","attrs":{"imageId":9}}]}]}'),)"
         R"( ('[{"image_id":10},{"a":{"b":[{"image_default_id":11}]}}]'), ('{"imageId":12.0,"image_id":"1","x":[2]}'), (''), ('{bad'))",
         {9, 10, 11}},
        {"flow chart cards",
         R"(INSERT INTO flowcharts (data) VALUES ('{"nodes":[{"data":{"images":[3,4,"5",6.5]}},{"data":{"images":7}},{"images":[8]},{"data":{"imageId":9}}]}'),)"
         R"( ('{"nodes":{"data":{"images":[10]}}}'), ('[1]'), ('garbage'))",
         {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        Transaction tx(conn);
        conn.exec(c.sql);
        // Runs on the connection that holds the open transaction, so it sees the rows just
        // planted.
        EXPECT_EQ(referenced(), c.kept);
        // tx rolls back: the next case starts clean
    }
}

TEST_F(Orphans, ListingKeepsRowOrderAndFailsOnBadColumns) {
    conn.exec("INSERT INTO project_settings (key, value) VALUES ('cover_image_id', '3')");
    auto orphans = list_orphan_images(conn);
    // Compared without sorting, so the order of the list is tested too; 3 is missing because the
    // cover uses it.
    EXPECT_EQ(orphans, (std::vector<std::int64_t>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    // An id column holding text fails the listing with the storage error.
    conn.exec("INSERT INTO chapters (title, sort_order, chapter_image_id) VALUES ('A', 0, 'seven')");
    // The bad row stays in the table and would fail a later listing as well, so this check comes
    // last.
    EXPECT_THROW(list_orphan_images(conn), DbError);
}

TEST_F(Orphans, DeletedEntityReleasesItsPhotos) {
    conn.exec(
        "INSERT INTO entities (id, name, entity_type, primary_photo_id) VALUES (9, 'E', 'thing', 1);"
        "INSERT INTO entity_photos (entity_id, image_id) VALUES (9, 2)");
    EXPECT_EQ(referenced(), (std::vector<std::int64_t>{1, 2}));
    // Only the entity row is deleted, yet image 2, referred to through entity_photos, must be
    // released along with the primary photo.
    conn.exec("DELETE FROM entities WHERE id = 9");
    EXPECT_TRUE(referenced().empty());
}

// Names match exactly, so "imageid" adds nothing, and a member holding an object is searched
// further, which finds 6. 9223372036854775808 is one above the largest signed 64-bit value and is
// dropped. The smallest value is written as -9223372036854775807 - 1 because its digits alone do
// not fit a signed literal. 1e2 parses as a floating-point number, so it does not count although
// it equals 100.
TEST(CollectImageIds, MembersAtAnyDepth) {
    struct Row {
        const char* json;
        std::vector<std::int64_t> ids;
    } rows[] = {
        {R"({"imageId":1,"image_id":2,"image_default_id":3,"imageid":4})", {1, 2, 3}},
        {R"([[[{"x":{"imageId":5}}]]])", {5}},
        {R"({"imageId":{"imageId":6}})", {6}},
        {R"({"imageId":9223372036854775807,"image_id":9223372036854775808,"image_default_id":-9223372036854775808})",
         {-9223372036854775807 - 1, 9223372036854775807}},
        {R"({"imageId":1e2,"image_id":true,"image_default_id":null})", {}},
        {R"("imageId")", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        std::set<std::int64_t> ids;
        collect_image_ids_recursive(nlohmann::json::parse(row.json), ids);
        EXPECT_EQ(std::vector<std::int64_t>(ids.begin(), ids.end()), row.ids);
    }
}

// One object sits inside 200,000 arrays; a walk taking a call frame per level would need as many
// frames to reach it.
TEST(CollectImageIds, DeepNestingDoesNotExhaustTheStack) {
    std::string deep(200'000, '[');
    deep += R"({"imageId":3})";
    // Closes as many arrays as were opened, otherwise parse would throw before the walk begins.
    deep += std::string(200'000, ']');
    std::set<std::int64_t> ids;
    collect_image_ids_recursive(nlohmann::json::parse(deep), ids);
    EXPECT_EQ(ids, std::set<std::int64_t>{3});
}

}  // namespace
}  // namespace tlw::db
