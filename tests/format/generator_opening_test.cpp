// Opening paragraphs: drop caps with their options and quote modes, small-caps lead-ins, paragraphs
// joined into the cap, where the opening treatment applies again, and the paragraph numbers around
// it all.
#include <gtest/gtest.h>

#include "generator_support.hpp"

namespace tlw::format {
namespace {

using namespace testing;

// The blocks of the book's only chapter, after its two settings lines.
std::string body(Book& book) {
    // Cuts the chapter's blocks out of the whole markup so that the tables can compare them in
    // full. The search text includes "leading: " because the document-level paragraph rule starts
    // with first-line-indent and must not match.
    const std::string m = book.build().markup;
    auto at = m.find("\n#set par(leading: ");
    // The match begins at the newline in front of the settings line, so the search for that line's
    // end has to start one character further on.
    at = m.find('\n', at + 1) + 1;
    // Leaves off the last two characters, the bracket and newline that close the chapter's block.
    // This holds only while the chapter ends the document; a book with back pages would be cut in
    // the wrong place.
    return m.substr(at, m.size() - at - 2);
}

// The italics go on span 0, the one span that para() creates. Tests that need mixed formatting
// push further plain spans after it.
ydoc::ChapterBlock italic(std::string text) {
    ydoc::ChapterBlock b = para(std::move(text));
    b.spans[0].italic = true;
    return b;
}

// A paragraph of `n` words.
ydoc::ChapterBlock words(int n, const std::string& word) {
    // Single spaces between the words and none at the ends, so words(10, "ten") gives exactly the
    // ten-word text that the joined paragraphs are compared with.
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? " " : "") + word;
    return para(text);
}

// A table row: the paragraph category as JSON, the chapter's blocks, and the exact markup expected
// for them, including the blank line after the last block.
struct Case {
    std::string settings;
    std::vector<ydoc::ChapterBlock> blocks;
    std::string body;
};

// Makes a new Book for each row, so no setting carries over into the next one. A failure prints
// the row's JSON, since the rows have no names.
void run(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        Book book;
        book.profile.paragraph_json = c.settings;
        book.chapters = {chapter(1, "One", c.blocks)};
        EXPECT_EQ(body(book), c.body) << c.settings;
    }
}

// Starts with a curly opening quote, so the first letter is the second character. Each curly quote
// is three bytes in UTF-8, so a cap taken by bytes rather than characters would break the expected
// text.
const std::string kRun = "\u201CRun!\u201D";

