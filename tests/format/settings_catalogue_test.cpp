// The typed settings records written from the settings catalogue: where each field starts, which
// stored values replace it by the reading rule of its kind, and the profile columns that stand in
// for the body type and margins.
#include "format/settings_catalogue.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "db/format_profiles.hpp"

namespace tlw::format {
namespace {

TEST(SettingsRecords, AnEmptyCategoryGivesTheTypesettingDefaults) {
    db::FormatProfile profile;
    profile.font_body = "Body Face";
    profile.font_size_pt = 12.5;
    profile.line_spacing = 1.25;
    profile.margin_top_in = 1.1;
    profile.margin_inside_in = 0.9;
    for (const char* text : {"", "{}", "not json", "[1, 2]"}) {
        profile.chapter_headings_json = profile.paragraph_json = profile.headings_json = profile.typography_json =
            profile.print_layout_json = profile.header_footer_json = text;
        const ProfileSettings s = read_profile_settings(profile);
        SCOPED_TRACE(text);
        // The chapter heading prints as the editor shows it before anything is changed.
        EXPECT_EQ(s.chapter_headings.number.size_pt, 14);
        EXPECT_EQ(s.chapter_headings.number.style, "uppercase");
        EXPECT_EQ(s.chapter_headings.title.size_pt, 18);
        EXPECT_EQ(s.chapter_headings.title.style, "regular");
        EXPECT_EQ(s.chapter_headings.subtitle.size_pt, 12);
        EXPECT_EQ(s.chapter_headings.subtitle.style, "italic");
        // The typesetting's own fallbacks where they differ from what the editors start from.
        EXPECT_EQ(s.headings.h4.style, "bold");
        EXPECT_EQ(s.paragraph.max_consecutive_hyphens, 0);
        // Per-level defaults of a group.
        EXPECT_EQ(s.headings.h2.size_pt, 16);
        EXPECT_EQ(s.headings.h3.size_pt, 13);
        EXPECT_EQ(s.headings.h4.size_pt, 11);
        EXPECT_EQ(s.chapter_headings.sink_em, 6);
        EXPECT_EQ(s.paragraph.widow_max_lines, 3u);
        EXPECT_FALSE(s.breaks.image_id.has_value());
        EXPECT_TRUE(s.header_footer.slots.is_null());
        // The profile's columns stand in for the body type and the margins.
        EXPECT_EQ(s.typography.font, "Body Face");
        EXPECT_EQ(s.typography.size_pt, 12.5);
        EXPECT_EQ(s.typography.line_spacing, 1.25);
        EXPECT_EQ(s.print_layout.margin_top_in, 1.1);
        EXPECT_EQ(s.print_layout.margin_inside_in, 0.9);
        EXPECT_EQ(s.print_layout.margin_bottom_in, profile.margin_bottom_in);
    }
}

TEST(SettingsRecords, EachKindTakesOnlyValuesOfItsKind) {
    struct Row {
        const char* json;
        std::int64_t lines;              // integer: drop_cap_lines
        std::uint64_t widow_max_lines;   // unsigned
        double sink_em;                  // number: sink_em
        std::optional<std::int64_t> id;  // image: image_default_id
        std::string number_format;       // string
        bool title_enabled;              // bool
    };
    const Row rows[] = {
        {R"({"drop_cap_lines": 4, "widow_max_lines": 0, "sink_em": 2.5, "image_default_id": 7,
             "number_format": "roman", "title_enabled": false})",
         4, 0, 2.5, 7, "roman", false},
        // A fraction is not an integer; a negative integer is not unsigned; numbers take integers.
        {R"({"drop_cap_lines": 3.5, "widow_max_lines": -1, "sink_em": 0, "image_default_id": 2.0})", 2, 3, 0,
         std::nullopt, "numeric", true},
        // A value of the kind beyond the key's bounds is held to them.
        {R"({"drop_cap_lines": -2, "widow_max_lines": 2.0, "sink_em": -3})", 0, 3, 0, std::nullopt, "numeric", true},
        // Values of another kind keep the default, one field at a time.
        {R"({"drop_cap_lines": "4", "widow_max_lines": null, "sink_em": "6", "image_default_id": null,
             "number_format": 1, "title_enabled": "false"})",
         2, 3, 6, std::nullopt, "numeric", true},
    };
    for (const auto& row : rows) {
        const SettingsMap m = parse_category_json(row.json);
        const ParagraphSettings p = read_paragraph_settings(m);
        const ChapterHeadingsSettings h = read_chapter_headings_settings(m);
        SCOPED_TRACE(row.json);
        EXPECT_EQ(p.drop_cap_lines, row.lines);
        EXPECT_EQ(p.widow_max_lines, row.widow_max_lines);
        EXPECT_EQ(h.sink_em, row.sink_em);
        EXPECT_EQ(h.image_default_id, row.id);
        EXPECT_EQ(h.number_format, row.number_format);
        EXPECT_EQ(h.title_enabled, row.title_enabled);
    }
}

