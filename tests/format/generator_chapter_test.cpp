// Chapter openers and bodies: page breaks, numbers, titles, images, paragraphs and scene breaks.
#include <gtest/gtest.h>

#include "db/images.hpp"
#include "format/generator.hpp"
#include "generator_support.hpp"
#include "images/images.hpp"

namespace tlw::format {
namespace {

using namespace testing;

// The opener texts (inside "#tlw-snap-open[\n" … "]\n") of every chapter, in order.
std::vector<std::string> openers(const std::string& markup) {
    std::vector<std::string> out;
    const std::string open = "#tlw-snap-open[\n";
    // The closing bracket is looked for together with the start of the body after it, since a
    // bracket and a line end alone also finish the heading elements inside an opener.
    const std::string close = "]\n#[\n#set text(";
    for (auto at = markup.find(open); at != std::string::npos; at = markup.find(open, at + 1)) {
        auto end = markup.find(close, at);
        out.push_back(markup.substr(at + open.size(), end - at - open.size()));
    }
    return out;
}

// The body (the blocks after the two settings lines) of every chapter, in order.
std::vector<std::string> bodies(const std::string& markup) {
    std::vector<std::string> out;
    const std::string open = "]\n#[\n#set text(";
    for (auto at = markup.find(open); at != std::string::npos; at = markup.find(open, at + 1)) {
        // Skips the text settings line, then the paragraph settings line: start ends up on the
        // first character after the second, which for a chapter without blocks is already the
        // closing bracket and gives an empty body.
        auto start = markup.find("\n#set par(", at);
        start = markup.find('\n', start + 1) + 1;
        // Blocks end in a blank line, so a bracket followed directly by a page break is the
        // chapter's own. The last chapter has no break after it, and the 2 takes off the final
        // bracket and its line end.
        auto end = markup.find("]\n#pagebreak", start);
        if (end == std::string::npos) end = markup.size() - 2;
        out.push_back(markup.substr(start, end - start));
    }
    return out;
}

// The heading elements as the defaults write them: the number at 14 pt in capitals, the title at
// 18 pt, the subtitle at 12 pt in italics (what the Chapter Headings editor starts from).
std::string element(const std::string& content, int size = 18) {
    // content goes in as given, so a caller passes it already escaped, as the title with brackets
    // below.
    return "#align(center)[\n  #{\n    set text(size: " + std::to_string(size) + "pt)\n    [" + content + "]\n  }\n]\n";
}

std::string number(const std::string& content) {
    // upper leaves the change of case to Typst, which is why callers pass Chapter One and not
    // CHAPTER ONE.
    return "#align(center)[\n  #{\n    set text(size: 14pt)\n    upper[" + content + "]\n  }\n]\n";
}

std::string subtitle(const std::string& content) {
    return "#align(center)[\n  #{\n    set text(size: 12pt)\n    set text(style: \"italic\")\n    [" + content +
           "]\n  }\n]\n";
}

std::int64_t add_image(db::Connection& conn, std::vector<std::uint8_t> data, const std::string& mime) {
    return db::insert_image(conn, data, mime, images::sha256_hex(data), data, mime);
}

TEST(ChapterOpener, DefaultsAndPageBreaks) {
    Book book;
    ChapterInput second = chapter(2, "Two [b]");
    second.subtitle = "In which_it rains";
    book.chapters = {chapter(1, "One"), second};
    const std::string m = book.build().markup;
    // Body text is 11 pt, so 66pt is a sink of 6 em, 33pt the 3 em after the heading and 8.8pt the
    // 0.8 em before a subtitle.
    EXPECT_EQ(openers(m), (std::vector<std::string>{
                              "#v(66pt)\n" + element("One") + "#v(33pt)\n",
                              "#v(66pt)\n" + element("Two \\[b\\]") + "#v(8.8pt)\n" + subtitle("In which\\_it rains") +
                                  "#v(33pt)\n",
                          }));
    // Label, outlined heading and opener follow in this order; the title is escaped in the heading
    // as well as in the opener.
    EXPECT_NE(m.find("\n\n#[#metadata(none) <tlw-ch-1>]\n#heading(level: 1, outlined: true)[One]\n#tlw-snap-open[\n"),
              std::string::npos);
    EXPECT_NE(m.find("]\n#pagebreak()\n\n#[#metadata(none) <tlw-ch-2>]\n#heading(level: 1, outlined: true)[Two "
                     "\\[b\\]]\n"),
              std::string::npos);

    // The first of each pair is spliced in as raw JSON, so strings bring their own quotes. The
    // number 1 is of the wrong type and has to act like "any".
    for (auto [start_on, text] :
         std::vector<std::pair<std::string, std::string>>{{R"("recto")", "#pagebreak(to: \"odd\")\n\n"},
                                                          {R"("verso")", "#pagebreak(to: \"even\")\n\n"},
                                                          {R"("any")", "#pagebreak()\n\n"},
                                                          {"1", "#pagebreak()\n\n"}}) {
        book.profile.chapter_headings_json = R"({"start_on": )" + start_on + "}";
        const std::string markup = book.build().markup;
        EXPECT_NE(markup.find(text + "#[#metadata(none) <tlw-ch-2>]"), std::string::npos) << start_on;
        // The first chapter must not get that break, whatever start_on says.
        EXPECT_EQ(markup.find(text + "#[#metadata(none) <tlw-ch-1>]"), std::string::npos) << start_on;
    }
}

TEST(ChapterOpener, SettingsTable) {
    struct Case {
        std::string settings;
        std::string opener;
    };
    const std::string one = element("One");
    // Lengths are em times 11 pt: 1.5 em before the title is 16.5pt and 2 em is 22pt. A sink given
    // as the string "6" still counts, one of -1 writes no space just like 0, and the rules stand
    // 0.5 em off the heading. A format of none drops the number with its gap, while Roman with a
    // capital is unknown and falls back to Chapter 3. With title and subtitle off, only the space
    // after the heading is left.
    const Case cases[] = {
        {R"({"sink_em": 0})", one + "#v(33pt)\n"},
        {R"({"sink_em": "6", "space_after_heading_em": 1})", "#v(66pt)\n" + one + "#v(11pt)\n"},
        {R"({"sink_em": -1, "rule_above": true, "rule_below": true, "rule_thickness_pt": 1.5})",
         "#line(length: 100%, stroke: 1.5pt)\n#v(5.5pt)\n" + one +
             "#v(5.5pt)\n#line(length: 100%, stroke: 1.5pt)\n#v(33pt)\n"},
        {R"({"sink_em": 0, "title_enabled": false, "subtitle_enabled": false})", "#v(33pt)\n"},
        {R"({"sink_em": 0, "number_enabled": true})", number("3") + "#v(16.5pt)\n" + one + "#v(33pt)\n"},
        {R"({"sink_em": 0, "number_enabled": true, "number_format": "none"})", one + "#v(33pt)\n"},
        {R"({"sink_em": 0, "number_enabled": false, "number_format": "roman"})", one + "#v(33pt)\n"},
        {R"({"sink_em": 0, "number_enabled": true, "number_format": "roman", "space_number_title_em": 2,
             "number_size_pt": 20, "number_align": "left"})",
         "#align(left)[\n  #{\n    set text(size: 20pt)\n    upper[III]\n  }\n]\n#v(22pt)\n" + one + "#v(33pt)\n"},
        {R"({"sink_em": 0, "number_enabled": true, "number_format": "word"})",
         number("Three") + "#v(16.5pt)\n" + one + "#v(33pt)\n"},
        {R"({"sink_em": 0, "number_enabled": true, "number_format": "chapter_numeric"})",
         number("Chapter 3") + "#v(16.5pt)\n" + one + "#v(33pt)\n"},
        {R"({"sink_em": 0, "number_enabled": true, "number_format": "chapter_roman"})",
         number("Chapter III") + "#v(16.5pt)\n" + one + "#v(33pt)\n"},
        {R"({"sink_em": 0, "number_enabled": true, "number_format": "chapter_word"})",
         number("Chapter Three") + "#v(16.5pt)\n" + one + "#v(33pt)\n"},
        {R"({"sink_em": 0, "number_enabled": true, "number_format": "Roman"})",
         number("Chapter 3") + "#v(16.5pt)\n" + one + "#v(33pt)\n"},
    };
    for (const auto& c : cases) {
        Book book;
        book.profile.chapter_headings_json = c.settings;
        // The third chapter carries number 3; the opener checked is its.
        book.chapters = {chapter(1, "A"), chapter(2, "B"), chapter(3, "One")};
        EXPECT_EQ(openers(book.build().markup).back(), c.opener) << c.settings;
    }
}