// Fixes which character becomes the cap and which options reach the call. The first bracket holds
// the cap and the second the rest of the paragraph, which may be empty. Black and an empty font
// name add no argument, and a line count given as text ("3") leaves the default of 2.
TEST(OpeningParagraph, DropCaps) {
    run({
        {R"({"drop_cap_enabled": true})", {para("It was late.")}, "#dropcap(height: 2, gap: 4pt)[I][t was late.]\n\n"},
        {R"({"drop_cap_enabled": true, "drop_cap_lines": 3, "drop_cap_font": "Garamond", "drop_cap_color": "#8b0000"})",
         {para("It was late.")},
         "#dropcap(height: 3, gap: 4pt, font: \"Garamond\", fill: rgb(\"#8b0000\"))[I][t was late.]\n\n"},
        {R"({"drop_cap_enabled": true, "drop_cap_color": "#000000", "drop_cap_font": ""})",
         {para("It")},
         "#dropcap(height: 2, gap: 4pt)[I][t]\n\n"},
        // Settings texts stay inside their string literals.
        {R"({"drop_cap_enabled": true, "drop_cap_color": "red\"); #import", "drop_cap_font": "A\", x: \"b"})",
         {para("It")},
         "#dropcap(height: 2, gap: 4pt, font: \"A\\\", x: \\\"b\", fill: rgb(\"red\\\"); #import\"))[I][t]\n\n"},
        {R"({"drop_cap_enabled": true, "drop_cap_lines": "3"})",
         {para("*")},
         "#dropcap(height: 2, gap: 4pt)[\\*][]\n\n"},
        // Quote modes on an italic line of dialogue.
        {R"({"drop_cap_enabled": true})", {italic(kRun)}, "#dropcap(height: 2, gap: 4pt)[R][#emph[un!\u201D]]\n\n"},
        {R"({"drop_cap_enabled": true, "drop_cap_quote_mode": "first_char"})",
         {italic(kRun)},
         "#dropcap(height: 2, gap: 4pt)[\u201C][#emph[Run!\u201D]]\n\n"},
        {R"({"drop_cap_enabled": true, "drop_cap_quote_mode": "both_together"})",
         {italic(kRun)},
         "#dropcap(height: 2, gap: 4pt)[\u201CR][#emph[un!\u201D]]\n\n"},
        {R"({"drop_cap_enabled": true, "drop_cap_quote_mode": "both_together"})",
         {para("'")},
         "#dropcap(height: 2, gap: 4pt)[\\'][]\n\n"},
        {R"({"drop_cap_enabled": true, "drop_cap_quote_mode": "disable_on_dialogue", "small_caps_enabled": true})",
         {italic(kRun)},
         "#par(first-line-indent: 0em)[#emph[" + kRun + "]]\n\n"},
        // No letter to take: set like dialogue.
        {R"({"drop_cap_enabled": true, "small_caps_enabled": true})",
         {para("\u00AB 1914 \u00BB")},
         "#par(first-line-indent: 0em)[\u00AB 1914 \u00BB]\n\n"},
        // A first character that is no quote mark is the cap whatever the mode.
        {R"({"drop_cap_enabled": true, "drop_cap_quote_mode": "disable_on_dialogue"})",
         {para("9 lives")},
         "#dropcap(height: 2, gap: 4pt)[9][ lives]\n\n"},
    });
}

TEST(OpeningParagraph, SmallCapsLeadIn) {
    // Opens a run of reduced capitals. Letters that are already capitals stay outside it at full
    // size, as do spaces and punctuation: "on, Ann" gives a run for ON, then a plain ", A", then a
    // run for NN.
    const std::string lowered = "#text(size: 0.74em)[";
    run({
        {R"({"small_caps_enabled": true, "small_caps_words": 3})",
         {para("The rain had stopped by noon.")},
         "#par(first-line-indent: 0em)[T" + lowered + "HE] " + lowered + "RAIN] " + lowered +
             "HAD] stopped by noon.]\n\n"},
        {R"({"small_caps_enabled": true, "small_caps_words": -1})",
         {para("Go on, Ann.")},
         "#par(first-line-indent: 0em)[G" + lowered + "O] " + lowered + "ON], A" + lowered + "NN].]\n\n"},
        {R"({"small_caps_enabled": true, "small_caps_words": 9})",
         {para("Go on.")},
         "#par(first-line-indent: 0em)[G" + lowered + "O] " + lowered + "ON].]\n\n"},
        {R"({"small_caps_enabled": true, "small_caps_words": 0})",
         {para("Go on.")},
         "#par(first-line-indent: 0em)[Go on.]\n\n"},
        {R"({"small_caps_enabled": true, "small_caps_words": 1.5})",
         {para("a b c d e f g")},
         "#par(first-line-indent: 0em)[" + lowered + "A] " + lowered + "B] " + lowered + "C] " + lowered + "D] " +
             lowered + "E] f g]\n\n"},
        // The lead-in runs across an italic opening and loses its italics; the rest keeps them.
        {R"({"small_caps_enabled": true, "small_caps_words": 2, "drop_cap_enabled": true})",
         {[] {
             // Two spans, italic then plain. The word that loses its first letter to the cap still
             // counts towards the lead-in, so a count of 2 covers "nce" and "upon" and ends
             // exactly where the italics do.
             ydoc::ChapterBlock b = italic("Once upon");
             b.spans.push_back(text_span(" a time"));
             return b;
         }()},
         "#dropcap(height: 2, gap: 4pt)[O][" + lowered + "NCE] " + lowered + "UPON] a time]\n\n"},
        {R"({"small_caps_enabled": true, "small_caps_words": 1, "drop_cap_enabled": true})",
         {[] {
             // The same spans with a count of 1: the lead-in now ends inside the italic span, so
             // that span is split and " upon" keeps its emphasis, leading space included.
             ydoc::ChapterBlock b = italic("Once upon");
             b.spans.push_back(text_span(" a time"));
             return b;
         }()},
         "#dropcap(height: 2, gap: 4pt)[O][" + lowered + "NCE]#emph[ upon] a time]\n\n"},
        {R"({"small_caps_enabled": true, "drop_cap_enabled": true, "drop_cap_lines": 0})",
         {para("It was.")},
         "#par(first-line-indent: 0em)[I" + lowered + "T] " + lowered + "WAS].]\n\n"},
    });
}

