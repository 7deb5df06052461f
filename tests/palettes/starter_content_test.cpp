// The built-in palette's content against the rules it is written to: names and order, the sizes of
// sections, groups and section names, the telling groups, the samples at their places, the form of
// phrases and descriptions, the two non-ASCII characters and no phrase twice. Each rule is shown to
// catch a fault planted in a copy of the embedded content.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "palettes/starter.hpp"
#include "text_utils/ascii.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::palettes {
namespace {

// The position in this list is the group index used throughout: 0 to 65 are the emotion groups, 66
// to 95 the unsectioned ones. Inserting or moving a name shifts the indexes in kTelling, kSamples
// and the planted faults, and may move the boundary 66 in content_faults.
const std::vector<std::string> kGroupNames = {"Anger",
                                              "Frustration",
                                              "Resentment",
                                              "Contempt",
                                              "Indignation",
                                              "Bitterness",
                                              "Jealousy",
                                              "Envy",
                                              "Fear",
                                              "Anxiety",
                                              "Dread",
                                              "Horror",
                                              "Paranoia",
                                              "Vulnerability",
                                              "Sadness",
                                              "Grief",
                                              "Melancholy",
                                              "Loneliness",
                                              "Despair",
                                              "Disappointment",
                                              "Nostalgia",
                                              "Homesickness",
                                              "Joy",
                                              "Contentment",
                                              "Euphoria",
                                              "Relief",
                                              "Satisfaction",
                                              "Pride",
                                              "Amusement",
                                              "Excitement",
                                              "Awe",
                                              "Wonder",
                                              "Admiration",
                                              "Aesthetic Appreciation",
                                              "Entrancement",
                                              "Love",
                                              "Tenderness",
                                              "Longing",
                                              "Desire",
                                              "Compassion",
                                              "Gratitude",
                                              "Shame",
                                              "Guilt",
                                              "Embarrassment",
                                              "Humiliation",
                                              "Regret",
                                              "Surprise",
                                              "Shock",
                                              "Confusion",
                                              "Disbelief",
                                              "Disgust",
                                              "Hope",
                                              "Anticipation",
                                              "Determination",
                                              "Curiosity",
                                              "Eagerness",
                                              "Defeat",
                                              "Resignation",
                                              "Numbness",
                                              "Boredom",
                                              "Ambivalence",
                                              "Schadenfreude",
                                              "Hiraeth",
                                              "Overwhelm",
                                              "Betrayal",
                                              "Alienation",
                                              "Sight, Light & Color",
                                              "Sight, Shadow & Darkness",
                                              "Sound, Loud & Harsh",
                                              "Sound, Quiet & Soft",
                                              "Sound, Musical & Rhythmic",
                                              "Smell, Pleasant",
                                              "Smell, Unpleasant",
                                              "Taste",
                                              "Touch, Temperature",
                                              "Touch, Texture",
                                              "Touch, Pressure & Pain",
                                              "Proprioception & Kinesthesia",
                                              "Facial Expressions",
                                              "Eye & Gaze Behavior",
                                              "Posture & Stance",
                                              "Gesture & Hand Movement",
                                              "Gait & Locomotion",
                                              "Involuntary Physical Responses",
                                              "Voice & Paralanguage",
                                              "Weather & Sky",
                                              "Landscape & Exterior",
                                              "Interior Spaces",
                                              "Time of Day & Season",
                                              "Crowd & Social Environment",
                                              "Symbolic & Atmospheric Objects",
                                              "Speech Patterns",
                                              "Subtext & What Is Unsaid",
                                              "Argument & Conflict Dialogue",
                                              "Intimate & Vulnerable Dialogue",
                                              "Internal Monologue & Thought Voice"};

// Expected values for one emotion group, found by its index in kGroupNames; sizes gives the number
// of phrases in each of the four sections, in section order.
struct TellingGroup {
    std::size_t order;
    const char* description;
    std::array<std::size_t, 4> sizes;
};

// Anger's sizes add up to 56, Admiration's to 43 and Betrayal's to 78, the last two being the
// bounds for a whole emotion group. Adding a phrase to one of these groups means changing its row
// here as well as the totals below.
const std::vector<TellingGroup> kTelling = {
    {0, "The hot, energizing feeling that something is wrong and someone is to blame", {20, 12, 12, 12}},
    {8, "The primal alarm that danger is near, the body bracing before the mind understands why", {19, 13, 11, 11}},
    {32, "The warm, upward pull of recognizing excellence or virtue in someone else", {13, 10, 10, 10}},
    {35, "The deepest attachment and desire for another's wellbeing, both feeling and commitment", {25, 15, 14, 12}},
    {48, "The unsettled, searching discomfort of not understanding", {14, 10, 10, 10}},
    {62,
     "Longing for a home, time, or self that may never have fully existed, sorrow with a beautiful edge",
     {20, 12, 14, 12}},
    {64,
     "The specific pain of trust violated by someone who was supposed to be safe, a wound that rewrites the past "
     "as it opens",
     {27, 17, 19, 15}},
    {65,
     "The sense of being fundamentally separate from others, disconnection not as an ache but as a condition, the "
     "yearning itself gone quiet",
     {20, 13, 16, 12}},
};

// One phrase expected at an exact place. Group, section and position count from 0, so {0, 3, 1} is
// the second phrase in the fourth section of Anger.
struct Sample {
    std::size_t group;
    int section;  // -1: an unsectioned group's own list
    std::size_t position;
    const char* phrase;
};

// The row of group 37 ends in an em dash and so is one of the ten phrases that content_faults
// expects to contain one. The last row, with section -1, reads the list of group 66 itself.
const std::vector<Sample> kSamples = {
    {0, 0, 0, "hands curling into fists at the sides"},
    {0, 0, 1, "jaw clenched so tight the muscles visibly twitch"},
    {0, 0, 2, "nostrils flaring on each exhale"},
    {0, 1, 0, "heat flooding the chest and climbing up the neck"},
    {0, 2, 0, "tunnel vision, everything narrowing to the source of the offense"},
    {0, 3, 1, "voice going carefully, dangerously controlled"},
    {62, 3, 0, "waving a hand dismissively, 'oh, it's a long story', when asked where home is"},
    {37, 2, 2, "the mental math of distance: how many miles, how many hours, how many days until\u2014"},
    {66, -1, 2, "a cold, thin dawn light the color of skim milk"},
};

// Phrases per section position, summed over the 66 emotion groups: 1038 + 710 + 718 + 687 = 3153,
// the emotion total that content_faults checks separately.
constexpr std::array<std::size_t, 4> kSectionTotals = {1038, 710, 718, 687};
// Sizes of groups 66, 67 and 68, the only unsectioned groups that hold phrases. They add up to
// 256, which with the 3153 above gives the 3409 phrases of the whole palette.
constexpr std::array<std::size_t, 3> kFilledUnsectioned = {79, 87, 90};

// Counts code points, not bytes: an em dash is one character here although UTF-8 stores it in
// three bytes.
std::size_t char_count(const std::string& text) { return text_utils::to_chars(text).size(); }

// Plain ASCII ranges. The first byte of a multi-byte character lies in neither, so a phrase that
// opens with an accented letter fails the lower-case start rule.
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// Every phrase of the palette in table order.
std::vector<const std::string*> all_phrases(const StarterPalette& p) {
    // The pointers refer to strings inside p, so the result is usable only while p exists and its
    // lists stay unchanged.
    std::vector<const std::string*> out;
    for (const auto& g : p.groups) {
        for (const auto& s : g.sections)
            for (const auto& phrase : s.phrases) out.push_back(&phrase);
        for (const auto& phrase : g.phrases) out.push_back(&phrase);
    }
    return out;
}

// The rules, each answering its faults as short texts that name the rule first.
std::vector<std::string> content_faults(const StarterPalette& p) {
    std::vector<std::string> faults;
    // The planted-fault test looks for the start of these texts, so rewording one means changing
    // the matching row there.
    auto fault = [&](const std::string& text) { faults.push_back(text); };

    // With any other number of groups the fixed indexes below could run past the end or meet the
    // wrong group, so this fault ends the check at once and is reported alone.
    if (p.groups.size() != kGroupNames.size()) {
        fault("group count " + std::to_string(p.groups.size()));
        return faults;
    }
    std::set<std::string> names;
    for (std::size_t i = 0; i < p.groups.size(); ++i) {
        const auto& g = p.groups[i];
        if (g.name != kGroupNames[i]) fault("group name at " + std::to_string(i) + ": " + g.name);
        if (!names.insert(g.name).second) fault("group name twice: " + g.name);
        // The bounds are the lengths of the shortest and longest listed names: 3 for "Joy" and
        // "Awe", 34 for "Internal Monologue & Thought Voice".
        if (g.name.size() < 3 || g.name.size() > 34) fault("group name length: " + g.name);
        if (g.sectioned != (i < 66)) fault("sectioned: " + g.name);
    }

    // Sizes: sections, emotion groups with their two extremes, totals per section name.
    std::array<std::size_t, 4> totals{};
    std::size_t emotion_total = 0;
    std::vector<std::size_t> group_sizes;
    for (std::size_t i = 0; i < 66; ++i) {
        const auto& g = p.groups[i];
        std::size_t size = 0;
        for (std::size_t s = 0; s < g.sections.size(); ++s) {
            const std::size_t n = g.sections[s].phrases.size();
            if (n < 10 || n > 27) fault("section size: " + g.name + " / " + g.sections[s].name);
            // The guard keeps a group with more than four sections from writing past the end of
            // totals; its further phrases still count towards the group size.
            if (s < 4) totals[s] += n;
            size += n;
        }
        if (size < 43 || size > 78) fault("group size: " + g.name);
        group_sizes.push_back(size);
        emotion_total += size;
    }
    if (totals != kSectionTotals) fault("section name totals");
    if (emotion_total != 3153) fault("emotion total " + std::to_string(emotion_total));
    // Both halves are needed: the count rules out a second group with 43 phrases, the index rules
    // out that the single one is some other group. The check for 78 works the same way.
    if (std::count(group_sizes.begin(), group_sizes.end(), 43) != 1 || group_sizes[32] != 43)
        fault("fewest phrases: Admiration alone has 43");
    if (std::count(group_sizes.begin(), group_sizes.end(), 78) != 1 || group_sizes[64] != 78)
        fault("most phrases: Betrayal alone has 78");
    for (std::size_t i = 66; i < p.groups.size(); ++i) {
        // i starts at 66, so the unsigned subtraction cannot wrap. Groups 66 to 68 take their size
        // from the table; from 69 on the expected size is 0, so a phrase added there is a fault
        // until the table grows.
        const std::size_t want = i - 66 < kFilledUnsectioned.size() ? kFilledUnsectioned[i - 66] : 0;
        if (p.groups[i].phrases.size() != want) fault("unsectioned size: " + p.groups[i].name);
    }

    for (const auto& t : kTelling) {
        const auto& g = p.groups[t.order];
        // The description is optional, and a missing one compares unequal to the text, so it is a
        // fault here too.
        if (g.description != t.description) fault("telling description: " + g.name);
        for (std::size_t s = 0; s < 4 && s < g.sections.size(); ++s)
            if (g.sections[s].phrases.size() != t.sizes[s]) fault("telling sizes: " + g.name);
    }
    for (const auto& sample : kSamples) {
        const auto& g = p.groups[sample.group];
        // A negative section picks the group's own list. Otherwise at() throws if the section does
        // not exist, which stops the test instead of reading past the vector.
        const auto& list = sample.section < 0 ? g.phrases : g.sections.at(sample.section).phrases;
        // The size is compared first, so a list that is too short counts as a missing sample and
        // is not indexed.
        if (sample.position >= list.size() || list[sample.position] != sample.phrase)
            fault(std::string("sample missing: ") + sample.phrase);
    }

    // Descriptions: capitalised fragments of 56 to 134 characters; the shortest is Confusion's and
    // the longest Alienation's, each alone at its length.
    for (std::size_t i = 0; i < 66; ++i) {
        const auto& d = p.groups[i].description;
        if (!d) {
            fault("description missing: " + p.groups[i].name);
            continue;
        }
        const std::size_t n = char_count(*d);
        // The order of the conditions matters: an empty description has n = 0 and is caught by the
        // first one, so its first and last characters are not looked at.
        if (n < 56 || n > 134 || !is_upper((*d)[0]) || d->back() == '.') fault("description form: " + p.groups[i].name);
    }
    // The range above lets any group sit at exactly 56 or 134 characters; this pass reserves both
    // ends. A tie is blamed on the other group, since the texts of Confusion and Alienation are
    // themselves fixed in kTelling.
    for (std::size_t i = 0; i < 66; ++i) {
        const auto& d = p.groups[i].description;
        if (!d) continue;
        if (i != 48 && char_count(*d) <= 56) fault("shortest description is Confusion's alone");
        if (i != 65 && char_count(*d) >= 134) fault("longest description is Alienation's alone");
    }

    // Phrases: form, the two non-ASCII characters, no phrase twice ignoring case.
    std::size_t dashes = 0, accents = 0;
    std::set<std::string> seen;
    for (const std::string* phrase : all_phrases(p)) {
        // Length and the character scan work on code points. The checks of the first character,
        // the last one and the quotes look at bytes, which is enough because they compare with
        // ASCII characters.
        const std::u32string chars = text_utils::to_chars(*phrase);
        if (chars.size() < 31 || chars.size() > 250) fault("phrase length: " + *phrase);
        if (!is_lower((*phrase)[0])) fault("phrase start: " + *phrase);
        if (phrase->back() == '.') fault("phrase full stop: " + *phrase);
        if (phrase->find('"') != std::string::npos) fault("phrase double quote: " + *phrase);
        // Flags and not counters, so a phrase with two em dashes adds just 1 to dashes: the totals
        // below count phrases, not characters.
        bool dash = false, accent = false;
        for (char32_t c : chars) {
            if (c == U'\u2014') {
                dash = true;
            } else if (c == U'\u00e9') {
                accent = true;
            } else if (c > 0x7e || c < 0x20) {
                // Reached by whatever lies outside printable ASCII, from space to tilde, apart
                // from the two characters above: a tab, a line break or the ï planted in the test
                // below. A phrase is reported once for each such character.
                fault("phrase character: " + *phrase);
            }
        }
        dashes += dash;
        accents += accent;
        // insert answers false when the lower-cased form is already in the set, so the second of
        // two phrases that differ only in ASCII case is the one reported.
        if (!seen.insert(text_utils::ascii_lower(*phrase)).second) fault("phrase twice: " + *phrase);
    }
    if (dashes != 10) fault("em dash in " + std::to_string(dashes) + " phrases");
    if (accents != 1) fault("accented e in " + std::to_string(accents) + " phrases");
    return faults;
}

TEST(StarterContent, TheEmbeddedPaletteKeepsEveryRule) {
    const std::vector<std::string> faults = content_faults(starter_palette());
    // The message is built only when the expectation fails, and then faults has at least one entry
    // for front() to return.
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault(s), first: " << faults.front();
    EXPECT_EQ(all_phrases(starter_palette()).size(), 3409u);
}

TEST(StarterContent, EachRuleCatchesAPlantedFault) {
    using Plant = std::function<void(StarterPalette&)>;
    // rule is the beginning of the fault text to expect. It can include a number: ten phrases hold
    // an em dash, the plant adds one to another phrase, and the text must begin with "em dash in
    // 11".
    struct Row {
        const char* rule;
        Plant plant;
    };
    // The return type is spelled out because a deduced one would drop the reference, and the
    // plants would then change a temporary copy of the phrases and leave the palette as it was.
    auto section = [](StarterPalette& p, std::size_t g, std::size_t s) -> std::vector<std::string>& {
        return p.groups[g].sections[s].phrases;
    };
    // Several plants depend on the present content. The long addition is 242 characters, which
    // with the minimum of 31 passes 250; the short replacement has 22. Taking one phrase from
    // section 1 of group 1 is a fault only because it holds exactly 10, and taking one from
    // Betrayal leaves 77, so no group has 78. Group 70 must be empty, so a single phrase there is
    // too many. The last row gives group 4 Confusion's own text, a tie at 56 characters.
    const Row rows[] = {
        {"group name at 1", [](StarterPalette& p) { std::swap(p.groups[1].name, p.groups[2].name); }},
        {"phrase length", [&](StarterPalette& p) { section(p, 3, 1)[4] += ", " + std::string(240, 'x'); }},
        {"phrase length", [&](StarterPalette& p) { section(p, 3, 1)[4] = "far too short a phrase"; }},
        {"phrase start", [&](StarterPalette& p) { section(p, 7, 0)[0][0] = 'A'; }},
        {"phrase full stop", [&](StarterPalette& p) { section(p, 7, 0)[1] += "."; }},
        {"phrase double quote", [&](StarterPalette& p) { section(p, 7, 0)[2] += " \"so\""; }},
        {"phrase character", [&](StarterPalette& p) { section(p, 7, 0)[3] += " na\u00efve"; }},
        {"phrase twice", [&](StarterPalette& p) { section(p, 9, 2)[0] = "HANDS CURLING INTO FISTS AT THE SIDES"; }},
        {"sample missing", [&](StarterPalette& p) { std::swap(section(p, 0, 0)[0], section(p, 0, 0)[5]); }},
        {"em dash in 11", [&](StarterPalette& p) { section(p, 5, 1)[0] += " \u2014 and then"; }},
        {"accented e in 2", [&](StarterPalette& p) { section(p, 5, 1)[0] += ", a caf\u00e9"; }},
        {"section size", [&](StarterPalette& p) { section(p, 1, 1).pop_back(); }},
        {"section name totals", [&](StarterPalette& p) { section(p, 1, 0).push_back("one more phrase for a total"); }},
        {"most phrases", [&](StarterPalette& p) { section(p, 64, 0).pop_back(); }},
        {"unsectioned size",
         [](StarterPalette& p) { p.groups[70].phrases.push_back("a new sound for an empty group"); }},
        {"telling description",
         [](StarterPalette& p) { p.groups[35].description = "The deepest attachment, worded anew by someone else"; }},
        {"description form", [](StarterPalette& p) { *p.groups[3].description += "."; }},
        {"shortest description",
         [](StarterPalette&
                p) { p.groups[4].description = "The unsettled, searching discomfort of not understanding"; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule);
        // Each row starts from a new copy, so a planted fault does not carry over into the next
        // row and the embedded content stays unchanged.
        StarterPalette copy = starter_palette();
        row.plant(copy);
        const std::vector<std::string> faults = content_faults(copy);
        // One plant may break several rules, so the wanted fault need not come first: the
        // upper-case copy of Anger's first phrase is reported for its start before it is reported
        // as a repeat.
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
            // rfind with position 0 can match only at the very start, which makes this a prefix
            // test.
            return f.rfind(row.rule, 0) == 0;
        })) << (faults.empty() ? std::string("no fault") : faults.front());
    }
}

}  // namespace
}  // namespace tlw::palettes
