/*
 * Checks that EventHub tracks listeners by window, event name and id, and that recipients returns
 * the listening windows, or just the target, if it listens, when a label is given.
 */
#include <gtest/gtest.h>

#include "shell/events.hpp"

namespace tlw::shell {
namespace {

TEST(EventHub, EventsReachOnlyTheWindowsTheyAreSentTo) {
    EventHub hub;
    hub.listen("main", "navigate-to-position", 1);
    hub.listen("main", "projects-changed", 2);
    hub.listen("import-1", "projects-changed", 1);
    hub.listen("analyse-2", "library-changed", 1);

    using L = std::vector<std::string>;
    // Labels come back sorted, import-1 before main although main registered first. The outer
    // parentheses keep the macro from splitting at the comma.
    EXPECT_EQ(hub.recipients("projects-changed", nullptr), (L{"import-1", "main"}));
    std::string main = "main";
    std::string import = "import-1";
    std::string analyse = "analyse-2";
    EXPECT_EQ(hub.recipients("projects-changed", &main), (L{"main"}));
    EXPECT_EQ(hub.recipients("navigate-to-position", &import), L{});  // not listening there
    EXPECT_EQ(hub.recipients("library-changed", &analyse), (L{"analyse-2"}));

    // Takes off one listener only: main still hears navigate-to-position through id 1, as the last
    // check shows.
    hub.unlisten("main", "projects-changed", 2);
    EXPECT_EQ(hub.recipients("projects-changed", nullptr), (L{"import-1"}));
    hub.forget_window("import-1");
    EXPECT_EQ(hub.recipients("projects-changed", nullptr), L{});
    EXPECT_EQ(hub.recipients("navigate-to-position", nullptr), (L{"main"}));
}

TEST(EventHub, NamesAndMessages) {
    EXPECT_TRUE(EventHub::valid_name("navigate-to-position"));
    EXPECT_TRUE(EventHub::valid_name("a/b:c_d"));
    EXPECT_FALSE(EventHub::valid_name(""));
    EXPECT_FALSE(EventHub::valid_name("a b"));
    EXPECT_FALSE(EventHub::valid_name("x');alert(1)//"));
    EXPECT_EQ(event_message("e", "main", json{{"id", 7}}), R"({"event":"e","source":"main","payload":{"id":7}})");
}

}  // namespace
}  // namespace tlw::shell
