// The command table against the project's own list of names, areas and keys, and the registered
// commands against the list of the commands that are built, so none of them can drift.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "lib/command_table.hpp"
#include "lib/dispatcher.hpp"

namespace {

struct Listed {
    std::string area;
    std::vector<std::string> keys;
};

// A list of tests/commands/: "[area]" headings, then one "name key key ..." line per command.
std::map<std::string, Listed> read_list(const std::string& file) {
    std::ifstream in(std::string(std::getenv("TLW_SOURCE_DIR")) + "/tests/commands/" + file);
    EXPECT_TRUE(in) << file;
    std::map<std::string, Listed> out;
    std::string area;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            area = line.substr(1, line.size() - 2);
            continue;
        }
        std::istringstream words(line);
        std::string name, key;
        words >> name;
        auto& listed = out[name];
        listed.area = area;
        while (words >> key) {
            listed.keys.push_back(key);
        }
    }
    return out;
}

TEST(CommandTable, MatchesTheListOfNamesAreasAndKeys) {
    auto list = read_list("command_list.txt");
    const auto& table = tlw::command_table();
    ASSERT_EQ(list.size(), 238u);
    ASSERT_EQ(table.size(), 238u);
    for (const auto& spec : table) {
        SCOPED_TRACE(spec.name);
        auto it = list.find(spec.name);
        ASSERT_NE(it, list.end());
        std::vector<std::string> keys;
        for (const auto& a : spec.args) {
            keys.push_back(a.key);
        }
        EXPECT_EQ(spec.area, it->second.area);
        EXPECT_EQ(keys, it->second.keys);
    }
}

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
                                                    {"format", 20},
                                                    {"ebook", 4},
                                                    {"words", 34}}));
    EXPECT_EQ(per_state[tlw::StateKind::App], 197);
    EXPECT_EQ(per_state[tlw::StateKind::Palette], 23);
    EXPECT_EQ(per_state[tlw::StateKind::Library], 5);
    EXPECT_EQ(per_state[tlw::StateKind::Spell], 5);
    EXPECT_EQ(per_state[tlw::StateKind::Format], 3);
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

// A command function whose registration line was forgotten, or a registered command missing from
// the list, fails here by name.
TEST(CommandTable, RegisteredCommandsAreTheBuiltList) {
    auto built = read_list("built_commands.txt");
    ASSERT_FALSE(built.empty());
    tlw::CommandRegistry registry;
    tlw::register_all_commands(registry);
    auto registered = registry.names();
    for (const auto& [name, listed] : built) {
        EXPECT_TRUE(std::find(registered.begin(), registered.end(), name) != registered.end())
            << name << " is in built_commands.txt but not registered (src/lib/commands/)";
        const auto* spec = tlw::find_command_spec(name);
        ASSERT_NE(spec, nullptr) << name << " is in built_commands.txt but not in the command table";
        EXPECT_EQ(listed.area, spec->area) << name;
    }
    for (const auto& name : registered) {
        EXPECT_TRUE(built.contains(name)) << name << " is registered but not in built_commands.txt";
    }
}

}  // namespace