TEST(ChapterOpener, NumbersSkipExcludedChapters) {
    Book book;
    book.profile.chapter_headings_json = R"({"sink_em": 0, "number_enabled": true, "number_format": "chapter_word"})";
    ChapterInput excluded = chapter(2, "Interlude");
    excluded.exclude_from_numbering = true;
    excluded.use_title_as_number = true;
    // An excluded chapter uses up no number: A is One, and C is Two although it is the third
    // chapter.
    book.chapters = {chapter(1, "A"), excluded, chapter(3, "C")};
    auto o = openers(book.build().markup);
    EXPECT_EQ(o[0], number("Chapter One") + "#v(16.5pt)\n" + element("A") + "#v(33pt)\n");
    // The title is on, so use_title_as_number has no effect: the title appears once, with no
    // number and no gap for one.
    EXPECT_EQ(o[1], element("Interlude") + "#v(33pt)\n");
    EXPECT_EQ(o[2], number("Chapter Two") + "#v(16.5pt)\n" + element("C") + "#v(33pt)\n");

    // With the title off, the excluded chapter shows its title in the number's place.
    book.profile.chapter_headings_json =
        R"({"sink_em": 0, "number_enabled": true, "number_format": "chapter_word", "title_enabled": false})";
    o = openers(book.build().markup);
    // The title takes on the number's style, 14 pt in capitals, and the gap of 16.5pt after it.
    EXPECT_EQ(o[1], number("Interlude") + "#v(16.5pt)\n#v(33pt)\n");
    EXPECT_EQ(o[2], number("Chapter Two") + "#v(16.5pt)\n#v(33pt)\n");
    book.chapters[1].use_title_as_number = false;
    // With neither number nor title, only the space after the heading remains.
    EXPECT_EQ(openers(book.build().markup)[1], "#v(33pt)\n");
}

