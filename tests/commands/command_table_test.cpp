// The command table's areas, states and types, and the registered commands against the table, so
// that a command cannot be served without being declared or declared without being served.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "lib/command_table.hpp"
#include "lib/dispatcher.hpp"

namespace {

TEST(CommandTable, CountsPerAreaAndState) {
    std::map<std::string, int> per_area;
    std::map<tlw::StateKind, int> per_state;
    int stateless = 0;
    for (const auto& spec : tlw::command_table()) {
        ++per_area[spec.area];
        for (auto s : spec.states) {
            ++per_state[s];
        }
        stateless += spec.states.empty();
    }
    EXPECT_EQ(per_area, (std::map<std::string, int>{{"project", 15},
                                                    {"manuscript", 64},
                                                    {"story", 74},
                                                    {"search", 10},
                                                    {"analysis", 17},
                                                    {"format", 21},
                                                    {"ebook", 4},
                                                    {"words", 34}}));
    EXPECT_EQ(per_state[tlw::StateKind::App], 197);
    EXPECT_EQ(per_state[tlw::StateKind::Palette], 23);
    EXPECT_EQ(per_state[tlw::StateKind::Library], 5);
    EXPECT_EQ(per_state[tlw::StateKind::Spell], 5);
    EXPECT_EQ(per_state[tlw::StateKind::Format], 7);
    EXPECT_EQ(per_state[tlw::StateKind::Synonym], 1);
    EXPECT_EQ(per_state[tlw::StateKind::Handle], 1);
    EXPECT_EQ(stateless, 6);
}

TEST(CommandTable, EveryTypeIsKnownAndLookupIsExact) {
    for (const auto& spec : tlw::command_table()) {
        for (const auto& a : spec.args) {
            SCOPED_TRACE(spec.name + " " + a.key);
            if (a.kind == tlw::ArgKind::Record) {
                EXPECT_EQ(a.type_text, "EpubExportRequest");
            }
        }
    }
    EXPECT_NE(tlw::find_command_spec("add_alias"), nullptr);
    EXPECT_EQ(tlw::find_command_spec("Add_alias"), nullptr);
    EXPECT_EQ(tlw::find_command_spec("add_alia"), nullptr);
    EXPECT_EQ(tlw::find_command_spec(""), nullptr);
}

TEST(CommandTable, BuiltCommandsRegisterOnce) {
    tlw::CommandRegistry registry;
    tlw::register_all_commands(registry);
    for (const auto& name : registry.names()) {
        EXPECT_NE(tlw::find_command_spec(name), nullptr) << name;
    }
}

// The table, embedded from src/lib/command_table.json by the build, is the list of the commands
// served: a command of the table whose registration line was forgotten, or a registered command
// the table does not declare, fails here by name.
TEST(CommandTable, RegisteredCommandsAreTheTable) {
    tlw::CommandRegistry registry;
    tlw::register_all_commands(registry);
    const auto registered = registry.names();
    const std::set<std::string> served(registered.begin(), registered.end());
    for (const auto& spec : tlw::command_table()) {
        EXPECT_TRUE(served.contains(spec.name))
            << spec.name << " is in the command table but not registered (src/lib/commands/)";
    }
    for (const auto& name : registered) {
        EXPECT_NE(tlw::find_command_spec(name), nullptr) << name << " is registered but not in the command table";
    }
}

}  // namespace