// Every number is held to its key's bounds (the editor's range, or the typesetting's limits where
// the range gives none), however it was stored: the engine never sees a size it cannot lay out.
TEST(SettingsRecords, NumbersAreHeldToTheirBounds) {
    struct Row {
        const char* json;
        double (*field)(const ProfileSettings&);
        double expected;
    };
    using S = const ProfileSettings&;
    const Row rows[] = {
        {R"({"print_layout_json": {"margin_top_in": 1e308}})", [](S s) { return s.print_layout.margin_top_in; }, 10},
        {R"({"print_layout_json": {"margin_inside_in": -1}})", [](S s) { return s.print_layout.margin_inside_in; }, 0},
        {R"({"print_layout_json": {"bleed_in": -5}})", [](S s) { return s.print_layout.bleed_in; }, 0},
        {R"({"print_layout_json": {"bleed_in": 3}})", [](S s) { return s.print_layout.bleed_in; }, 0.5},
        {R"({"typography_json": {"size_pt": -11}})", [](S s) { return s.typography.size_pt; }, 4},
        {R"({"typography_json": {"size_pt": 1e100}})", [](S s) { return s.typography.size_pt; }, 72},
        {R"({"typography_json": {"line_spacing": 0}})", [](S s) { return s.typography.line_spacing; }, 1},
        {R"({"chapter_headings_json": {"sink_em": 1e6}})", [](S s) { return s.chapter_headings.sink_em; }, 20},
        {R"({"chapter_headings_json": {"title_size_pt": 1e6}})", [](S s) { return s.chapter_headings.title.size_pt; },
         200},
        {R"({"chapter_headings_json": {"number_size_pt": 0}})", [](S s) { return s.chapter_headings.number.size_pt; },
         2},
        {R"({"chapter_headings_json": {"rule_thickness_pt": 0}})",
         [](S s) { return s.chapter_headings.rule_thickness_pt; }, 0.25},
        {R"({"headings_json": {"h2_size_pt": -4}})", [](S s) { return s.headings.h2.size_pt; }, 2},
        {R"({"headings_json": {"h4_space_above_em": 1e9}})", [](S s) { return s.headings.h4.space_above_em; }, 5},
        {R"({"breaks_json": {"space_below_em": 1e9}})", [](S s) { return s.breaks.space_below_em; }, 10},
        {R"({"paragraph_json": {"indent_em": -2}})", [](S s) { return s.paragraph.indent_em; }, 0},
        {R"({"paragraph_json": {"drop_cap_lines": 1000000}})",
         [](S s) { return static_cast<double>(s.paragraph.drop_cap_lines); }, 10},
        {R"({"header_footer_json": {"margin_left_in": 1e300}})", [](S s) { return s.header_footer.margin_left_in; },
         10},
        {R"({"header_footer_json": {"separator_thickness_pt": -1}})",
         [](S s) { return s.header_footer.separator_thickness_pt; }, 0},
        // Inside the bounds nothing changes.
        {R"({"print_layout_json": {"margin_top_in": 1.25}})", [](S s) { return s.print_layout.margin_top_in; }, 1.25},
        {R"({"typography_json": {"size_pt": 9.5}})", [](S s) { return s.typography.size_pt; }, 9.5},
    };
    for (const auto& row : rows) {
        db::FormatProfile profile;
        const json stored = json::parse(row.json);
        const std::string column = stored.begin().key();
        const std::string text = stored.begin()->dump();
        const std::pair<const char*, std::string*> columns[] = {
            {"print_layout_json", &profile.print_layout_json},
            {"typography_json", &profile.typography_json},
            {"chapter_headings_json", &profile.chapter_headings_json},
            {"headings_json", &profile.headings_json},
            {"breaks_json", &profile.breaks_json},
            {"paragraph_json", &profile.paragraph_json},
            {"header_footer_json", &profile.header_footer_json}};
        for (const auto& [name, target] : columns) {
            if (column == name) *target = text;
        }
        SCOPED_TRACE(row.json);
        EXPECT_EQ(row.field(read_profile_settings(profile)), row.expected);
    }
}