TEST(ChapterOpener, NumberWords) {
    Book book;
    book.profile.chapter_headings_json =
        R"({"sink_em": 0, "number_enabled": true, "number_format": "word", "title_enabled": false})";
    // 61 chapters go just past the end of the words: 59 is still Fifty-Nine, and 60 and 61 appear
    // as digits.
    for (int i = 1; i <= 61; ++i) book.chapters.push_back(chapter(i, "x"));
    auto o = openers(book.build().markup);
    const std::pair<int, std::string> cases[] = {
        {1, "One"},    {13, "Thirteen"},   {20, "Twenty"},     {21, "Twenty-One"}, {30, "Thirty"},
        {40, "Forty"}, {45, "Forty-Five"}, {59, "Fifty-Nine"}, {60, "60"},         {61, "61"}};
    for (const auto& [n, word] : cases) EXPECT_EQ(o[n - 1], number(word) + "#v(16.5pt)\n#v(33pt)\n") << n;

    book.profile.chapter_headings_json =
        R"({"sink_em": 0, "number_enabled": true, "number_format": "roman", "title_enabled": false})";
    // Index 13 is the fourteenth chapter, whose XIV has the subtractive IV in it.
    EXPECT_EQ(openers(book.build().markup)[13], number("XIV") + "#v(16.5pt)\n#v(33pt)\n");
}

