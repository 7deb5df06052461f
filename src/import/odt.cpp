/*
 * Turns an ODT package into import blocks by forward passes over its XML. Style definitions are
 * first gathered into flat tables of flags, parent names and page breaks; parent chains are
 * followed only when a paragraph or span asks for its format, so a style may be defined before or
 * after its parent. The tables of both parts must be merged before the content pass, which
 * resolves formats while it reads. That pass keeps a stack of open paragraphs, each with its own
 * stack of span formats, and makes a block when a paragraph closes. An XML fault ends a pass early
 * but keeps what it has gathered.
 */
#include "import/odt.hpp"

#include <charconv>
#include <limits>

#include "text_utils/numbers.hpp"

namespace tlw::import {

namespace {

// The deepest a parent chain is followed: the style itself and six ancestors.
constexpr int max_style_depth = 7;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim_ascii(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// A font weight of "bold" or a whole number above 599 (an optional "+", digits, within 32 bits).
bool weight_is_bold(std::string_view weight) {
    if (weight == "bold") return true;
    std::string_view digits = weight.starts_with('+') ? weight.substr(1) : weight;
    // One plus is already gone, so a sign here is a second one or a minus: "++700" and "-700" are
    // both refused, as is a lone "+".
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return false;
    std::optional<std::int64_t> value = text_utils::parse_int64(digits, text_utils::Sign::PlusOnly);
    // 600 is bold and 599 is not. The value is parsed in 64 bits, so the 32-bit limit has to be
    // tested apart: 4294967295 still counts as bold, 4294967296 does not.
    return value && *value <= std::numeric_limits<std::uint32_t>::max() && *value > 599;
}

// A text position: "super …", "sub …", or a signed percentage of raising or lowering.
void apply_text_position(std::string_view position, OdtFmt& fmt) {
    position = trim_ascii(position);
    // Only the first word decides: "super 58%" gives "super" and "-33% 58%" gives "-33%". Without
    // white space the search returns npos, which the minimum turns into the whole length.
    std::string_view token = position.substr(0, std::min(position.size(), position.find_first_of(" \t\n\r")));
    if (token.size() > 4 && token.starts_with("super")) {
        fmt.superscript = true;
    } else if (token.size() >= 3 && token.starts_with("sub")) {
        fmt.subscript = true;
    } else if (token.ends_with('%')) {
        std::string_view number = trim_ascii(token.substr(0, token.size() - 1));
        // std::from_chars takes a leading minus but no plus, so "+33" would fail without this.
        if (number.starts_with('+')) number.remove_prefix(1);
        double value = 0;
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The number must fill the whole token: "33x%" leaves both flags as they were. A readable
        // 0% falls through and sets neither.
        if (ec != std::errc{} || end != number.data() + number.size()) return;
        if (value > 0) fmt.superscript = true;
        if (value < 0) fmt.subscript = true;
    }
}

// A heading's outline level: 1, 2 or 3 (levels past 3 read as 3; missing or unreadable as 1).
int outline_level(std::span<const xml::Attribute> attributes) {
    std::optional<std::string> raw = attr_value(attributes, "text:outline-level");
    if (!raw) return 1;
    std::optional<std::int64_t> value = text_utils::parse_int64(*raw);
    // A number outside 32 bits counts as unreadable, so 3000000000 gives level 1 and not 3.
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max())
        return 1;
    // Zero and negative levels read as 1, 2 stays 2, and 7 reads as 3.
    return *value < 2 ? 1 : *value >= 3 ? 3 : 2;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at each position and
// the loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// One open paragraph or heading; one may open inside another (a footnote's body, a text frame),
// and then the outer one goes on gathering after the inner one ends.
struct Paragraph {
    bool heading = false;
    int level = 1;
    std::string style_name;
    // Resolved once, when the paragraph opens; it applies to text outside any span and is the base
    // of the first span's entry.
    OdtFmt format;
    // One entry per open span: the paragraph's format OR-ed with that span's and every outer
    // span's, so that a text takes its flags from the innermost entry however deep spans nest.
    std::vector<OdtFmt> spans;
    // The runs and the plain text grow side by side: each piece is added to both.
    std::vector<ImportRun> runs;
    std::string text;
};

// Empties the paragraph's runs by moving them out, so it may be called once, just before the
// paragraph leaves the stack.
ImportBlock finish(Paragraph& p, const OdtStyles& styles) {
    ImportBlock block;
    block.runs = normalize_runs(std::move(p.runs));
    block.text = block_text_from_runs(block.runs, p.text);
    if (p.heading) {
        block.style = "Heading" + std::to_string(p.level);
        block.is_heading = true;
    } else {
        // The decoded name serves this test only: "Heading_20_1" is tested as "Heading 1", while
        // the block keeps the name as written, which is also the key of the style tables.
        block.is_heading = is_heading_style(replace_all(p.style_name, "_20_", " "));
        block.style = p.style_name;
    }
    block.page_break_before = styles.page_break_styles.contains(p.style_name);
    return block;
}

ImportRun run_of(std::string text, const OdtFmt& fmt) {
    // The flags are passed by position and must follow the member order of ImportRun.
    return ImportRun{std::move(text), fmt.bold, fmt.italic, fmt.underline, fmt.strike, fmt.superscript, fmt.subscript};
}

}  // namespace

// Flags are only ever switched on, so the order of combining does not matter, and a style cannot
// clear what an ancestor or an outer span has set.
OdtFmt& OdtFmt::operator|=(const OdtFmt& other) {
    bold = bold || other.bold;
    italic = italic || other.italic;
    underline = underline || other.underline;
    strike = strike || other.strike;
    superscript = superscript || other.superscript;
    subscript = subscript || other.subscript;
    return *this;
}

// An italic style whose parent is bold resolves to both. Depths 0 to 6 contribute; the call at
// depth 7 returns no flags.
OdtFmt OdtStyles::resolve(std::string_view name, int depth) const {
    OdtFmt fmt;
    if (name.empty() || depth >= max_style_depth) return fmt;
    if (auto own = formats.find(name); own != formats.end()) fmt = own->second;
    // The parent is looked up even if the style has no flags of its own. In a cycle the same flags
    // are OR-ed in again, which changes nothing, until the depth limit ends it.
    if (auto parent = parents.find(name); parent != parents.end()) fmt |= resolve(parent->second, depth + 1);
    return fmt;
}

void OdtStyles::merge(const OdtStyles& other) {
    // The entry is replaced as a whole; flags of the earlier style of that name are not mixed in.
    for (const auto& [name, fmt] : other.formats) formats[name] = fmt;
    for (const auto& [name, parent] : other.parents) parents[name] = parent;
    page_break_styles.insert(other.page_break_styles.begin(), other.page_break_styles.end());
}

OdtStyles parse_odt_styles(std::string_view xml_text) {
    OdtStyles styles;
    // The name, the page break and the flags are gathered between a style's start and end tags and
    // stored together at the end tag.
    std::optional<std::string> current;
    bool break_before = false;
    OdtFmt fmt;
    xml::Reader reader(xml_text);
    try {
        for (;;) {
            xml::Event e = reader.next();
            if (e.kind == xml::Kind::eof) break;
            if (e.kind == xml::Kind::start || e.kind == xml::Kind::empty) {
                std::string_view local = local_name(e.name);
                if (local == "style") {
                    if (std::optional<std::string> name = attr_value(e.attributes, "style:name")) {
                        // The parent is stored at the start tag, before the flags. If the document
                        // breaks off inside the style, the chain is already known.
                        if (auto parent = attr_value(e.attributes, "style:parent-style-name"))
                            styles.parents[*name] = *parent;
                        current = std::move(name);
                        break_before = false;
                        // Properties met outside a named style may have set flags; they must not
                        // leak into this one.
                        fmt = OdtFmt{};
                    }
                } else if (local == "paragraph-properties") {
                    // A missing attribute compares unequal to the text, so it needs no test of its
                    // own.
                    if (attr_value(e.attributes, "fo:break-before") == "page") break_before = true;
                } else if (local == "text-properties") {
                    if (auto weight = attr_value(e.attributes, "fo:font-weight"); weight && weight_is_bold(*weight))
                        fmt.bold = true;
                    if (auto style = attr_value(e.attributes, "fo:font-style"); style == "italic" || style == "oblique")
                        fmt.italic = true;
                    // Any line style other than "none" counts, for example "dotted" or "wavy".
                    if (auto line = attr_value(e.attributes, "style:text-underline-style"); line && *line != "none")
                        fmt.underline = true;
                    if (auto line = attr_value(e.attributes, "style:text-line-through-style"); line && *line != "none")
                        fmt.strike = true;
                    if (auto position = attr_value(e.attributes, "style:text-position"))
                        apply_text_position(*position, fmt);
                }
            } else if (e.kind == xml::Kind::end && local_name(e.name) == "style") {
                // A style without a name has no key to be stored under, so its properties are
                // dropped.
                if (current) {
                    styles.formats[*current] = fmt;
                    if (break_before) styles.page_break_styles.insert(*current);
                }
                current.reset();
                break_before = false;
                fmt = OdtFmt{};
            }
        }
    } catch (const xml::Error&) {
        // A damaged style part still gives the styles read before the fault.
    }
    return styles;
}

std::vector<ImportBlock> parse_odt_content(std::string_view xml_text, const OdtStyles& styles) {
    std::vector<ImportBlock> blocks;
    std::vector<Paragraph> open;
    ImportBudget budget;
    xml::Reader reader(xml_text);
    try {
        for (;;) {
            xml::Event e = reader.next();
            if (e.kind == xml::Kind::eof) break;
            // Fetched anew for each event, because opening or closing a paragraph can move or
            // destroy what it points to. No case uses it after changing the stack.
            Paragraph* p = open.empty() ? nullptr : &open.back();
            std::string_view local = local_name(e.name);
            switch (e.kind) {
                case xml::Kind::start:
                    if (local == "p" || local == "h") {
                        Paragraph fresh;
                        fresh.style_name = attr_value(e.attributes, "text:style-name").value_or("");
                        fresh.format = styles.resolve(fresh.style_name);
                        fresh.heading = local == "h";
                        if (fresh.heading) fresh.level = outline_level(e.attributes);
                        open.push_back(std::move(fresh));
                    } else if (local == "span" && p) {
                        // Starts from a copy of the innermost format: in a bold paragraph, an
                        // italic span holding an underlined one gives the entries bold and italic,
                        // then bold, italic and underline.
                        OdtFmt fmt = p->spans.empty() ? p->format : p->spans.back();
                        // A span without a style name resolves to no flags but still gets an
                        // entry, so that its end tag removes its own and not an outer span's.
                        fmt |= styles.resolve(attr_value(e.attributes, "text:style-name").value_or(""));
                        p->spans.push_back(fmt);
                    }
                    break;
                case xml::Kind::end:
                    if (!p) break;
                    if (local == "span") {
                        if (!p->spans.empty()) p->spans.pop_back();
                    } else if (local == "p" || local == "h") {
                        // Blocks follow the order of the end tags, so a paragraph nested in
                        // another comes out before it. The paragraph is popped only after its
                        // block is made.
                        blocks.push_back(finish(*p, styles));
                        budget.keep(blocks.back());
                        open.pop_back();
                    }
                    break;
                case xml::Kind::empty:
                    if (p && (local == "line-break" || local == "tab" || local == "s")) {
                        budget.run();
                        p->text += ' ';
                        // The space carries no flags, even inside a bold span.
                        p->runs.push_back(run_of(" ", OdtFmt{}));
                    }
                    break;
                case xml::Kind::text:
                    if (p) {
                        // A piece whose entities cannot be decoded is left out and the paragraph
                        // goes on.
                        if (std::optional<std::string> text = xml::unescape(e.text)) {
                            budget.run();
                            const OdtFmt& fmt = p->spans.empty() ? p->format : p->spans.back();
                            // The plain text takes its copy first, since the next line moves the
                            // string away.
                            p->text += *text;
                            p->runs.push_back(run_of(std::move(*text), fmt));
                        }
                    }
                    break;
                default: break;
            }
        }
    } catch (const xml::Error&) {
        // A damaged content document keeps the blocks finished before the fault.
    }
    return blocks;
}

std::vector<ImportBlock> read_odt(zip::Reader& archive) {
    EntryText content;
    try {
        // Read first, because without it there is nothing to import. The entry must outlive both
        // passes, which read views of it.
        content = read_zip_text(archive, "content.xml");
    } catch (const Error& e) {
        throw Error(std::string("odt missing content.xml: ") + e.what());
    }
    OdtStyles styles;
    try {
        // The entry read here lives only to the end of this statement; the parser copies names
        // into its own strings, so no view is left behind.
        styles = parse_odt_styles(read_zip_text(archive, "styles.xml").view());
    } catch (const Error&) {
        // A package without readable shared styles still has its automatic styles in the content.
    }
    // Merged in this order, the content's own styles win over shared ones of the same name.
    styles.merge(parse_odt_styles(content.view()));
    return parse_odt_content(content.view(), styles);
}

}  // namespace tlw::import