// Covers which paragraphs go inside the cap's body and which stay outside. Joined paragraphs get
// no number, so numbering starts with the first one outside, and a blank paragraph leaves no trace
// in the markup.
TEST(OpeningParagraph, JoinedParagraphs) {
    const std::string ten = "ten ten ten ten ten ten ten ten ten ten";
    // The cap's body is left open here, because each row puts a different number of joined
    // paragraphs in it before its closing bracket. substr(4) takes off the first "ten" and its
    // space, leaving nine.
    const std::string cap = "#dropcap(height: 2, gap: 4pt)[O][ne " + ten.substr(4) + " one";
    const std::vector<ydoc::ChapterBlock> blocks = {para("One " + ten.substr(4) + " one"),
                                                    words(10, "ten"),
                                                    para("   "),
                                                    words(4, "four"),
                                                    words(10, "ten"),
                                                    words(2, "two"),
                                                    scene_break(),
                                                    para("After.")};
    // The scene break's markup is taken from a probe book instead of being written out, so these
    // rows do not depend on how a break is drawn. The leading # keeps the search from matching the
    // definition and the heading rules, which name the function without it.
    const std::string band_start = "#tlw-snap-band(";
    Book probe;
    probe.chapters = {chapter(1, "One", {scene_break()})};
    const std::string m = probe.build().markup;
    // The cut runs from the call to the first closing bracket followed by a blank line; the 3
    // takes those three characters in.
    const std::string band = m.substr(m.find(band_start), m.find("]\n\n", m.find(band_start)) + 3 - m.find(band_start));
    run({
        // 2 lines take 24 words: 10 + 10 + (blank) + 4 reach it, so the ten after them is a paragraph of its own.
        {R"({"drop_cap_enabled": true, "drop_cap_continue": true, "drop_cap_ignore_indent": true})", blocks,
         "#[\n#set par(first-line-indent: 0em)\n" + cap + "\n\n" + ten + "\n\nfour four four four]\n\n]\n\n" +
             "#metadata(none) <tlw-par-0>" + ten + "\n\n#metadata(none) <tlw-par-1>two two\n\n" + band +
             "#par(first-line-indent: 0em)[#metadata(none) <tlw-par-2>After.]\n\n"},
        // Without the stop every paragraph up to the scene break joins; after the break the opening
        // treatment applies again where asked.
        {R"({"drop_cap_enabled": true, "drop_cap_continue": true, "apply_when": "breaks"})", blocks,
         cap + "\n\n" + ten + "\n\nfour four four four\n\n" + ten + "\n\ntwo two]\n\n" + band +
             "#dropcap(height: 2, gap: 4pt)[A][fter.]\n\n"},
        // Joining needs the drop cap; a lead-in alone leaves the paragraphs after it alone.
        {R"({"small_caps_enabled": true, "small_caps_words": 0, "drop_cap_continue": true})",
         {para("A b."), para("C d.")},
         "#par(first-line-indent: 0em)[A b.]\n\n#metadata(none) <tlw-par-0>C d.\n\n"},
        {R"({"drop_cap_enabled": true, "drop_cap_lines": 0, "drop_cap_continue": true, "small_caps_enabled": true,
            "small_caps_words": 0})",
         {para("A b."), para("C d.")},
         "#par(first-line-indent: 0em)[A b.]\n\n#metadata(none) <tlw-par-0>C d.\n\n"},
        {R"({"drop_cap_enabled": true, "drop_cap_continue": true, "apply_when": "chapter"})",
         {para("Ab."), scene_break(), para("Cd."), para("Ef.")},
         "#dropcap(height: 2, gap: 4pt)[A][b.]\n\n" + band +
             "#par(first-line-indent: 0em)[#metadata(none) <tlw-par-0>Cd.]\n\n#metadata(none) <tlw-par-1>Ef.\n\n"},
        // What comes before the opening paragraph: blank paragraphs are passed over, a centred one
        // takes the opening.
        {R"({"drop_cap_enabled": true, "apply_when": "both"})",
         {para("  "), para("Ab."), para("Cd.")},
         "#dropcap(height: 2, gap: 4pt)[A][b.]\n\n#metadata(none) <tlw-par-0>Cd.\n\n"},
        {R"({"drop_cap_enabled": true})",
         {para("Ab.", 1), para("Cd.")},
         "#align(center)[#par(first-line-indent: 0em, justify: false)[Ab.]]\n\n#metadata(none) <tlw-par-0>Cd.\n\n"},
    });
}

