/*
 * Checks the decisions on what a page may do: which window labels may call which operations, which
 * file paths are in reach, and which addresses may be opened. Capability joins a set of operations
 * with label patterns. FsScope starts from standard patterns over a set of folders and is widened
 * at run time by allow_directory and allow_file; allows answers yes or no, while check returns the
 * joined path or refuses with a text that names it. The path tests get a new directory tree and
 * scope each time, so one test's widening does not reach another.
 */
#include <gtest/gtest.h>

#include "base/errors.hpp"
#include "shell/capability.hpp"
#include "support/expect_error.hpp"
#include "support/temp_dir.hpp"

namespace tlw::shell {
namespace {

TEST(LabelGlob, StarIsAnyRunAndEverythingElseIsLiteral) {
    struct Row {
        const char* pattern;
        const char* label;
        bool match;
    };
    // For a*b against abab the star has to stretch past the first b: stopping there would leave ab
    // unmatched. An empty pattern matches the empty label only, while * matches that label too.
    const Row rows[] = {
        {"main", "main", true},
        {"main", "main2", false},
        {"main", "Main", false},
        {"analyse*", "analyse", true},
        {"analyse*", "analyse-1700000000000", true},
        {"analyse*", "Analyse-1", false},
        {"analyse*", "xanalyse", false},
        {"*", "", true},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"a*b", "ab", true},
        {"a*b", "abab", true},
        {"", "", true},
        {"", "x", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.pattern) + " ~ " + r.label);
        EXPECT_EQ(label_glob_match(r.pattern, r.label), r.match);
    }
}

TEST(Capability, GrantsTheListedOperationsToTheGrantedLabelsOnly) {
    const Capability& c = Capability::standard();
    // These totals are exact, so adding or dropping an operation or pattern in the standard set
    // means changing them here as well.
    EXPECT_EQ(c.granted_operations().size(), 115u);
    EXPECT_EQ(c.window_patterns().size(), 11u);
    // Reached through an area's defaults and through its own permission: two equal grants.
    EXPECT_EQ(c.grant_count("plugin:fs|exists"), 2u);
    EXPECT_EQ(c.grant_count("plugin:fs|read_file"), 1u);

    struct Row {
        const char* op;
        const char* label;
        bool allowed;
    };
    // An operation passes only if it is granted and the label matches: main has no star, so main2
    // is refused, and automation-1 may not close a window although import-1 may.
    const Row rows[] = {
        {"plugin:event|listen", "main", true},
        {"plugin:event|listen", "main2", false},
        {"plugin:event|listen", "analyse-1700000000000", true},
        {"plugin:window|close", "import-1", true},
        {"plugin:window|close", "print", true},
        {"plugin:window|close", "stats-9", true},
        {"plugin:window|close", "timeflow", true},
        {"plugin:window|close", "automation-1", false},
        {"plugin:webview|create_webview_window", "main", true},
        {"plugin:dialog|open", "heatmap-2", true},
        {"plugin:fs|write_file", "paragraphs-3", true},
        {"plugin:fs|copy_file", "main", false},
        {"plugin:fs|rename", "main", false},
        {"plugin:log|log", "main", false},
        {"plugin:opener|open_path", "main", false},
        {"plugin:opener|open_url", "main", true},
        {"plugin:window|set_title", "main", false},
        {"plugin:window|maximize", "main", false},
        {"plugin:updater|check", "readability-1", true},
        {"plugin:process|restart", "pacing-1", true},
        {"get_chapters", "main", false},  // application commands are not in the table
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.op) + " from " + r.label);
        EXPECT_EQ(c.allows(r.op, r.label, true), r.allowed);
    }
    // No page of another origin holds a grant.
    EXPECT_FALSE(c.allows("plugin:event|listen", "main", false));
    EXPECT_EQ(acl_refusal_text("plugin:log|log"), "Command plugin:log|log not allowed by ACL");
}

// The home and outside folders are siblings in the temporary folder, so ../mnt seen from home
// leads outside.
class FsScopeTest : public ::testing::Test {
protected:
    testing::TempDir tmp;
    std::filesystem::path home, app_data, outside;
    std::unique_ptr<FsScope> scope;