// A number too large for a double (which a strict parser refuses, taking the whole text with it)
// falls back alone: its key takes the default, every other key of the category keeps its value,
// and the value is named by its key for the log.
TEST(SettingsRecords, ANumberTooLargeToReadFallsBackAlone) {
    struct Row {
        const char* text;
        std::vector<std::string> unreadable;  // the paths named, in order
        double (*field)(const ProfileSettings&);
        double expected;  // the field with the value's key
    };
    using S = const ProfileSettings&;
    const auto indent = [](S s) { return s.paragraph.indent_em; };
    const std::string digits400(400, '9');
    const std::string huge_integer =
        R"({"drop_cap_enabled": true, "small_caps_enabled": true, "indent_em": )" + digits400 + "}";
    const Row rows[] = {
        {R"({"drop_cap_enabled": true, "small_caps_enabled": true, "indent_em": 1e999})", {"indent_em"}, indent, 1.5},
        {R"({"drop_cap_enabled": true, "small_caps_enabled": true, "indent_em": -1E+400})", {"indent_em"}, indent, 1.5},
        {huge_integer.c_str(), {"indent_em"}, indent, 1.5},
        // Two in one category, and one inside an array that no key reads.
        {R"({"indent_em": 1e999, "drop_cap_enabled": true, "small_caps_enabled": true, "spacing_em": 2e308,
            "extra": [1, 5e999]})",
         {"indent_em", "spacing_em", "extra.1"},
         [](S s) { return s.paragraph.spacing_em; },
         0.5},
        // Numbers that read (a tiny one is 0, a large finite one is held to the bounds) and the same
        // text inside a string are left alone.
        {R"({"drop_cap_enabled": true, "small_caps_enabled": true, "indent_em": 1e-999, "note": "1e999"})",
         {},
         indent,
         0},
        {R"({"drop_cap_enabled": true, "small_caps_enabled": true, "indent_em": 1e308})", {}, indent, 5},
        // A value of another kind takes the default too, as it always did.
        {R"({"drop_cap_enabled": true, "small_caps_enabled": true, "indent_em": "wide"})", {}, indent, 1.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        std::vector<UnreadableValue> unreadable;
        parse_category_json(row.text, &unreadable);
        std::vector<std::string> paths;
        for (const auto& v : unreadable) paths.push_back(v.path);
        EXPECT_EQ(paths, row.unreadable);
        db::FormatProfile profile;
        profile.paragraph_json = row.text;
        const ProfileSettings s = read_profile_settings(profile);
        EXPECT_EQ(row.field(s), row.expected);
        EXPECT_TRUE(s.paragraph.drop_cap_enabled);
        EXPECT_TRUE(s.paragraph.small_caps_enabled);
    }

    // Nested in a slot: the slot keeps its content, its size falls back; the other slot is whole.
    std::vector<UnreadableValue> unreadable;
    const SettingsMap m = parse_category_json(
        R"({"slots": {"recto_header_center": {"content": "book_title", "size_pt": 1e999},
            "verso_header_center": {"content": "author_name", "size_pt": 11}}, "margin_left_in": 0.25})",
        &unreadable);
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0].path, "slots.recto_header_center.size_pt");
    EXPECT_EQ(unreadable[0].text, "1e999");
    const HeaderFooterSettings hf = read_header_footer_settings(m);
    EXPECT_EQ(hf.margin_left_in, 0.25);
    const SlotSettings recto = read_slot_settings(hf.slots.at("recto_header_center"));
    EXPECT_EQ(recto.content, "book_title");
    EXPECT_EQ(recto.size_pt, 9);
    EXPECT_EQ(read_slot_settings(hf.slots.at("verso_header_center")).size_pt, 11);

    // Text malformed in another way as well still reads as an empty category; a long number is
    // shown cut short.
    unreadable.clear();
    EXPECT_TRUE(parse_category_json(R"({"indent_em": 1e999, "x": })", &unreadable).empty());
    EXPECT_TRUE(unreadable.empty());
    parse_category_json(huge_integer, &unreadable);
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0].text, digits400.substr(0, 40) + "...");
}

// The profile's columns stand in for the body type and margins, and are held the same way: a
// column may hold an infinity or a NaN that no JSON text can.
TEST(SettingsRecords, ProfileColumnsStandingInAreHeldToo) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    db::FormatProfile profile;
    profile.margin_top_in = inf;
    profile.margin_bottom_in = -inf;
    profile.margin_outside_in = nan;
    profile.font_size_pt = nan;
    profile.line_spacing = 0;
    const ProfileSettings s = read_profile_settings(profile);
    EXPECT_EQ(s.print_layout.margin_top_in, 10);
    EXPECT_EQ(s.print_layout.margin_bottom_in, 0);
    EXPECT_EQ(s.print_layout.margin_outside_in, 0.625);  // a NaN takes the default
    EXPECT_EQ(s.typography.size_pt, 11);
    EXPECT_EQ(s.typography.line_spacing, 1);
}

TEST(SettingsRecords, GroupedKeysLandInTheirElement) {
    const SettingsMap m = parse_category_json(
        R"({"number_size_pt": 12, "title_font": "Serif", "subtitle_style": "smallcaps", "h3_rule_below": true,
            "h3_size_pt": 20, "slots": {"recto_footer_center": {"content": "page_number"}}})");
    const ChapterHeadingsSettings h = read_chapter_headings_settings(m);
    EXPECT_EQ(h.number.size_pt, 12);
    EXPECT_EQ(h.title.size_pt, 18);
    EXPECT_EQ(h.title.font, "Serif");
    EXPECT_EQ(h.subtitle.style, "smallcaps");
    const HeadingsSettings hs = read_headings_settings(m);
    EXPECT_TRUE(hs.h3.rule_below);
    EXPECT_EQ(hs.h3.size_pt, 20);
    EXPECT_FALSE(hs.h2.rule_below);
    const HeaderFooterSettings hf = read_header_footer_settings(m);
    EXPECT_EQ(read_slot_settings(hf.slots.at("recto_footer_center")).content, "page_number");
}

}  // namespace
}  // namespace tlw::format