TEST(ChapterOpener, ImagePositions) {
    Book book;
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 7};
    const std::int64_t id = add_image(book.project.conn(), png, "image/png");
    // The path is the FNV-1a hash of the bytes in lower-case hex, without leading zeros, plus the
    // extension. 64 bits take up to 16 digits, so 17 characters leave room for the terminator.
    const std::string path = "/tlw-img-" + [&] {
        char buf[17];
        std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(fnv1a_64(png)));
        return std::string(buf);
    }() + ".png";
    ChapterInput ch = chapter(1, "One");
    ch.subtitle = "Sub";
    ch.chapter_image_id = id;
    book.chapters = {ch};
    // An image in the flow by default: half the width, centred, with 0.5 em after it. That gap
    // belongs to the image and moves with it.
    const std::string img50 = "#align(center)[#image(\"" + path + "\", width: 50%)]\n#v(5.5pt)\n";
    const std::string sub = "#v(8.8pt)\n" + subtitle("Sub");
    const std::string num = number("1") + "#v(16.5pt)\n";
    struct Case {
        std::string settings;
        std::string opener;
    };
    const std::string base = R"("image_enabled": true, "sink_em": 0, "number_enabled": true, )";
    // Without image_position the image comes after the subtitle and before a lower rule; an
    // unknown position leaves it out. In the flow a width of 150 is held to 100 and -3 to 5, while
    // cover_heading lets 150 stand and cuts 250 to 150. An unknown alignment is written as a
    // quoted string, so its bracket and # stay inside the literal. With image_individual off the
    // chapter's own image is passed over, and only image_default_id can supply one.
    const Case cases[] = {
        {"{" + base + R"("image_position": "above_number"})", img50 + num + element("One") + sub + "#v(33pt)\n"},
        {"{" + base + R"("image_position": "between_number_title"})",
         num + img50 + element("One") + sub + "#v(33pt)\n"},
        {"{" + base + R"("image_position": "between_title_subtitle"})",
         num + element("One") + img50 + sub + "#v(33pt)\n"},
        {"{" + base + R"("rule_below": true})",
         num + element("One") + sub + img50 + "#v(5.5pt)\n#line(length: 100%, stroke: 0.5pt)\n#v(33pt)\n"},
        {"{" + base + R"("image_width_pct": 150, "image_align": "right"})",
         num + element("One") + sub + "#align(right)[#image(\"" + path + "\", width: 100%)]\n#v(5.5pt)\n#v(33pt)\n"},
        {"{" + base + R"("image_width_pct": -3, "image_align": "left); #import"})",
         num + element("One") + sub + "#align(\"left); #import\")[#image(\"" + path +
             "\", width: 5%)]\n#v(5.5pt)\n#v(33pt)\n"},  // held to the width's 5 … 150%
        {"{" + base + R"("image_position": "cover_heading", "image_width_pct": 150, "image_light_text": true})",
         "#block(width: 100%, clip: false)[\n  #align(center)[#image(\"" + path +
             "\", width: 150%)]\n  #place(top + center)[\n    #set text(fill: white)\n" + num + element("One") + sub +
             "  ]\n]\n#v(33pt)\n"},
        {"{" + base + R"("image_position": "cover_heading", "image_width_pct": 250})",
         "#block(width: 100%, clip: false)[\n  #align(center)[#image(\"" + path + "\", width: 150%)]\n" +
             "  #place(top + center)[\n" + num + element("One") + sub + "  ]\n]\n#v(33pt)\n"},
        {"{" + base + R"("image_position": "nowhere"})", num + element("One") + sub + "#v(33pt)\n"},
        {"{" + base + R"("image_individual": false})", num + element("One") + sub + "#v(33pt)\n"},
        {"{" + base + R"("image_individual": false, "image_default_id": )" + std::to_string(id) + "}",
         num + element("One") + sub + img50 + "#v(33pt)\n"},
        {R"({"sink_em": 0, "number_enabled": true})", num + element("One") + sub + "#v(33pt)\n"},
    };
    for (const auto& c : cases) {
        book.profile.chapter_headings_json = c.settings;
        GeneratedMarkup out = book.build();
        EXPECT_EQ(openers(out.markup).at(0), c.opener) << c.settings;
        // An image is handed over only when the markup refers to it, so the expected count follows
        // from whether the path is there.
        EXPECT_EQ(out.images.size(), out.markup.find(path) == std::string::npos ? 0u : 1u) << c.settings;
    }

    // A full page of its own, bleed included, before the hidden heading.
    book.profile.chapter_headings_json = R"({"image_enabled": true, "image_position": "dedicated_page"})";
    book.profile.print_layout_json = R"({"bleed_enabled": true})";
    GeneratedMarkup out = book.build();
    EXPECT_NE(out.markup.find("#[#metadata(none) <tlw-ch-1>]\n#page(margin: 0pt)[#image(\"" + path +
                              "\", width: 6.125in, height: 9.25in, fit: \"cover\")]\n\n#heading(level: 1"),
              std::string::npos);
    // These settings leave out sink_em and the number, so the default sink of 66pt is back; the
    // opener itself holds no image.
    EXPECT_EQ(openers(out.markup).at(0), "#v(66pt)\n" + element("One") + sub + "#v(33pt)\n");
    EXPECT_EQ(out.images.at(path), png);

    // An image that cannot be ingested is left out everywhere.
    book.chapters[0].chapter_image_id = -5;
    // Whatever the position, the opener must be the plain one: no empty cover block around the
    // heading, and no page of its own before it.
    for (std::string position : {"dedicated_page", "cover_heading", "below_heading"}) {
        book.profile.chapter_headings_json =
            R"({"image_enabled": true, "sink_em": 0, "image_position": ")" + position + "\"}";
        out = book.build();
        EXPECT_EQ(openers(out.markup).at(0), element("One") + sub + "#v(33pt)\n") << position;
        EXPECT_EQ(out.markup.find("#image"), std::string::npos);
        EXPECT_TRUE(out.images.empty());
    }
}

