/*
 * Checks what first_paint takes from the saved settings text: a background colour, and a script
 * that sets the saved colours on the root element. Text it cannot use gives the default background
 * and no script.
 */
#include "shell/first_paint.hpp"

#include <gtest/gtest.h>

namespace tlw::shell {
namespace {

TEST(FirstPaint, TakesTheSavedBackgroundAndSetsTheSavedColoursOnTheRoot) {
    FirstPaint look = first_paint(R"({"uiScale": 1.25, "themePreset": "dark",
        "themeOverrides": {"--tlw-bg-warm": "#1c1a18", "--tlw-text": "#ECE7DF", "--tlw-accent": "#5a9"}})");
    EXPECT_EQ(look.background, "#1c1a18");
    EXPECT_NE(look.script.find(R"({"--tlw-bg-warm":"#1c1a18","--tlw-text":"#ECE7DF","--tlw-accent":"#5a9"})"),
              std::string::npos)
        << look.script;
    EXPECT_NE(look.script.find("document.documentElement"), std::string::npos);
}

TEST(FirstPaint, KeepsTheDefaultsWithoutASavedTheme) {
    // An empty themeOverrides object counts as no theme, just like text that does not parse.
    for (const char* text : {"", "not json", "[]", "{}", R"({"themeOverrides": null})", R"({"themeOverrides": "dark"})",
                             R"({"themeOverrides": {}})"}) {
        FirstPaint look = first_paint(text);
        EXPECT_EQ(look.background, kDefaultBackground) << text;
        EXPECT_EQ(look.script, "") << text;
    }
}

TEST(FirstPaint, LeavesOutWhatIsNotAColourOfTheTheme) {
    // Anything else waits for the page, which applies the whole theme once it has read the file.
    FirstPaint look = first_paint(R"json({"themeOverrides": {
        "--tlw-bg-warm": "red", "--tlw-text": "#12345", "--tlw-border": 12, "color": "#000000",
        "--tlw-x\"); alert(1); (\"": "#000000", "--tlw-danger": "#000000\"); alert(1); (\"",
        "--tlw-paper": "#fffef9"}})json");
    EXPECT_EQ(look.background, kDefaultBackground);
    // Entries are judged one by one: #12345 has five digits, color lacks the --tlw- start, and
    // only --tlw-paper remains. The brackets in the search text show that it is the whole object
    // handed over.
    EXPECT_NE(look.script.find(R"(({"--tlw-paper":"#fffef9"}))"), std::string::npos) << look.script;
    EXPECT_EQ(look.script.find("alert"), std::string::npos);
}

}  // namespace
}  // namespace tlw::shell
