// Chapter lists: storage details that the command cases cannot reach.
#include <gtest/gtest.h>

#include "db/chapters.hpp"
#include "support/project_file.hpp"

namespace tlw {
namespace {

// The meta list is what the page refreshes after every change: it must never touch the documents,
// so a row whose document column holds something else still lists there (and fails the full list).
TEST(ChapterLists, MetaListNeverReadsTheDocument) {
    testing::ProjectFile project;
    std::int64_t id = db::add_chapter(project.conn(), "One");
    db::execute(project.conn(), "UPDATE chapters SET content = 'not a blob' WHERE id = ?1", id);

    auto meta = db::list_chapters_meta(project.conn());
    ASSERT_EQ(meta.size(), 1u);
    EXPECT_TRUE(meta[0].content.empty());
    EXPECT_EQ(meta[0].title, "One");
    EXPECT_THROW(db::list_chapters(project.conn()), db::DbError);
    EXPECT_THROW(db::get_chapter(project.conn(), id), db::DbError);
}

TEST(ChapterLists, MetaAndFullListsAgreeApartFromTheDocument) {
    testing::ProjectFile project;
    for (const char* title : {"A", "B", "C"}) {
        std::int64_t id = db::add_chapter(project.conn(), title);
        db::update_chapter_content(project.conn(), id, std::vector<std::uint8_t>{0, 0});
    }
    auto full = db::list_chapters(project.conn());
    auto meta = db::list_chapters_meta(project.conn());
    ASSERT_EQ(full.size(), meta.size());
    for (std::size_t i = 0; i < full.size(); ++i) {
        EXPECT_EQ(full[i].content, (std::vector<std::uint8_t>{0, 0}));
        full[i].content.clear();
        EXPECT_EQ(db::to_json(full[i]), db::to_json(meta[i]));
    }
}

}  // namespace
}  // namespace tlw