TEST(ChapterBody, ParagraphsAndFlags) {
    Book book;
    ydoc::ChapterBlock bold = para("Bold");
    bold.spans[0].bold = true;
    bold.spans.push_back(text_span(" and_plain"));
    book.chapters = {
        chapter(1, "One",
                {para("   "), para("First."), bold, para("Centred", 1), para("Right", 2), para("Justified.", 3)}),
        chapter(2, "Two", {para("Centred first", 1), para("Then."), scene_break(), scene_break(), para("After.")}),
        chapter(3, "Three"),
    };
    GeneratedMarkup out = book.build();
    // By default a break takes 1.2 em above and 1.2 em below: 2.4 em at 11 pt is 26.4pt, half of
    // it above, hence the weight 0.5.
    const std::string band =
        "#tlw-snap-band(sticky: true, pad: 26.4pt, top-weight: 0.5)[\n"
        "  #set par(first-line-indent: 0em, justify: false)\n"
        "  #align(center)[\\* \\* \\*]\n"
        "]\n\n";
    // The paragraph of spaces yields nothing and takes no number, so First. still counts as the
    // opening one and loses its indent. Labels go only to left-aligned and justified paragraphs
    // and run on across chapters: par-0 to par-2 in One, par-3 and par-4 in Two. A centred
    // paragraph uses up the opening, so Then. keeps the normal indent, while After. has none
    // because a scene break precedes it. Two breaks in a row give two bands.
    EXPECT_EQ(bodies(out.markup),
              (std::vector<std::string>{
                  "#par(first-line-indent: 0em)[#metadata(none) <tlw-par-0>First.]\n\n"
                  "#metadata(none) <tlw-par-1>#strong[Bold] and\\_plain\n\n"
                  "#align(center)[#par(first-line-indent: 0em, justify: false)[Centred]]\n\n"
                  "#align(right)[#par(first-line-indent: 0em, justify: false)[Right]]\n\n"
                  "#metadata(none) <tlw-par-2>Justified.\n\n",
                  "#align(center)[#par(first-line-indent: 0em, justify: false)[Centred first]]\n\n"
                  "#metadata(none) <tlw-par-3>Then.\n\n" +
                      band + band + "#par(first-line-indent: 0em)[#metadata(none) <tlw-par-4>After.]\n\n",
                  "",
              }));
    // The labels 0 to 4; the three centred or right-aligned paragraphs don't count.
    EXPECT_EQ(out.paragraph_count, 5u);
    // A chapter without blocks: the two settings lines and the closing bracket.
    EXPECT_TRUE(
        out.markup.ends_with("#set par(leading: 4.399999999999999pt, first-line-indent: 1.5em, justify: true, "
                             "spacing: 4.399999999999999pt)\n]\n"));
}

