#include "shell/menu_filter.hpp"

#include <gtest/gtest.h>

namespace tlw::shell {
namespace {

TEST(MenuFilter, KeepsEditingEntriesAndTheSeparatorsBetweenThem) {
    constexpr MenuEntry S = MenuEntry::Separator, E = MenuEntry::Editing, O = MenuEntry::Other;
    struct Case {
        const char* name;
        std::vector<MenuEntry> entries;
        std::vector<bool> keep;
    };
    const Case cases[] = {
        // Back, Forward, Stop, Reload: no menu at all.
        {"page background", {O, O, O, O}, {false, false, false, false}},
        // Cut, Copy, Paste, Delete, separator, Select All, separator, Input Methods, Unicode.
        {"text field", {E, E, E, E, S, E, S, O, O}, {true, true, true, true, true, true, false, false, false}},
        // Open Link, Copy Link, separator, Copy (a selection inside a link).
        {"selected link", {O, O, S, E}, {false, false, false, true}},
        {"doubled separators", {E, S, O, S, E}, {true, false, false, true, true}},
        {"separators only", {S, S}, {false, false}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kept_menu_entries(c.entries), c.keep) << c.name;
    }
}

}  // namespace
}  // namespace tlw::shell
