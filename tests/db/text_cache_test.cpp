// The open project's decoded-text cache never answers a stale text: after each change of a primed
// cache, the cached word counts equal a fresh decode of what the file holds.
#include <gtest/gtest.h>

#include <functional>

#include "base/json_io.hpp"
#include "db/connection.hpp"
#include "db/project_files.hpp"
#include "db/text_cache.hpp"
#include "db/word_counts.hpp"
#include "lib/dispatcher.hpp"
#include "support/temp_dir.hpp"
#include "ydoc/fixtures.hpp"

namespace tlw {
namespace {

using testing::TempDir;

// A small running application: the registered commands and the states they work on. The owner of
// the states is declared before the view built from it, because members are constructed in the
// order of declaration and destroyed in reverse.
struct Session {
    OwnedStates owned;
    CommandRegistry registry;
    States states;

    Session() : states(owned.registry()) { register_all_commands(registry); }

    // Sends a command by name through the dispatcher, so the test takes the same road as any
    // caller of the commands. A failure is recorded with the command's name and error, and the
    // test goes on with whatever value the outcome holds.
    json call(const std::string& name, json args = json::object()) {
        Payload payload;
        payload.value = std::move(args);
        Outcome out = dispatch(registry, states, name, payload);
        EXPECT_EQ(out.kind, Outcome::Kind::Ok) << name << ": " << out.error;
        return out.value;
    }

    json cached_counts() { return call("get_all_chapter_word_counts"); }

