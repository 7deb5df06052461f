#include "format/typst_escape.hpp"

#include <cstdlib>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <utility>

#include "format/typst_values.hpp"

namespace tlw::format {
namespace {

FmtSpan span(std::string text) {
    FmtSpan s;
    s.text = std::move(text);
    return s;
}

TEST(EscapeTypst, Cases) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", ""},
        {"a_b #1 [x]", "a\\_b \\#1 \\[x\\]"},
        {"$*<>@\\`~", "\\$\\*\\<\\>\\@\\\\\\`\\~"},
        {"-+/=.,:é", "-+/=.,:é"},
        {"  - item", "  \\- item"},
        {"+ x", "\\+ x"},
        {"/ term", "\\/ term"},
        {"-5 degrees", "-\\5 degrees"},
        {"-", "-"},
        {"\u2014 yes", "\\\u2014 yes"},
        {"\u2013 no", "\\\u2013 no"},
        {"\u2014yes", "\u2014yes"},
        // Heading and numbered-list markers stay text.
        {"= Title", "\\= Title"},
        {"=== Deep", "\\=== Deep"},
        {"=", "\\="},
        {"a = b", "a = b"},
        {"=x", "=x"},
        {"1. Item", "1\\. Item"},
        {"12. Item", "12\\. Item"},
        {"3.14 is pi", "3.14 is pi"},
        {"In 1. Item", "In 1. Item"},
        // Every line is looked at, not only the first.
        {"x\n- y", "x\n\\- y"},
        {"x\n  = y\n2. z", "x\n  \\= y\n2\\. z"},
        // Typst's other line breaks end a line too: each becomes one line feed, a CR LF pair one.
        {"line1\u2028= Injected Chapter\u2029- bullet item", "line1\n\\= Injected Chapter\n\\- bullet item"},
        {"a\r= b\r\n+ c\r\n\r\nd", "a\n\\= b\n\\+ c\n\nd"},
        {"a\v- b\f/ c\u0085 1. d", "a\n\\- b\n\\/ c\n 1\\. d"},
        {"\u2028= first", "\n\\= first"},
        {"\u2027\u202A\u00A0", "\u2027\u202A\u00A0"},
        // A "//" would open a line comment that swallows the rest of the line.
        {"and//or", "and/\\/or"},
        {"a///b", "a/\\/\\/b"},
        {"http://x", "http:/\\/x"},
        {"/*not a comment*/", "/\\*not a comment\\*/"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_typst(c.in), c.out) << c.in;
}

// Typst's text shorthands that would print something else than was typed get a backslash on the
// character that completes them; the dashes stay.
TEST(EscapeTypst, ShorthandsThatChangeTheTextAreBroken) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"x-?y", "x-\\?y"},
        {"-1 and 1990-2000", "-\\1 and 1990-\\2000"},
        {"x-\u00BD -\u216B -\u0661", "x-\\\u00BD -\\\u216B -\\\u0661"},
        {"a--b a---b", "a--b a---b"},
        {"----1 --?", "----\\1 --\\?"},
        {"wait... ....", "wait.\\.\\. .\\.\\.\\."},
        {"'tis \"so\" don't", "\\'tis \\\"so\\\" don\\'t"},
        {"?x 5 a.b -x", "?x 5 a.b -x"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_typst(c.in), c.out) << c.in;

    // Nor across two appends (two unwrapped spans side by side).
    for (const auto& [before, text, out] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"x-", "?y", "x-\\?y"}, {"x-", "2", "x-\\2"}, {"a.", "..", "a.\\.\\."}, {"a-", "-b", "a--b"}}) {
        std::string markup = before;
        append_escaped_typst(markup, text);
        EXPECT_EQ(markup, out) << before << text;
    }
}