    void SetUp() override {
        home = tmp.path() / "home";
        // Lies below .local, a hidden folder, so its access cannot come from the home pattern,
        // which does not reach .hidden; it needs a grant of its own.
        app_data = home / ".local/share/com.tallowby.app";
        outside = tmp.path() / "mnt";
        for (const auto& d :
             {home / "Documents", home / ".hidden", home / "a/.git", app_data, outside / "sub", home / "Downloads"}) {
            std::filesystem::create_directories(d);
        }
        // Makes home/link/sub/f look as if it were inside home, while it resolves to mnt/sub/f.
        std::filesystem::create_directory_symlink(outside, home / "link");
        ScopeDirs dirs;
        dirs.app_data = dirs.app_local_data = app_data;
        dirs.app_config = home / ".config/com.tallowby.app";
        dirs.home = home;
        dirs.document = home / "Documents";
        dirs.download = home / "Downloads";
        scope = std::make_unique<FsScope>(FsScope::standard_patterns(), dirs);
    }
};

TEST_F(FsScopeTest, ReachesTheGrantedFoldersAndNothingHiddenOrOutside) {
    struct Row {
        std::filesystem::path path;
        bool allowed;
    };
    // The file notes.txt is never created, so a path is judged without having to exist. The path
    // ../mnt/sub/f begins with the home folder as text, and shows itself to be outside only once
    // the .. is worked out.
    const Row rows[] = {
        {home / "notes.txt", true},
        {home / "Books/one/two.tlw", true},
        {home / "Documents/x.docx", true},
        {app_data, true},
        {app_data / "settings.json", true},
        {home / ".hidden/x", false},
        {home / ".hidden", false},
        {home / "a/.git/config", false},
        {home, false},  // "$HOME/**" reaches below the folder, not the folder itself
        {"/etc/passwd", false},
        {home / "../mnt/sub/f", false},
        // A link inside the home folder does not lead outside it.
        {home / "link/sub/f", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path.string());
        EXPECT_EQ(scope->allows(r.path), r.allowed);
    }
}

TEST_F(FsScopeTest, RelativePathsJoinTheirBaseAndRefusalsNameThePath) {
    EXPECT_EQ(scope->check("settings.json", app_data), app_data / "settings.json");
    EXPECT_ERROR_TEXT(scope->check("/etc/passwd", std::nullopt), "forbidden path: /etc/passwd");
    // Two steps up from home/.local/share/com.tallowby.app lead to home/.local, so the path named
    // is home/.local/etc/passwd: below home, yet under a hidden folder. The message carries the
    // path with the .. already worked out.
    EXPECT_ERROR_TEXT(scope->check("../../etc/passwd", app_data),
                      "forbidden path: " + (app_data / "../../etc/passwd").lexically_normal().string());
}

TEST_F(FsScopeTest, DialogChoicesWidenTheScopeOneLevelDeep) {
    // Refused first, so the later yes can only come from the grant.
    EXPECT_FALSE(scope->allows(outside / "a.tlw"));
    scope->allow_directory(outside);
    EXPECT_TRUE(scope->allows(outside));
    EXPECT_TRUE(scope->allows(outside / "a.tlw"));
    EXPECT_FALSE(scope->allows(outside / "sub/b.tlw"));
    EXPECT_FALSE(scope->allows(outside / ".secret"));
    // A hidden folder the user chose is reachable, with its entries.
    EXPECT_FALSE(scope->allows(home / ".hidden/p.tlw"));
    scope->allow_directory(home / ".hidden");
    EXPECT_TRUE(scope->allows(home / ".hidden/p.tlw"));
    scope->allow_file(tmp.path() / "export.pdf");
    EXPECT_TRUE(scope->allows(tmp.path() / "export.pdf"));
    // Choosing a file grants that exact name, not names that begin with it.
    EXPECT_FALSE(scope->allows(tmp.path() / "export.pdf.bak"));
}

TEST(OpenerScope, OnlyWebMailAndPhoneAddresses) {
    const std::pair<const char*, bool> rows[] = {
        {"https://example.org/x?y", true},
        {"http://a", true},
        {"mailto:a@b.c", true},
        {"tel:+123", true},
        {"file:///etc/passwd", false},
        {"ftp://x", false},
        {"javascript:alert(1)", false},
        {"HTTPS://example.org", false},
        {"https:/x", false},
        {"", false},
    };
    for (const auto& [url, ok] : rows) {
        SCOPED_TRACE(url);
        EXPECT_EQ(opener_url_allowed(url), ok);
    }
    EXPECT_EQ(opener_refusal_text("file:///x"), "Not allowed to open url file:///x");
}

}  // namespace
}  // namespace tlw::shell
