// Stored chapter word counts agree with the word rule applied to the text that yjs itself reads from
// the same documents: every fixture document, the 60 chapters of the benchmark manuscript and its
// large chapter.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include <nlohmann/json.hpp>

#include "base/errors.hpp"
#include "db/chapters.hpp"
#include "db/word_counts.hpp"
#include "support.hpp"
#include "support/project_file.hpp"
#include "ydoc/text.hpp"

namespace tlw {
namespace {

/// The chapter documents that scripts/gen-fixtures.sh builds with yjs.
std::filesystem::path ydoc_fixtures() { return db::testing::source_file("tests/fixtures/ydoc/out"); }

// Opened as binary so that documents and texts arrive byte for byte. A missing file throws with
// the script to run, instead of passing for an empty document.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("missing fixture " + path.string() + " (run scripts/gen-fixtures.sh)");
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::string s = read_file(path);
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

struct Fixture {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string yjs_text;  // what yjs reads back from the bytes
};

// Gathers the documents from three places: the names in index.json, the 60 numbered chapters and
// the large one. The first kind keeps its expected text in a JSON file, the other two in a plain
// text file beside the document.
std::vector<Fixture> all_fixtures() {
    auto dir = ydoc_fixtures();
    std::vector<Fixture> out;
    for (const auto& name : nlohmann::json::parse(read_file(dir / "index.json"))) {
        std::string n = name.get<std::string>();
        auto expected = nlohmann::json::parse(read_file(dir / (n + ".json")));
        // An indexed fixture without a recorded text has nothing to compare with and is passed
        // over.
        if (!expected.contains("text")) {
            continue;
        }
        out.push_back({n, read_bytes(dir / (n + ".bin")), expected["text"].get<std::string>()});
    }
    // The number is padded to two digits to match the file names: 7 gives chapter_07, and the last
    // is chapter_59.
    for (int i = 0; i < 60; ++i) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "chapter_%02d", i);
        out.push_back({stem, read_bytes(dir / "manuscript" / (std::string(stem) + ".bin")),
                       read_file(dir / "manuscript" / (std::string(stem) + ".txt"))});
    }
    out.push_back({"large_chapter", read_bytes(dir / "manuscript-bench" / "large_chapter.bin"),
                   read_file(dir / "manuscript-bench" / "large_chapter.txt")});
    return out;
}

TEST(WordCounts, AgreeWithYjsOnEveryFixture) {
    std::vector<Fixture> fixtures = all_fixtures();
    // The numbered chapters and the large one make 61, so more than that means at least one
    // indexed fixture was taken as well.
    ASSERT_GT(fixtures.size(), 61u);
    testing::ProjectFile project;
    // Points into the fixture list, which must not grow or shrink while this map is in use.
    std::map<std::int64_t, const Fixture*> by_id;
    {
        // One transaction around all the saves, since SQLite would otherwise commit each statement
        // on its own.
        db::Transaction tx(project.conn());
        for (const auto& f : fixtures) {
            std::int64_t id = db::add_chapter(project.conn(), f.name);
            db::update_chapter_content(project.conn(), id, f.bytes);
            by_id[id] = &f;
        }
        tx.commit();
    }

    auto counts = db::all_chapter_word_counts(project.conn());
    ASSERT_EQ(counts.size(), fixtures.size());
    std::uint64_t total = 0;
    for (const auto& [id, words] : counts) {
        const Fixture& f = *by_id.at(id);
        SCOPED_TRACE(f.name);
        EXPECT_EQ(words, ydoc::count_words_in_text(f.yjs_text));
        // The count of a single chapter and the whole-book count must agree with each other as
        // well as with the text from yjs.
        EXPECT_EQ(db::chapter_word_count(project.conn(), id), words);
        total += words;
    }
    // A floor for the sum, so that the test cannot pass with counts that are all zero or tiny on
    // both sides.
    EXPECT_GT(total, 190000u);
}

TEST(WordCounts, OneDamagedChapterFailsTheBookUntilItIsBinned) {
    testing::ProjectFile project;
    std::int64_t good = db::add_chapter(project.conn(), "good");
    std::int64_t bad = db::add_chapter(project.conn(), "bad");
    db::update_chapter_content(project.conn(), good, read_bytes(ydoc_fixtures() / "hard_break.bin"));
    std::vector<std::uint8_t> damaged = read_bytes(ydoc_fixtures() / "hard_break.bin");
    // Half of a valid document is cut away. The chapter is saved all the same; the damage shows
    // when its text is decoded for counting.
    damaged.resize(damaged.size() / 2);
    db::update_chapter_content(project.conn(), bad, damaged);

    // A damaged neighbour does not touch the count of a single sound chapter; it is the whole-book
    // count that fails.
    EXPECT_EQ(db::chapter_word_count(project.conn(), good), 1u);
    try {
        db::all_chapter_word_counts(project.conn());
        FAIL() << "a damaged chapter must fail the whole-book count";
    } catch (const Error& e) {
        std::string text = e.what();
        // The cut may be noticed at either of two stages of reading, so both texts are accepted,
        // each at the very start of the message.
        EXPECT_TRUE(text.rfind("Failed to decode Y.Doc state: ", 0) == 0 ||
                    text.rfind("Failed to apply Y.Doc update: ", 0) == 0)
            << text;
    }
    // The bad chapter keeps its damaged bytes. Binning it takes it out of the whole-book count,
    // which then succeeds with the good chapter alone.
    db::set_chapter_deleted(project.conn(), bad, true);
    EXPECT_EQ(db::all_chapter_word_counts(project.conn()).size(), 1u);
}

}  // namespace
}  // namespace tlw