    // Counts straight from the database connection, past the cache, and gives the pairs of id and
    // words the shape of the command's answer so the two compare directly. A project must be open,
    // since the held connection is dereferenced without a check.
    json fresh_counts() {
        auto held = states.app->db.lock();
        json out = json::array();
        for (const auto& [id, words] : db::all_chapter_word_counts(**held)) out.push_back(json::array({id, words}));
        return out;
    }
};

json document(int k) {
    char name[32];
    std::snprintf(name, sizeof name, "manuscript/chapter_%02d", k);
    return bytes_value(tlw::testing::fixture_bytes(name));
}

// A project of three chapters (ids 1, 2, 3) holding the documents first, first + 1, first + 2.
std::string make_project(const TempDir& dir, const std::string& name, int first) {
    // The project is built in a session of its own and closed again, so the session under test
    // opens it with nothing cached from the building.
    const std::string path = dir.file(name);
    Session s;
    s.call("open_project", {{"filepath", path}});
    for (int k = 0; k < 3; ++k) {
        const std::int64_t id = s.call("add_chapter", {{"title", "Chapter"}}).get<std::int64_t>();
        s.call("update_chapter_content", {{"id", id}, {"content", document(first + k)}});
    }
    s.call("close_project");
    return path;
}

// Each case primes the cache, changes something and asks again. The preparation runs before the
// priming, so the cache cannot owe a right answer to having seen it.
TEST(TextCache, WordCountsNeverAnswerAStaleText) {
    struct Case {
        const char* name;
        std::function<void(Session&, const TempDir&)> before;  // before the cache is primed
        std::function<void(Session&, const TempDir&)> change;
    };
    const auto nothing = [](Session&, const TempDir&) {};
    const Case cases[] =
        {
            {"a save", nothing,
             [](Session& s, const TempDir&) {
        s.call("update_chapter_content", {{"id", 1}, {"content", document(10)}});
             }},
            {"a version promote",
             [](Session& s, const TempDir&) {
        // The version is made while chapter 1 still holds its first document, and the save then
        // gives the chapter another text. Promoting the version later therefore changes the count.
        s.call("create_chapter_version", {{"chapterId", 1}});
        s.call("update_chapter_content", {{"id", 1}, {"content", document(10)}});
             },
             [](Session& s, const TempDir&) {
        const json versions = s.call("list_chapter_versions", {{"chapterId", 1}});
        for (const json& v : versions)
            if (v["id"] != 1) s.call("promote_chapter_version", {{"versionId", v["id"]}});
            }},
        {"a binned chapter", nothing,
         [](Session& s, const TempDir&) {
        s.call("delete_chapter", {{"id", 2}});
         }},
        {"a reorder", nothing,
         [](Session& s, const TempDir&) {
        // The three counts stay the same here and only their order moves. The answers are arrays,
        // so they still differ from the primed one.
        s.call("reorder_chapters", {{"ids", json::array({3, 1, 2})}});
         }},
        {"a closed project changed elsewhere and re-opened", nothing,
         [](Session& s, const TempDir& dir) {
        s.call("close_project");
        {
            // The inner block ends the second session before the first opens the file again. The
            // path and the ids are the same as before; just the text of chapter 2 is new.
            Session other;
            other.call("open_project", {{"filepath", dir.file("a.tlw")}});
            other.call("update_chapter_content", {{"id", 2}, {"content", document(11)}});
        }
        s.call("open_project", {{"filepath", dir.file("a.tlw")}});
         }},
        {"a save by another connection while the project stays open", nothing,
         [](Session& s, const TempDir& dir) {
        // Nothing of ours changes: only the file's data version tells the cache.
        db::Connection other = db::open_database(dir.file("a.tlw"), db::OpenMode::Existing);
        db::Statement st(other, "UPDATE chapters SET content = ?1 WHERE id = 2");
        st.bind(1, tlw::testing::fixture_bytes("manuscript/chapter_11"));
        st.run();
        (void)s;
         }},
        {"a different project with the same ids", nothing,
         [](Session& s, const TempDir& dir) {
        // The second project has chapters 1, 2 and 3 too, with the documents 20 to 22. A cache
        // that went by the id alone would answer with the texts of the first project, which is
        // still open when this one is opened.
        s.call("open_project", {{"filepath", make_project(dir, "b.tlw", 20)}});
         }},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Session s;
        s.call("open_project", {{"filepath", make_project(dir, "a.tlw", 0)}});
        c.before(s, dir);
        const json primed = s.cached_counts();
        // Together with the next check this makes sure that the cache holds something and is right
        // before the change; otherwise the case would prove nothing about stale texts.
        EXPECT_EQ(primed, s.fresh_counts());
        EXPECT_GT(s.states.app->texts.lock()->entries(), 0u);
        c.change(s, dir);
        const json after = s.cached_counts();
        EXPECT_EQ(after, s.fresh_counts());
        // The change must really alter the answer. Without this, a case whose change did nothing
        // would pass with a stale cache.
        EXPECT_NE(after, primed);
    }
}

TEST(TextCache, ClosingTheProjectEmptiesIt) {
    TempDir dir;
    Session s;
    s.call("open_project", {{"filepath", make_project(dir, "a.tlw", 0)}});
    s.cached_counts();
    EXPECT_EQ(s.states.app->texts.lock()->entries(), 3u);
    s.call("close_project");
    EXPECT_EQ(s.states.app->texts.lock()->entries(), 0u);
}

TEST(TextCache, StaysWithinItsLimitDroppingTheLeastRecentlyUsed) {
    std::vector<std::vector<std::uint8_t>> docs;
    for (int k = 0; k < 3; ++k) docs.push_back(tlw::testing::fixture_bytes("manuscript/chapter_0" + std::to_string(k)));
    db::TextCache probe;
    std::size_t all = 0;
    // Measures the cost of each text as the cache is expected to count it: the bytes of the text
    // plus the size of its record. The same id is used for all three documents, so the probe too
    // must go by the bytes.
    for (const auto& d : docs) all += probe.text_of(9, d)->text.size() + sizeof(db::DecodedText);
    db::TextCache cache(all - 1);  // room for any two of these chapters, not for all three
    // The returned pointer is kept to compare identity later: an equal pointer means the text was
    // held, where a second decode would give another object.
    const auto first = cache.text_of(1, docs[0]);
    cache.text_of(2, docs[1]);
    EXPECT_EQ(cache.text_of(1, docs[0]), first);  // held: the same text object
    cache.text_of(3, docs[2]);                    // 2 is the least recently used
    EXPECT_EQ(cache.entries(), 2u);
    EXPECT_LT(cache.bytes(), all);
    EXPECT_EQ(cache.text_of(1, docs[0]), first);
    // Chapter 1 is asked for with the bytes of another document. The id matches an entry, yet the
    // answer must be the text of the new bytes.
    EXPECT_EQ(cache.text_of(1, docs[1])->text, probe.text_of(9, docs[1])->text);  // other bytes, same id
}

}  // namespace
}  // namespace tlw
