// The XML pull reader: its events, its unescaping, and its verdict on well-formed and broken texts
// judged against xmllint --noout, with the line where it stops.
#include "xml/reader.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support/temp_dir.hpp"

namespace tlw::xml {
namespace {

using tlw::testing::TempDir;

// Every event of `text` as "kind name|text|a=v,..." lines; an error as "error at LINE".
std::vector<std::string> events(std::string_view text) {
    // Indexed by the numeric value of Kind, so the order must follow its enumerators; a kind added
    // in the middle would shift every later label.
    static const char* kinds[] = {"start", "end", "empty", "text", "cdata", "comment", "decl", "pi", "doctype", "eof"};
    std::vector<std::string> out;
    try {
        Reader reader(text);
        for (;;) {
            Event e = reader.next();
            std::string line = std::string(kinds[static_cast<int>(e.kind)]) + " " + std::string(e.name) + "|" +
                               std::string(e.text) + "|";
            // Every attribute is followed by a comma, the last one too, which is why the expected
            // lines end in one.
            for (const Attribute& a : e.attributes) line += std::string(a.name) + "=" + std::string(a.value) + ",";
            out.push_back(line);
            if (e.kind == Kind::eof) break;
        }
    } catch (const Error& e) {
        // Events read before the error stay in the list, so a caller sees how far the reader came.
        out.push_back("error at line " + std::to_string(line_at(text, e.position)));
    }
    return out;
}

// The byte order mark yields no event, while the line breaks around the doctype and after the root
// come as text. The "]>" inside the quoted entity value must not end the doctype, and references
// in text and attribute values stay unexpanded.
TEST(XmlReader, EventsComeRawAndUntrimmed) {
    std::string_view text =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE html [ <!ENTITY x \"]>\"> ]>\n"
        "<opf:package a='1' opf:b=\"&amp;&#x3C;\">  <br/>x &lt; y<![CDATA[<i>&nbsp;]]><!-- note -->"
        "<?page 3 ?></opf:package>\n";
    EXPECT_EQ(events(text), (std::vector<std::string>{
                                "decl xml|version=\"1.0\"|",
                                "text |\n|",
                                "doctype | html [ <!ENTITY x \"]>\"> ]|",
                                "text |\n|",
                                "start opf:package||a=1,opf:b=&amp;&#x3C;,",
                                "text |  |",
                                "empty br||",
                                "text |x &lt; y|",
                                "cdata |<i>&nbsp;|",
                                "comment | note |",
                                "pi page|3 |",
                                "end opf:package||",
                                "text |\n|",
                                "eof ||",
                            }));
}

TEST(XmlReader, UnescapeKnowsOnlyThePredefinedAndNumericReferences) {
    struct Case {
        std::string_view raw;
        // No value means the whole string is refused, not only the bad reference. Zero, the
        // surrogate D800 and 110000, one past the last code point, are refused although their
        // syntax is right.
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a &amp; b &lt;&gt;&quot;&apos;", "a & b <>\"'"},
        {"&#65;&#x42;&#x1F600;", "AB\xF0\x9F\x98\x80"},
        {"&nbsp;", std::nullopt},
        {"&amp", std::nullopt},
        {"&#0;", std::nullopt},
        {"&#xD800;", std::nullopt},
        {"&#x110000;", std::nullopt},
        {"&;", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(unescape(c.raw), c.expected) << c.raw;
}

// Standard error is merged into the output because the callers print it when a check fails. The
// status is the one pclose returns, zero only when the command ran and exited with zero.
std::string run(const std::string& command, int& status) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    status = pclose(pipe);
    return out;
}

// Texts and the line where the reader stops (0: well-formed); xmllint must give the same verdict.
struct Fixture {
    const char* name;
    std::string_view text;
    std::size_t stop_line;
};

const Fixture fixtures[] = {
    {"minimal", "<a/>", 0},
    {"declaration and doctype", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html><p>x</p></html>\n",
     0},
    {"internal subset", "<!DOCTYPE a [\n<!ELEMENT a (#PCDATA)>\n<!-- ] > -->\n]>\n<a>t</a>", 0},
    {"predefined and numeric references", "<a t=\"&quot;&#9;\">&lt;&#x263A;&gt;</a>", 0},
    {"cdata with markup", "<a><![CDATA[<b>&x; ]] >]]></a>", 0},
    {"comments and pis around root", "<!-- c --><?pi x?><a/><!-- d -->\n<?q?>\n", 0},
    {"whitespace around root", "\n\n  <a>\n</a>\n\n", 0},
    {"prefixed names", "<x:a xmlns:x=\"u\"><x:b x:c='1'/></x:a>", 0},
    {"gt in attribute and text", "<a b=\"x>y\">1 > 0</a>", 0},
    {"utf-8 text", "<a>na\xC3\xAFve \xE2\x80\x94 caf\xC3\xA9</a>", 0},
    {"mismatched end tag", "<a>\n<b>\n</a>\n</b>", 3},
    {"unclosed element", "<a>\n<b></b>\n", 3},
    {"end tag without start", "<a></a>\n</b>", 2},
    {"two roots", "<a/>\n<b/>", 2},
    {"text before root", "hello\n<a/>", 1},
    {"text after root", "<a/>\n\nhello", 3},
    {"empty document", "", 1},
    {"unterminated comment", "<a>\n<!-- open\n</a>", 3},
    {"double hyphen in comment", "<a>\n<!-- a -- b -->\n</a>", 2},
    {"unterminated cdata", "<a>\n<![CDATA[ x\n", 3},
    {"cdata end in text", "<a>\nx ]]> y</a>", 2},
    {"unquoted attribute", "<a>\n<b c=d/></a>", 2},
    {"attribute without value", "<a>\n<b c/></a>", 2},
    {"lt in attribute", "<a>\n<b c=\"<\"/></a>", 2},
    {"duplicate attribute", "<a>\n<b c=\"1\" c=\"2\"/></a>", 2},
    {"many attributes", "<a c1=\"\" c2=\"\" c3=\"\" c4=\"\" c5=\"\" c6=\"\" c7=\"\" c8=\"\" c9=\"\" c10=\"\"/>", 0},
    {"duplicate among many attributes",
     "<a>\n<b c1=\"\" c2=\"\" c3=\"\" c4=\"\" c5=\"\" c6=\"\" c7=\"\" c8=\"\" c9=\"\" c2=\"\"/></a>", 2},
    {"no space between attributes", "<a>\n<b c=\"1\"d=\"2\"/></a>", 2},
    {"bare ampersand", "<a>\nx & y</a>", 2},
    {"reference without semicolon", "<a>\n&amp x</a>", 2},
    {"bad character reference", "<a>\n&#xFFFE;</a>", 2},
    {"declaration not first", "\n<?xml version=\"1.0\"?><a/>", 2},
    {"reserved pi target", "<a>\n<?XML x?></a>", 2},
    {"invalid utf-8", "<a>\n\xC3\x28</a>", 2},
    {"control character", "<a>\n\x01</a>", 2},
    {"bad tag name", "<a>\n< b/></a>", 2},
    {"unknown declaration", "<a>\n<!ELEMENT b ANY></a>", 2},
    {"doctype after root", "<a/>\n<!DOCTYPE a>", 2},
};

TEST(XmlReader, VerdictsAgreeWithXmllint) {
    TempDir dir;
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        std::string path = dir.file("doc.xml");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before xmllint opens it. Binary mode keeps the bytes the same as those the reader gets,
        // and each fixture overwrites the last.
        std::ofstream(path, std::ios::binary).write(f.text.data(), static_cast<std::streamsize>(f.text.size()));
        int status = 0;
        std::string said = run("xmllint --noout --nonet " + path, status);
        bool xmllint_ok = status == 0;
        // Zero can stand for "no error" because line_at counts from one.
        std::size_t our_line = 0;
        try {
            Reader reader(f.text);
            // The events are thrown away; reading to eof matters because errors such as an
            // unclosed element only show at the end.
            while (reader.next().kind != Kind::eof) {
            }
        } catch (const Error& e) {
            our_line = line_at(f.text, e.position);
        }
        // The first check compares only the verdict with xmllint; the line is checked against the
        // fixture's own number.
        EXPECT_EQ(our_line == 0, xmllint_ok) << said;
        EXPECT_EQ(our_line, f.stop_line) << said;
    }
}

// A crafted tag with a hundred thousand attributes is read in one pass, and a repeated name is still
// found wherever it stands.
TEST(XmlReader, TagsWithVeryManyAttributes) {
    // Comparing each name with all earlier ones would take about 20 billion comparisons here, so a
    // quadratic duplicate check would show as a very slow test.
    constexpr int count = 200'000;
    std::string tag = "<a";
    for (int i = 0; i < count; ++i) tag += " n" + std::to_string(i) + "=\"v\"";
    const std::string whole = tag + "/>";
    Reader reader(whole);
    Event e = reader.next();
    ASSERT_EQ(e.attributes.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(e.attributes.back().name, "n199999");

    // The repeated name always comes last, after all 200,000 others; its first use is at the
    // start, near the start or next to the end of the tag.
    for (const char* repeated : {"n0", "n7", "n8", "n199998"}) {
        std::string text = tag + " " + repeated + "=\"w\"/>";
        try {
            Reader broken(text);
            broken.next();
            // Reached only if next() did not throw. It records the failure without leaving the
            // loop, so the remaining names are still tried.
            ADD_FAILURE() << repeated << " given twice was not refused";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), std::string("attribute ") + repeated + " given twice");
            // The added text starts with a space at offset tag.size(), so the error must point at
            // the first byte of the repeated name, one further on.
            EXPECT_EQ(error.position, tag.size() + 1);
        }
    }
}

TEST(XmlReader, NothingOutsideTheTextIsLoaded) {
    // An external entity and an external DTD are never fetched or expanded: the reference stays as
    // written and unescape refuses it.
    std::string_view text =
        "<!DOCTYPE a SYSTEM \"/etc/passwd\" [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<a>&x;</a>";
    auto got = events(text);
    // Six events: the doctype, the line break, the start tag, the text, the end tag and eof. The
    // reference is therefore at index 3.
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[3], "text |&x;|");
    EXPECT_EQ(unescape("&x;"), std::nullopt);
}

TEST(XmlReader, LinesCountFromOne) {
    EXPECT_EQ(line_at("a\nb\nc", 0), 1u);
    EXPECT_EQ(line_at("a\nb\nc", 2), 2u);
    // An offset past the end counts as the end of the text, so 99 gives the last line.
    EXPECT_EQ(line_at("a\nb\nc", 99), 3u);
}

}  // namespace
}  // namespace tlw::xml
