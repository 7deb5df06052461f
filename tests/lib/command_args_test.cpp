// The typed argument records: what a command function receives for the values the page sent (the
// table's defaults for left-out or null optional values, rows as tuples), that decoding failures
// keep their texts, and that a function cannot be registered under another command's name.
#include <gtest/gtest.h>

#include "base/panic.hpp"
#include "lib/command_args.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

// The two minimums are plain numbers because the table fills in their defaults; the window size
// has no default, so its absence has to show as null.
Reply echo_word_frequency(const States&, const args::WordFrequency& a) {
    return json::array({a.min_length, a.min_count, a.window_size ? json(*a.window_size) : json(nullptr)});
}

Reply echo_time_section_order(const States&, const args::SaveTimeSectionOrder& a) {
    json out = json::array();
    for (const auto& [chapter, section, label, order] : a.entries) {
        out.push_back(label + "@" + std::to_string(chapter) + "." + std::to_string(section) + "=" +
                      std::to_string(order));
    }
    return out;
}

// Answers with the lengths of the two byte lists, not their contents, so the cases prove how many
// elements arrived but not their values.
Reply echo_entity_note(const States&, const args::AddEntityNote& a) {
    return json::array(
        {a.entity_id, a.chapter_id ? json(*a.chapter_id) : json(nullptr), a.y_start.size(), a.y_end.size()});
}

// `states` is initialised from `owned`, so `owned` has to stay declared before it.
struct Fixture {
    OwnedStates owned;
    States states = owned.registry();
    CommandRegistry registry;

    Fixture() {
        registry.add("word_frequency", echo_word_frequency);
        registry.add("save_time_section_order", echo_time_section_order);
        registry.add("add_entity_note", echo_entity_note);
    }

    // Goes through the real dispatcher, so that argument decoding and its error texts are tested
    // along with the records.
    std::string call(std::string_view name, const std::string& args) {
        Payload payload;
        payload.value = parse_json(args);
        Outcome out = dispatch(registry, states, name, payload);
        return out.kind == Outcome::Kind::Ok ? to_json_text(out.value) : "err " + out.error;
    }
};

TEST(CommandArgs, RecordsCarryTheDecodedValuesAndTheTableDefaults) {
    Fixture f;
    struct Case {
        const char* name;
        const char* args;
        const char* answer;
    };
    // A null argument takes the default just as a missing one does, and an empty array stands for
    // no arguments at all. An explicit 0 is a value and is kept: minLength 0 answers 0, not 4.
    const Case cases[] = {
        {"word_frequency", "{}", "[4,2,null]"},
        {"word_frequency", R"({"minLength":null,"minCount":7,"windowSize":3})", "[4,7,3]"},
        {"word_frequency", "[]", "[4,2,null]"},
        {"word_frequency", R"({"minLength":0})", "[0,2,null]"},
        {"save_time_section_order", R"({"entries":[[3,0,"dawn",10],[3,1,"noon",20]]})",
         R"(["dawn@3.0=10","noon@3.1=20"])"},
        {"save_time_section_order", R"({"entries":[]})", "[]"},
        {"add_entity_note", R"({"entityId":5,"yStart":[1,2,3],"yEnd":[]})", "[5,null,3,0]"},
        {"add_entity_note", R"({"entityId":5,"chapterId":9,"yStart":[0],"yEnd":[255,1]})", "[5,9,1,2]"},
        // Decoding failures are the dispatcher's, with their texts, before any record is made.
        {"word_frequency", R"({"minLength":-1})",
         "err invalid args `minLength` for command `word_frequency`: invalid value: integer `-1` out of range, "
         "expected an unsigned 64-bit integer"},
        {"save_time_section_order", R"({"entries":[[3,0,"dawn"]]})",
         "err invalid args `entries` for command `save_time_section_order`: invalid length 3, expected a row of 4 "
         "elements"},
        {"add_entity_note", R"({"yStart":[],"yEnd":[]})",
         "err invalid args `entityId` for command `add_entity_note`: command add_entity_note missing required key "
         "entityId"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.call(c.name, c.args), c.answer) << c.name << " " << c.args;
    }
}

TEST(CommandArgs, AFunctionRegisteredUnderAnotherCommandsNamePanics) {
    CommandRegistry registry;
    try {
        // The function's parameter type is the record of word_frequency, and that is how the
        // registry can tell that the name does not match.
        registry.add("count_words", echo_word_frequency);
        FAIL() << "registered";
    } catch (const Panic& p) {
        // Catching the panic does not by itself reset the thread's panicking mark, so it is
        // cleared before the test goes on.
        clear_thread_panicking();
        EXPECT_EQ(std::string(p.what()), "command count_words registered with the arguments of word_frequency");
    }
    // The refused registration must leave no entry behind under the wrong name.
    EXPECT_EQ(registry.find("count_words"), nullptr);
}

}  // namespace
}  // namespace tlw
