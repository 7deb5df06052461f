// How fitting memory names a chapter and a book's settings, and how much of it is kept.
#include <gtest/gtest.h>

#include <functional>

#include "format/fitting_memory.hpp"
#include "generator_support.hpp"

namespace tlw::format {
namespace {

// Two paragraphs per chapter, because the rows below reach into blocks[1] and chapters[2]; the
// chapter number in the title and the texts keeps the three keys apart.
void add_three_chapters(testing::Book& book) {
    for (int c = 1; c <= 3; ++c) {
        book.chapters.push_back(testing::chapter(c, "Chapter " + std::to_string(c),
                                                 {testing::para("First of " + std::to_string(c) + "."),
                                                  testing::para("Second of " + std::to_string(c) + ".")}));
    }
}

// Which edits change which chapter's key, and which change the context all chapters share.
TEST(ChapterFittingKeys, OnlyWhatChangesAChapterChangesItsKey) {
    testing::Book base;
    add_three_chapters(base);
    const GeneratedMarkup before = base.build();
    const std::vector<std::string> keys = chapter_fitting_keys(before);
    const std::string context = fitting_context(before, 3);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_NE(keys[0], keys[1]);

    struct Row {
        const char* name;
        std::function<void(testing::Book&)> edit;
        // One entry per chapter. An empty vector, as in the page size row, skips the key checks,
        // so that row tests the context alone.
        std::vector<bool> key_same;
        bool context_same;
    };
    const Row rows[] = {
        {"a paragraph added to the first chapter numbers the others on",
         [](testing::Book& b) { b.chapters[0].blocks.push_back(testing::para("Added.")); },
         {false, true, true},
         true},
        {"a word of the second chapter",
         [](testing::Book& b) { b.chapters[1].blocks[1].spans[0].text += " More"; },
         {true, false, true},
         true},
        {"the last chapter's title",
         [](testing::Book& b) { b.chapters[2].title = "The End"; },
         {true, true, false},
         true},
        {"the page size", [](testing::Book& b) { b.profile.trim_width_in = 5; }, {}, false},
    };
    // Each row edits a fresh book and not base, so edits don't pile up, and the untouched chapters
    // must give equal keys across two separate builds.
    for (const auto& row : rows) {
        testing::Book book;
        add_three_chapters(book);
        row.edit(book);
        const GeneratedMarkup after = book.build();
        const std::vector<std::string> edited = chapter_fitting_keys(after);
        ASSERT_EQ(edited.size(), 3u) << row.name;
        for (std::size_t i = 0; i < row.key_same.size(); ++i) {
            EXPECT_EQ(edited[i] == keys[i], row.key_same[i]) << row.name << ", chapter " << i + 1;
        }
        EXPECT_EQ(fitting_context(after, 3) == context, row.context_same) << row.name;
    }
    // The same markup with 4 in place of 3: the limit has to be part of the context, or two limits
    // would share one.
    EXPECT_NE(fitting_context(before, 4), context) << "the widow limit";
}

TEST(FittingMemory, KeepsTheFourBooksUsedLast) {
    FittingMemory memory;
    // The chapter's key equals its book's context here, so the later count("a") can tell whether
    // book a kept its own chapter.
    for (const char* context : {"a", "b", "c", "d"}) {
        remember_chapter(settled_book(memory, context), context, SettledChapter{});
    }
    // Newest first, the list goes from d c b a to a d c b, then to e a d c, and b falls off the
    // end.
    settled_book(memory, "a");  // used again: now the last to go
    settled_book(memory, "e");
    std::vector<std::string> kept;
    for (const auto& book : memory.books) kept.push_back(book.context);
    EXPECT_EQ(kept, (std::vector<std::string>{"e", "a", "d", "c"}));
    EXPECT_EQ(memory.books[1].chapters.count("a"), 1u) << "a book used again keeps its chapters";
    EXPECT_TRUE(memory.books[0].chapters.empty());
}

TEST(FittingMemory, ABookPastItsSizeStartsAgain) {
    FittingMemory memory;
    SettledBook& book = settled_book(memory, "context");
    // 9 MiB, or 9437184 bytes, in the key: one such chapter fits, and a second key of that size
    // sets off the clearing checked below.
    const std::string large(9u << 20, 'x');
    SettledChapter chapter;
    chapter.tracking = {-0.002};
    remember_chapter(book, large, chapter);
    chapter.tracking = {-0.004};
    remember_chapter(book, large, chapter);
    ASSERT_EQ(book.chapters.size(), 1u) << "the same chapter is replaced, not added";
    EXPECT_EQ(book.chapters.at(large).tracking, std::vector<double>{-0.004});
    remember_chapter(book, large + "y", SettledChapter{});
    EXPECT_EQ(book.chapters.size(), 1u);
    EXPECT_EQ(book.chapters.count(large + "y"), 1u);
    // Only the new key is counted, 9437185 bytes: the old chapter's share went with it, and the
    // empty SettledChapter adds nothing.
    EXPECT_EQ(book.bytes, large.size() + 1);
}

}  // namespace
}  // namespace tlw::format