TEST(ChapterBody, SceneBreakStyles) {
    Book book;
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    const std::int64_t id = add_image(book.project.conn(), gif, "image/gif");
    book.chapters = {chapter(1, "One", {para("a"), scene_break(), para("b")})};
    // Changes the shared book's settings, builds it and cuts out its one band, so the settings
    // must be ones that still yield a band.
    auto band_of = [&](const std::string& settings) {
        book.profile.breaks_json = settings;
        const std::string body = bodies(book.build().markup).at(0);
        auto start = body.find("#tlw-snap-band");
        // The mark's own line ends in a bracket and a single line end, so the first bracket with a
        // blank line after it closes the band; the 3 takes in those characters.
        return body.substr(start, body.find("]\n\n", start) + 3 - start);
    };
    // An empty mark stands for a break that keeps its space but prints nothing, so the align line
    // is left out.
    auto band = [](const std::string& head, const std::string& mark) {
        return head + "  #set par(first-line-indent: 0em, justify: false)\n" +
               (mark.empty() ? "" : "  #align(center)[" + mark + "]\n") + "]\n\n";
    };
    const std::string head = "#tlw-snap-band(sticky: true, pad: 26.4pt, top-weight: 0.5)[\n";
    const std::string dinkus = "\\* \\* \\*";
    // A style that cannot be carried out falls back to the dinkus: an unknown name, custom without
    // text, an image with no id or an unknown one. The spaces are added up and shared out: 2 em
    // above and 1 em below give 33pt and a weight of 2/3. With both at zero the sum is 0 and the
    // weight stays at 0.5, where a plain division would be 0 by 0.
    const std::pair<std::string, std::string> cases[] =
        {
            {"{}", band(head, dinkus)},
            {R"({"style": "dinkus"})", band(head, dinkus)},
            {R"({"style": "asterism"})", band(head, "\u2042")},
            {R"({"style": "rule"})", band(head, "#line(length: 25%, stroke: 0.6pt)")},
            {R"({"style": "custom"})", band(head, dinkus)},
            {R"({"style": "custom", "custom_text": "~ # ~"})", band(head, "\\~ \\# \\~")},
            {R"({"style": "none"})", band(head, "")},
            {R"({"style": "blank"})", band(head, "")},
            {R"({"style": "fleuron"})", band(head, dinkus)},
            {R"({"style": "image"})", band(head, dinkus)},
            {R"({"style": "image", "image_id": 99999})", band(head, dinkus)},
            {R"({"style": "image", "image_id": )" + std::to_string(id) + "}", band(
                                                                                  head,
                                                                                  "#image(\"/tlw-img-" +
                                                                                      [&] {
        char buf[17];
        std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(fnv1a_64(gif)));
        return std::string(buf);
                                                                                  }() +
                                                                                  ".gif\", width: 25%)")},
            {R"({"style": "rule", "space_above_em": 2, "space_below_em": 1, "keep_with_content": false})",
             band("#tlw-snap-band(sticky: false, pad: 33pt, top-weight: 0.6666666666666666)[\n",
                  "#line(length: 25%, stroke: 0.6pt)")},
            {R"({"style": "none", "space_above_em": 0, "space_below_em": -1})",
             band("#tlw-snap-band(sticky: true, pad: 0pt, top-weight: 0.5)[\n", "")},  // held to 0 … 10 em
    };
    for (const auto& [settings, expected] : cases) EXPECT_EQ(band_of(settings), expected) << settings;

    book.profile.breaks_json = R"({"style": "image", "image_id": )" + std::to_string(id) + R"(, "image_width_pct": 0})";
    // A second break with the same image: the markup uses it twice, and one entry in images has to
    // serve both.
    book.chapters[0].blocks.push_back(scene_break());
    GeneratedMarkup out = book.build();
    EXPECT_NE(out.markup.find(".gif\", width: 5%)"), std::string::npos);  // held to 5 … 100%
    EXPECT_EQ(out.images.size(), 1u);
}

}  // namespace
}  // namespace tlw::format