// A word longer than any line may be gets a zero-width space before each of its character
// clusters (never inside one, never inside an escape); shorter words, and words cut by white
// space, hyphens and dashes, are left whole.
TEST(EscapeTypst, LongWordsGetBreakOpportunities) {
    const std::string zw = "\u200B";
    auto joined = [&](const std::vector<std::string>& pieces) {
        std::string out;
        for (const auto& p : pieces) out += (out.empty() ? "" : zw) + p;
        return out;
    };
    const std::string fits(kLongWordChars, 'a');
    EXPECT_EQ(escape_typst(fits), fits);
    EXPECT_EQ(escape_typst(fits + "-" + fits + "\u2014" + fits + " " + fits),
              fits + "-" + fits + "\u2014" + fits + " " + fits);
    EXPECT_EQ(long_word_chars(fits + " " + fits), 0u);

    const std::string longer = fits + "b";
    std::vector<std::string> letters;
    for (char c : longer) letters.emplace_back(1, c);
    EXPECT_EQ(escape_typst("x " + longer + " y"), "x " + joined(letters) + " y");
    EXPECT_EQ(long_word_chars("x " + longer + " y " + longer), 2 * longer.size());

    // Clusters stay whole: a combining acute accent, a joined emoji pair; escapes stay whole.
    std::vector<std::string> clusters(kLongWordChars, "e\u0301");
    clusters.push_back("\U0001F469\u200D\U0001F467");
    clusters.push_back("\\#");
    std::string word;
    for (const auto& c : clusters) word += c == "\\#" ? "#" : c;
    EXPECT_EQ(escape_typst(word), joined(clusters));

    // Names in string literals are never broken.
    EXPECT_EQ(escape_typst_in_string(longer + "'"), longer + "'");

    // Past a bound, a paragraph is set first-fit.
    FmtSpan many = span(std::string(kFirstFitLongWordChars + 1, 'a'));
    EXPECT_TRUE(needs_first_fit_lines({many, span("b")}));
    EXPECT_FALSE(needs_first_fit_lines({span(std::string(kFirstFitLongWordChars, 'a')), span("b c")}));
}

TEST(EscapeTypst, InsideStringLiteralsTheQuoteIsEscapedToo) {
    EXPECT_EQ(escape_typst_in_string("Serif"), "Serif");
    EXPECT_EQ(escape_typst_in_string("a\") #import"), "a\\\") \\#import");
}

TEST(ExtractFontName, Cases) {
    EXPECT_EQ(extract_font_name("'Georgia', serif"), "Georgia");
    EXPECT_EQ(extract_font_name("\"EB Garamond\""), "EB Garamond");
    EXPECT_EQ(extract_font_name("  Palatino  "), "Palatino");
    EXPECT_EQ(extract_font_name(" , serif"), "");
    EXPECT_EQ(extract_font_name(""), "");
}

TEST(SpansToTypst, FlagsWrapInFixedOrderAndTextSettingsOutermost) {
    FmtSpan all = span("x");
    all.bold = all.italic = all.underline = all.strike = all.superscript = all.subscript = true;
    EXPECT_EQ(spans_to_typst({all}), "#sub[#super[#strike[#underline[#emph[#strong[x]]]]]]");

    FmtSpan bi = span("x");
    bi.bold = bi.italic = true;
    EXPECT_EQ(spans_to_typst({bi}), "#emph[#strong[x]]");

    FmtSpan styled = span("x");
    styled.bold = true;
    styled.font_family = "'Georgia', serif";
    styled.font_size = "14pt";
    EXPECT_EQ(spans_to_typst({styled}), "#text(font: \"Georgia\", size: 14pt)[#strong[x]]");

    FmtSpan no_font = span("y");
    no_font.font_family = " , serif";
    EXPECT_EQ(spans_to_typst({no_font}), "y");

    FmtSpan empty_bold = span("");
    empty_bold.bold = true;
    EXPECT_EQ(spans_to_typst({empty_bold}), "#strong[]");

    FmtSpan hard_break = span(std::string(ydoc::kHardBreakText));
    hard_break.bold = true;
    EXPECT_EQ(spans_to_typst({span("a"), hard_break, span("b")}), "a \\\nb");
    EXPECT_EQ(spans_to_typst({}), "");
}

