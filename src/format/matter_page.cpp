/*
 * Turns one matter page into Typst markup, choosing by page role between a contents list, a
 * full-page image and rich text. Rich text goes block by block through convert_node, which hands
 * the inline content of paragraphs and headings to collect_pm_inline and recurses into blocks it
 * has no markup for. Images are looked up in the table the caller passes in, so
 * add_matter_page_image_ids has to run first and its ids have to be loaded into that table. The
 * two walks share one depth limit and must stay in step, or an image could be reached by the
 * conversion without having been read.
 */
#include "format/matter_page.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "format/settings_map.hpp"
#include "format/typst_escape.hpp"
#include "format/typst_values.hpp"
#include "text_utils/unicode.hpp"

namespace tlw::format {

namespace {

// Gives null both for a missing key and for a value that is not an object, so callers can chain
// lookups without testing the type first. The pointer leads into `object` and lasts only as long
// as it does.
const json* member(const json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A value of another type, such as a number, reads like a missing one: both give the empty text.
std::string member_text(const json& object, std::string_view key) {
    const json* v = member(object, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// The content as a JSON object when, after leading white space, it begins with "{" and parses as
// one; otherwise a null value.
json parse_object(std::string_view content) {
    const std::string_view trimmed = text_utils::trim_white(content);
    if (trimmed.empty() || trimmed.front() != '{') return nullptr;
    // The last argument turns exceptions off, so malformed JSON comes back as a discarded value,
    // which the next line turns into null.
    json value = json::parse(trimmed.begin(), trimmed.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) return nullptr;
    return value;
}

// Each fallback is the default already standing in `s`, so a page with no readable settings gives
// the plain defaults of TocSettings.
TocSettings read_toc_settings(const json& object) {
    TocSettings s;
    if (!object.is_object()) return s;
    s.toc_title = text_or(object, "toc_title", s.toc_title);
    s.leader_style = text_or(object, "leader_style", s.leader_style);
    s.title_font = text_or(object, "title_font", s.title_font);
    // Held to a space the engine can lay out, however the page was stored.
    s.item_spacing_em = clamp_setting(number_or(object, "item_spacing_em", s.item_spacing_em), 0, 10, 0.5);
    s.vertical_align = text_or(object, "vertical_align", s.vertical_align);
    return s;
}

std::string toc_page(const MatterPageInput& page, std::string_view font_family, double font_size) {
    const TocSettings s = read_toc_settings(parse_object(page.content));
    const std::string font = escape_typst_in_string(font_family);
    const std::string title_font = s.title_font.empty() ? font : escape_typst_in_string(s.title_font);
    std::string out;
    // This flexible space and its twin at the end share the free height equally, which centres
    // what stands between them; one without the other would push the contents to an edge.
    if (s.vertical_align == "center") out += "#v(1fr)\n";
    out += "#align(center)[#text(font: \"" + title_font + "\", size: 1.4em, weight: \"bold\")[" +
           escape_typst(s.toc_title) + "]]\n#v(1em)\n";
    // Written after the title, so the title's 1.4em scales the size in force around the page and
    // not `font_size`.
    out += "#set text(font: \"" + font + "\", size: " + fmt_num(font_size) + "pt)\n";
    out += "#show outline.entry: it => { v(" + fmt_num(s.item_spacing_em) + "em); it }\n";
    // Only "none" and "dashes" write a rule; any other value, "dots" included, leaves the engine's
    // own fill in place.
    if (s.leader_style == "none") {
        out += "#set outline.entry(fill: none)\n";
    } else if (s.leader_style == "dashes") {
        out += "#set outline.entry(fill: repeat[\u2013])\n";
    }
    // The title is already set above, so the outline brings none. Depth 1 lists top-level headings
    // only, and headings converted from rich text are never listed, since they are written with
    // `outlined: false`.
    out += "#outline(title: none, depth: 1)\n";
    if (s.vertical_align == "center") out += "#v(1fr)\n";
    return out;
}

// Takes whole numbers only: 2.0 is stored as a floating-point value and gives none, as does a
// number in quotes.
std::optional<std::int64_t> integer_member(const json& object, std::string_view key) {
    const json* v = member(object, key);
    if (!v || !v->is_number_integer()) return std::nullopt;
    // An unsigned value past the signed range, such as 9223372036854775808, would turn negative in
    // the conversion below and name a different id.
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    return v->get<std::int64_t>();
}

// Gives an empty result when the content is not a JSON object, names no whole-number id, or the
// image cannot be taken in.
std::string map_page(const MatterPageInput& page, ImageFiles& images, const ImageTable& stored) {
    const json s = parse_object(page.content);
    if (s.is_null()) return {};
    const auto id = integer_member(s, "image_id");
    if (!id) return {};
    const auto image = ingest_image("tlw-image://" + std::to_string(*id), images, stored);
    if (!image) return {};
    // One side fills its container and the other follows the image's proportions; any sizing other
    // than "fit-height" counts as fit-width.
    const bool fit_height = text_or(s, "sizing", "fit-width") == "fit-height";
    const std::string img = "#image(\"" + image->path + "\", width: " + (fit_height ? "auto" : "100%") +
                            ", height: " + (fit_height ? "100%" : "auto") + ")";
    if (!flag_or(s, "spread", false)) {
        return "#page(margin: 0pt)[\n  #box(clip: true, width: 100%, height: 100%)[#align(center + horizon)[" + img +
               "]]\n]\n";
    }
    // At most an inch, so that the box stays wider than the page whatever was stored.
    const std::string g = fmt_num(clamp_setting(number_or(s, "gutter_overlap_in", 0), 0, 1, 0));
    // A box nearly two pages wide is drawn on both pages, each clipping its own part. On a 6in
    // wide page with an overlap of 0.5, the box is 11.5in wide: the first page shows 0 to 6in, and
    // the second, shifted by -5.5in, shows 5.5 to 11.5in. The half inch at the fold therefore
    // appears on both.
    const std::string box = "#box(width: 200% - " + g + "in, height: 100%)[#align(center + horizon)[" + img + "]]";
    return "#page(margin: 0pt)[\n  #box(clip: true, width: 100%, height: 100%)[#align(left + horizon)[" + box +
           "]]\n]\n#page(margin: 0pt)[\n  #box(clip: true, width: 100%, height: 100%)[#align(left + horizon)[#move(dx: "
           "-100% + " +
           g + "in)[" + box + "]]]\n]\n";
}

// How many characters of a block's text nodes stand in long words.
std::size_t long_word_chars_inline(const json& content) {
    std::size_t total = 0;
    if (!content.is_array()) return total;
    for (const json& child : content) {
        // Looks at direct children only, and hands each text node over on its own, so a word split
        // between two nodes by a mark is measured as two pieces.
        const json* text = member(child, "text");
        if (text && text->is_string()) total += long_word_chars(text->get_ref<const std::string&>());
    }
    return total;
}

// Appends one block and whatever it holds to `out`. Depth 1000 is still converted and 1001
// dropped, which bounds the recursion on deeply nested input.
void convert_node(const json& node, std::string& out, ImageFiles& images, const ImageTable& stored, int depth) {
    if (depth > kMaxPmDepth || !node.is_object()) return;
    const std::string type = member_text(node, "type");
    const json* attrs = member(node, "attrs");
    // A lasting null for the references below to bind to, so that a node without attributes or
    // content needs no separate branch: every lookup in it finds nothing.
    static const json kNone = nullptr;
    const json& a = attrs ? *attrs : kNone;
    const json* content = member(node, "content");
    const json& children = content ? *content : kNone;

    if (type == "paragraph") {
        const std::string inline_markup = collect_pm_inline(children);
        // An empty paragraph keeps its height as blank space. That space counts as body text in
        // rich_text_page, so a document of empty paragraphs still yields a page.
        if (text_utils::trim_white(std::string_view(inline_markup)).empty()) {
            out += "#v(1em)\n\n";
            return;
        }
        const std::string align = member_text(a, "textAlign");
        // Past the threshold the paragraph asks for Typst's simple first-fit line breaking in
        // place of the default choice. Each alignment branch has to carry the flag into its own
        // wrapper.
        const bool first_fit = long_word_chars_inline(children) > kFirstFitLongWordChars;
        // The alignment is copied into the markup unescaped, which works because only these two
        // exact words get here.
        if (align == "right" || align == "center") {
            out += "#align(" + align + ")[";
            out += first_fit ? "#par(linebreaks: \"simple\")[" + inline_markup + "]" : inline_markup;
            out += "]\n\n";
        } else if (align == "justify") {
            // Justification is set on the paragraph itself because rich_text_page switches it off
            // for the whole page.
            out += std::string("#par(justify: true") + (first_fit ? ", linebreaks: \"simple\"" : "") + ")[" +
                   inline_markup + "]\n\n";
        } else if (first_fit) {
            out += "#par(linebreaks: \"simple\")[" + inline_markup + "]\n\n";
        } else {
            out += inline_markup + "\n\n";
        }
    } else if (type == "heading") {
        // A missing or fractional level gives 2; whole numbers are held to 1 to 6, so 0 becomes 1
        // and 9 becomes 6.
        std::int64_t level = 2;
        if (auto l = integer_member(a, "level")) level = std::clamp<std::int64_t>(*l, 1, 6);
        // A level beyond the signed range still clamps to the deepest level.
        if (const json* l = member(a, "level"); l && l->is_number_unsigned() && !integer_member(a, "level")) level = 6;
        const std::string h =
            "#heading(level: " + std::to_string(level) + ", outlined: false)[" + collect_pm_inline(children) + "]\n\n";
        const std::string align = member_text(a, "textAlign");
        if (align == "right" || align == "center") {
            out += "#align(" + align + ")[" + h + "]\n";
        } else {
            out += h;
        }
    } else if (type == "hardBreak") {
        out += " \\\n";
    } else if (type == "horizontalRule") {
        out += "#line(length: 100%)\n\n";
    } else if (type == "image") {
        // The key here is `imageId`, while an image page uses `image_id`. A node without a usable
        // id or image leaves no trace in the markup.
        const auto id = integer_member(a, "imageId");
        if (!id) return;
        const auto image = ingest_image("tlw-image://" + std::to_string(*id), images, stored);
        if (!image) return;
        std::string width_part;
        const std::string width = member_text(a, "width");
        // A width the engine cannot take leaves the image at its own width.
        if (const std::string w = normalize_width(width); is_typst_length(w)) width_part = ", width: " + w;
        out += "#align(center)[#image(\"" + image->path + "\"" + width_part + ")]\n\n";
    } else if (children.is_array()) {
        // Lists, quotes and unknown types get no markup of their own; only the blocks inside them
        // are set, one level deeper.
        for (const json& child : children) convert_node(child, out, images, stored, depth + 1);
    }
}

std::string rich_text_page(const MatterPageInput& page, ImageFiles& images, std::string_view font_family,
                           const ImageTable& stored, double font_size) {
    std::string body;
    const std::string_view content = page.content;
    if (!text_utils::trim_white(content).empty()) {
        // Content that does not parse as an object is set as plain text, so broken JSON appears on
        // the page as its own characters.
        const json doc = parse_object(content);
        if (doc.is_object()) {
            const json* blocks = member(doc, "content");
            if (blocks && blocks->is_array()) {
                for (const json& node : *blocks) convert_node(node, body, images, stored, 0);
            }
        } else {
            std::size_t start = 0;
            // Splits at blank lines. For "A\n\nB" the pieces start at 0 and 3; the last one ends
            // at the size, 4, so `start` becomes 6 and the loop stops. Longer runs of newlines
            // give empty pieces, which are skipped, while a single newline stays inside its piece.
            while (start <= content.size()) {
                std::size_t end = content.find("\n\n", start);
                if (end == std::string_view::npos) end = content.size();
                const std::string_view piece = text_utils::trim_white(content.substr(start, end - start));
                if (!piece.empty()) {
                    append_escaped_typst(body, piece);
                    body += "\n\n";
                }
                start = end + 2;
            }
        }
    }
    // Tested before the wrapper is written, since the block and its rules alone would make an
    // empty page look filled.
    if (text_utils::trim_white(std::string_view(body)).empty()) return {};
    // The full-height block gives the flexible spaces below a height to divide, and its brackets
    // keep the text and paragraph rules from reaching what follows the page.
    std::string out = "#block(width: 100%, height: 100%)[\n";
    out += "#set text(font: \"" + escape_typst_in_string(font_family) + "\", size: " + fmt_num(font_size) +
           "pt, hyphenate: false)\n";
    out += "#set par(first-line-indent: 0em, justify: false)\n";
    if (page.vertical_align == "center") {
        out += "#v(1fr)\n" + body + "#v(1fr)\n";
    } else if (page.vertical_align == "bottom") {
        out += "#v(1fr)\n" + body;
    } else {
        out += body;
    }
    out += "]\n";
    return out;
}

}  // namespace

std::string build_front_matter_page(const MatterPageInput& page, ImageFiles& images, std::string_view font_family,
                                    const ImageTable& stored, double font_size) {
    if (page.page_role == "toc") return toc_page(page, font_family, font_size);
    if (page.page_role == "map") return map_page(page, images, stored);
    return rich_text_page(page, images, font_family, stored, font_size);
}

void add_matter_page_image_ids(const MatterPageInput& page, std::set<std::int64_t>& ids) {
    if (page.page_role == "toc") return;
    const json content = parse_object(page.content);
    if (page.page_role == "map") {
        // Null content, from unreadable JSON, simply yields no id here.
        if (auto id = integer_member(content, "image_id")) ids.insert(*id);
        return;
    }
    // Every image node the conversion can reach: nested as deep as it walks, whatever holds it.
    std::vector<std::pair<const json*, int>> pending;
    if (const json* blocks = member(content, "content"); blocks && blocks->is_array()) {
        for (const json& node : *blocks) pending.emplace_back(&node, 0);
    }
    // An explicit stack replaces recursion; the order of visits does not matter because the ids go
    // into a set. The stacked pointers lead into `content`, which must stay unchanged meanwhile.
    while (!pending.empty()) {
        // Copied out before the pop, because later additions may move the stack's storage.
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > kMaxPmDepth || !node->is_object()) continue;
        if (member_text(*node, "type") == "image") {
            if (const json* attrs = member(*node, "attrs")) {
                if (auto id = integer_member(*attrs, "imageId")) ids.insert(*id);
            }
        }
        // Also descends into paragraphs and headings, whose images the conversion does not set, so
        // the ids may include more than the page shows.
        if (const json* children = member(*node, "content"); children && children->is_array()) {
            for (const json& child : *children) pending.emplace_back(&child, depth + 1);
        }
    }
}

void convert_pm_node(const json& node, std::string& out, ImageFiles& images, const ImageTable& stored) {
    convert_node(node, out, images, stored, 0);
}

std::string collect_pm_inline(const json& content) {
    std::string out;
    if (!content.is_array()) return out;
    // Text right after a call's closing bracket must not continue the call ("#strong[a](b)").
    bool after_call = false;
    for (const json& child : content) {
        const std::string type = member_text(child, "type");
        if (type == "hardBreak") {
            out += " \\\n";
            after_call = false;
            continue;
        }
        const json* text = member(child, "text");
        // Other inline nodes write nothing, so `after_call` stays as the previous run left it.
        if (type != "text" || !text || !text->is_string()) continue;
        std::string run;
        std::string font_size;
        std::string font_family;
        // Each kind of mark wraps the text once, however often it is listed: a crafted page may
        // repeat one mark any number of times, and nesting them would grow the markup past what
        // the engine can take (and turn a doubled emphasis upright again). The first listed is
        // innermost.
        std::vector<std::string_view> wrappers;
        const json* marks = member(child, "marks");
        if (marks && marks->is_array()) {
            for (const json& mark : *marks) {
                const std::string m = member_text(mark, "type");
                std::string_view fn;
                if (m == "bold" || m == "strong") {
                    fn = "#strong[";
                } else if (m == "italic" || m == "em") {
                    fn = "#emph[";
                } else if (m == "underline") {
                    fn = "#underline[";
                } else if (m == "strike" || m == "s") {
                    fn = "#strike[";
                } else if (m == "superscript") {
                    fn = "#super[";
                } else if (m == "subscript") {
                    fn = "#sub[";
                } else if (m == "textStyle") {
                    const json* a = member(mark, "attrs");
                    if (a) {
                        // With several textStyle marks the last non-empty value wins, size and
                        // family each on its own.
                        if (auto size = member_text(*a, "fontSize"); !size.empty()) font_size = size;
                        if (auto family = member_text(*a, "fontFamily"); !family.empty()) font_family = family;
                    }
                }
                if (!fn.empty() && std::find(wrappers.begin(), wrappers.end(), fn) == wrappers.end()) {
                    wrappers.push_back(fn);
                }
            }
        }
        bool wrapped = !wrappers.empty();
        const std::string& plain = text->get_ref<const std::string&>();
        // A size the engine cannot take is left out of this run alone.
        const std::optional<std::string> size = typst_text_size(font_size);
        if (!wrapped && !size && font_family.empty()) {
            // Escaped where it lands, so that it cannot complete a shorthand begun before it.
            if (after_call) {
                append_escaped_after_call(out, plain);
            } else {
                append_escaped_typst(out, plain);
            }
            after_call = false;
            continue;
        }
        // Opened in reverse so that the first listed ends up innermost: bold then italic gives
        // "#emph[#strong[x]]". Every wrapper opens exactly one bracket, so the closing ones are
        // counted from the list.
        for (auto it = wrappers.rbegin(); it != wrappers.rend(); ++it) run += *it;
        append_escaped_typst(run, plain);
        run.append(wrappers.size(), ']');
        if (size || !font_family.empty()) {
            std::string entries;
            const std::string name = extract_font_name(font_family);
            if (!name.empty()) entries = "font: \"" + escape_typst_in_string(name) + "\"";
            if (size) {
                if (!entries.empty()) entries += ", ";
                entries += "size: " + *size;
            }
            // Font and size go outside the marks. When neither yields an entry the call is still
            // written, with an empty argument list.
            run = "#text(" + entries + ")[" + run + "]";
            wrapped = true;
        }
        out += run;
        after_call = wrapped;
    }
    return out;
}

std::string normalize_width(std::string_view width) {
    if (width.ends_with('%')) return std::string(width);
    if (!width.ends_with("px")) return std::string(width);
    std::string_view number = width;
    while (number.ends_with("px")) number.remove_suffix(2);
    double value = 0;
    const char* first = number.data();
    const char* last = number.data() + number.size();
    auto [end, ec] = std::from_chars(first, last, value);
    // The whole text must be a number: "24 px" leaves a space unread and gives "auto". The finite
    // test is needed because from_chars also accepts "inf" and "nan".
    if (number.empty() || ec != std::errc() || end != last || !std::isfinite(value)) return "auto";
    // A CSS pixel is 1/96 inch and a point 1/72, hence 0.75: "240px" becomes "180pt".
    return fmt_num(value * 0.75) + "pt";
}

}  // namespace tlw::format