// Tracking has to wrap its own paragraphs and leave the rest of a large book byte for byte the
// same, even where drop caps, joined paragraphs and lead-ins take paragraphs out of the numbering.
TEST(OpeningParagraph, TrackingChangesOnlyTrackedParagraphs) {
    Book book;
    book.profile.paragraph_json =
        R"({"drop_cap_enabled": true, "drop_cap_continue": true, "drop_cap_ignore_indent": true,
            "small_caps_enabled": true, "apply_when": "both"})";
    for (int c = 0; c < 40; ++c) {
        std::vector<ydoc::ChapterBlock> blocks;
        for (int i = 0; i < 40; ++i) {
            // Puts a break before paragraphs 12, 25 and 38, so each chapter has four openings once
            // apply_when is "both".
            if (i % 13 == 12) blocks.push_back(scene_break());
            blocks.push_back(para("Paragraph " + std::to_string(c) + "-" + std::to_string(i) + " of a few words."));
        }
        book.chapters.push_back(chapter(c + 1, "C", blocks));
    }
    const GeneratedMarkup plain = book.build();
    // The odd numbers up to 999 are tracked below, so there must be more than 1000 numbered
    // paragraphs for each to exist.
    ASSERT_GT(plain.paragraph_count, 1000u);
    for (std::uint64_t i = 0; i < 500; ++i) book.tracking[i * 2 + 1] = -0.002;
    const GeneratedMarkup tracked = book.build();
    // The expected text is the plain build with the wrappers edited in, so a difference anywhere
    // else fails the comparison.
    std::string expected = plain.markup;
    for (const auto& [number, tracking] : book.tracking) {
        // The closing ">" belongs to the search text; without it, number 1 would also match 10 or
        // 101.
        const std::string label = "#metadata(none) <tlw-par-" + std::to_string(number) + ">";
        const auto at = expected.find(label);
        ASSERT_NE(at, std::string::npos) << number;
        // The paragraph ends at its newline, or at a closing bracket if one comes first.
        const auto end = expected.find_first_of("]\n", at);
        // The end is inserted before the start, because text added at the start would shift the
        // offset held in `end`.
        expected.insert(end, "]");
        expected.insert(at, "#text(tracking: -0.0020em)[");
    }
    EXPECT_EQ(tracked.markup, expected);
    EXPECT_EQ(tracked.paragraph_count, plain.paragraph_count);
}

}  // namespace
}  // namespace tlw::format
