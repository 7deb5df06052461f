// Version comparison and the choice of release from a manifest.
#include <gtest/gtest.h>

#include "base/errors.hpp"
#include "updater/manifest.hpp"

using tlw::updater::compare_versions;
using tlw::updater::select_update;

namespace {

// Fixes the order of versions and the choice of a release from a manifest. select_update has three
// outcomes that callers must keep apart: a record when the manifest is newer than the current
// version, an empty result when it is the same or older, and tlw::Error when the manifest cannot
// be used.
TEST(Versions, CompareAsSemanticVersions) {
    struct Row {
        const char* a;
        const char* b;
        // Number parts compare by value, so 0.1.9 is below 0.1.10. In a pre-release a number ranks
        // below a word, which puts alpha.1 before alpha.beta, and text after + does not count.
        int expected;
    } rows[] = {
        {"0.1.23", "0.1.23", 0},
        {"0.1.24", "0.1.23", 1},
        {"0.1.9", "0.1.10", -1},
        {"1.0.0", "0.99.99", 1},
        {"v0.2.0", "0.1.23", 1},
        {"1.0.0-beta", "1.0.0", -1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
        {"1.0.0-beta.2", "1.0.0-beta.11", -1},
        {"1.0.0-rc.1", "1.0.0-beta.11", 1},
        {"1.0.0+build.5", "1.0.0", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
        EXPECT_EQ(compare_versions(r.a, r.b), r.expected);
        // Swapping the arguments must flip the sign, and 0 stays 0.
        EXPECT_EQ(compare_versions(r.b, r.a), -r.expected);
    }
    for (const char* bad : {"", "1.2", "1.2.x", "01.2.3", "1.2.3-", "1..2"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(compare_versions(bad, "1.0.0"), tlw::Error);
    }
}

TEST(Manifest, OffersOnlyNewerReleases) {
    auto manifest = tlw::json::parse(R"({"version":"0.1.24","notes":"Faster saves","pub_date":"2026-12-01T10:00:00Z",
        "platforms":{"linux-x86_64":{"url":"https://u.example/t","signature":"sig"}}})");
    auto offered = select_update(manifest, "0.1.23", "linux-x86_64");
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->version, "0.1.24");
    EXPECT_EQ(offered->notes, "Faster saves");
    EXPECT_EQ(offered->url, "https://u.example/t");
    // Compared as text, so key names and their order count: pub_date becomes date, and the link
    // and signature move under raw.
    EXPECT_EQ(
        tlw::updater::to_json(*offered).dump(),
        R"({"version":"0.1.24","current_version":"0.1.23","notes":"Faster saves","date":"2026-12-01T10:00:00Z","raw":{"url":"https://u.example/t","signature":"sig"}})");
    EXPECT_FALSE(select_update(manifest, "0.1.24", "linux-x86_64"));
    EXPECT_FALSE(select_update(manifest, "0.2.0", "linux-x86_64"));

    // Each text lacks or spoils one thing select_update needs: the object itself, the version, the
    // platforms, this platform, its url, or a version given as a string.
    const char* broken[] = {
        R"([])",
        R"({"notes":"x"})",
        R"({"version":"0.2.0"})",
        R"({"version":"0.2.0","platforms":{"windows":{"url":"https://x"}}})",
        R"({"version":"0.2.0","platforms":{"linux-x86_64":{"signature":"s"}}})",
        R"({"version":7,"platforms":{}})",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        EXPECT_THROW(select_update(tlw::json::parse(text), "0.1.23", "linux-x86_64"), tlw::Error);
    }
}

}  // namespace