TEST(SpansToTypst, SettingsTextsReachCodeOnlyWhenTheyMatchTheirGrammar) {
    FmtSpan s = span("x");
    s.font_size = "12pt); #import \"x\"";
    s.font_family = "Evil\") #import";
    EXPECT_EQ(spans_to_typst({s}), "#text(font: \"Evil\\\") \\#import\")[x]");
}

// A font size the engine cannot take as a size is left out of its span alone (the span keeps its
// other settings and the paragraph prints); a size beyond the font sizes is held to them.
TEST(SpansToTypst, SizesTheEngineCannotTakeAreLeftOut) {
    const std::pair<const char*, const char*> cases[] = {
        {"12pt", "#text(size: 12pt)[x]"},
        {" 14pt ", "#text(size: 14pt)[x]"},
        {"1.5em", "#text(size: 1.5em)[x]"},
        {"5.mm", "#text(size: 5mm)[x]"},
        {"0.5in", "#text(size: 0.5in)[x]"},
        {"1000000pt", "#text(size: 200pt)[x]"},
        {"0.01pt", "#text(size: 2pt)[x]"},
        {"40em", "#text(size: 18em)[x]"},
        {"abc", "x"},
        {"120%", "x"},
        {"auto", "x"},
        {"-2mm", "x"},
        {"0pt", "x"},
        {"1e6pt", "x"},
        {"pt", "x"},
        {"16px", "x"},
        {"", "x"},
    };
    for (const auto& [size, markup] : cases) {
        FmtSpan s = span("x");
        s.font_size = size;
        EXPECT_EQ(spans_to_typst({s}), markup) << size;
    }
    FmtSpan both = span("x");
    both.bold = true;
    both.font_family = "Georgia";
    both.font_size = "abc";
    EXPECT_EQ(spans_to_typst({span("a "), both, span(" b")}), "a #text(font: \"Georgia\")[#strong[x]] b");
}

TEST(SpansToTypst, TextAfterACallDoesNotContinueIt) {
    FmtSpan em = span("word");
    em.italic = true;
    const std::pair<std::string, std::string> cases[] = {
        {"(aside)", "#emph[word]\\(aside)"}, {".Next", "#emph[word]\\.Next"}, {"._x", "#emph[word]\\.\\_x"},
        {". Next", "#emph[word]. Next"},     {".", "#emph[word]."},           {"[x]", "#emph[word]\\[x\\]"},
        {" (aside)", "#emph[word] (aside)"},
    };
    for (const auto& [text, markup] : cases) EXPECT_EQ(spans_to_typst({em, span(text)}), markup) << text;
    // Only right after a call: plain text, a hard break or the start leave "(" alone.
    EXPECT_EQ(spans_to_typst({span("a"), span("(b)")}), "a(b)");
    EXPECT_EQ(spans_to_typst({em, span(std::string(ydoc::kHardBreakText)), span("(b)")}), "#emph[word] \\\n(b)");
    EXPECT_EQ(spans_to_typst({span("(b)")}), "(b)");
    // A wrapped span after a wrapped span starts with its own call.
    FmtSpan strong = span("(b)");
    strong.bold = true;
    EXPECT_EQ(spans_to_typst({em, strong}), "#emph[word]#strong[(b)]");
}

TEST(SplitSpansAt, Positions) {
    const std::vector<FmtSpan> spans = {span("ab"), span("cd")};
    auto texts = [](const std::vector<FmtSpan>& list) {
        std::vector<std::string> out;
        for (const auto& s : list) out.push_back(s.text);
        return out;
    };
    using V = std::vector<std::string>;
    struct Case {
        std::size_t at;
        V before;
        V after;
    };
    const Case cases[] = {{0, {}, {"ab", "cd"}},   {1, {"a"}, {"b", "cd"}}, {2, {"ab"}, {"cd"}},
                          {3, {"ab", "c"}, {"d"}}, {4, {"ab", "cd"}, {}},   {9, {"ab", "cd"}, {}}};
    for (const auto& c : cases) {
        auto [before, after] = split_spans_at(spans, c.at);
        EXPECT_EQ(texts(before), c.before) << c.at;
        EXPECT_EQ(texts(after), c.after) << c.at;
    }
    // Characters, not bytes; the copies keep the formatting.
    FmtSpan accented = span("éa");
    accented.italic = true;
    accented.font_size = "9pt";
    auto [before, after] = split_spans_at({accented}, 1);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(before[0].text, "é");
    EXPECT_EQ(after[0].text, "a");
    EXPECT_TRUE(after[0].italic);
    EXPECT_EQ(after[0].font_size, "9pt");
    // Empty spans before the point stay before; a hard break counts three characters.
    auto [b2, a2] = split_spans_at({span(""), span(std::string(ydoc::kHardBreakText)), span("z")}, 3);
    EXPECT_EQ(texts(b2), (V{"", " \\\n"}));
    EXPECT_EQ(texts(a2), (V{"z"}));
}

TEST(TagParagraph, LabelAndTracking) {
    EXPECT_EQ(tag_paragraph(7, "text", std::nullopt), "#metadata(none) <tlw-par-7>text");
    EXPECT_EQ(tag_paragraph(7, "text", 0.0), "#metadata(none) <tlw-par-7>text");
    EXPECT_EQ(tag_paragraph(7, "text", -0.002), "#text(tracking: -0.0020em)[#metadata(none) <tlw-par-7>text]");
    EXPECT_EQ(tag_paragraph(0, "", -0.02), "#text(tracking: -0.0200em)[#metadata(none) <tlw-par-0>]");
}

TEST(NumberWriter, ShortestRoundTripWithoutExponent) {
    struct Case {
        double value;
        std::string text;
    };
    const Case cases[] = {
        {11, "11"},
        {0.125, "0.125"},
        {1.1 * 11, "12.100000000000001"},
        {2.3 * 11, "25.299999999999997"},
        {1.4 * 11, "15.399999999999999"},
        {1e-7, "0.0000001"},
        {1e21, "1000000000000000000000"},
        {-2.5, "-2.5"},
        {-0.0, "0"},
        {1.5 / 2.3, "0.6521739130434783"},
    };
    for (const auto& c : cases) {
        const std::string text = fmt_num(c.value);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value == 0 ? 0.0 : c.value) << text;
    }
    EXPECT_EQ(fmt_rounded(100 * 1.15), "115");
    EXPECT_EQ(fmt_rounded(2.5), "3");
    EXPECT_EQ(fmt_rounded(-2.5), "-3");
    EXPECT_EQ(fmt_rounded(160), "160");
    EXPECT_EQ(fmt_fixed4(-0.002), "-0.0020");
    EXPECT_EQ(fmt_fixed4(0.015), "0.0150");
}

TEST(TypstValues, Grammars) {
    for (std::string ok : {"left", "center", "right", "top + center", "bottom+right", "horizon"}) {
        EXPECT_EQ(typst_alignment(ok), ok);
    }
    EXPECT_EQ(typst_alignment("left); #import"), "\"left); #import\"");
    EXPECT_EQ(typst_alignment(""), "\"\"");
    EXPECT_EQ(typst_alignment("Left"), "\"Left\"");
    EXPECT_EQ(typst_length("12pt\")"), "\"12pt\\\")\"");
    EXPECT_EQ(typst_length("12"), "\"12\"");
    EXPECT_TRUE(is_hex_colour("#8b0000"));
    EXPECT_FALSE(is_hex_colour("#8b00"));
    EXPECT_FALSE(is_hex_colour("red\")"));
}

}  // namespace
}  // namespace tlw::format
