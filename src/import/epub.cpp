/*
 * Turns an e-book archive into one flat list of text blocks. The container names the package
 * document, the package gives the reading order and the book's title, and each listed content
 * document then runs through one forward pass over XML events. That pass gathers text as runs
 * under counters of open inline elements and cuts a block wherever a block element opens or
 * closes. A head title is held back until the first heading is known, then dropped or put in
 * front. One budget covers the whole import, and passing it ends the import.
 */
#include "import/epub.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_set>

#include "import/epub_titles.hpp"
#include "import/html_entities.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::import {

namespace {

constexpr std::string_view opf_not_found = "could not locate OPF in container.xml";

// Accepts the bare name or any prefix before it: "opf:item" matches "item" because a colon stands
// just before the ending, while "myitem" does not.
bool names(std::string_view name, std::string_view wanted) {
    return name == wanted ||
           (name.size() > wanted.size() && name.ends_with(wanted) && name[name.size() - wanted.size() - 1] == ':');
}

bool is_block_element(std::string_view local) {
    static constexpr std::array<std::string_view, 10> block_names{"p",  "h1", "h2", "h3",  "h4",
                                                                  "h5", "h6", "li", "div", "blockquote"};
    return std::find(block_names.begin(), block_names.end(), local) != block_names.end();
}

enum Flag { bold, italic, underline, strike, superscript, subscript, flag_count };

std::optional<Flag> inline_flag(std::string_view local) {
    if (local == "b" || local == "strong") return bold;
    if (local == "i" || local == "em") return italic;
    if (local == "u") return underline;
    if (local == "s" || local == "strike" || local == "del") return strike;
    if (local == "sup") return superscript;
    if (local == "sub") return subscript;
    return std::nullopt;
}

// The working state of one content document.
struct XhtmlPass {
    XhtmlPass(std::vector<ImportBlock>& out, ImportBudget& counted) : blocks(out), budget(counted) {}

    std::vector<ImportBlock>& blocks;
    ImportBudget& budget;
    std::vector<std::string> open_tags;  // open block elements, innermost last
    std::string buffer;
    std::vector<ImportRun> runs;
    // Open elements per flag, not booleans: with a `strong` inside a `b`, bold goes 1, 2, 1 and
    // the text after the inner one stays bold. Block ends do not reset them.
    std::array<int, flag_count> counters{};
    bool skip = false;
    bool in_title = false;
    std::string title;          // the head's <title>, kept apart until the body is known
    std::string first_heading;  // the text of the first h1 to h6

    bool is_heading_tag(std::string_view t) const { return t.size() == 2 && t[0] == 'h' && t[1] >= '1' && t[1] <= '6'; }

    // Text outside every block element counts as a paragraph. The view points into `open_tags`, so
    // it holds only until that stack changes.
    std::string_view tag() const { return open_tags.empty() ? std::string_view("p") : open_tags.back(); }

    // Ends the current block; it must run before `open_tags` changes, since the style comes from
    // the innermost open element. In a `li` holding "one" and then a `p` with "two", the opening
    // `p` pushes "one" under `li`, its end pushes "two" under `p`, and the end of `li` finds
    // nothing left to push.
    void push_block() {
        std::vector<ImportRun> normalised = normalize_runs(std::move(runs));
        std::string text = block_text_from_runs(normalised, buffer);
        runs.clear();
        buffer.clear();
        if (text.empty()) return;
        std::string_view t = tag();
        // Taken before `text` is moved away. An h4 to h6 counts here for the title comparison,
        // though below it is styled "Normal" and not marked as a heading.
        if (first_heading.empty() && is_heading_tag(t)) first_heading = text;
        ImportBlock block;
        block.text = std::move(text);
        block.runs = std::move(normalised);
        if (t == "h1" || t == "h2" || t == "h3") {
            block.style = "Heading" + std::string(t.substr(1));
            block.is_heading = true;
        } else {
            block.style = t == "blockquote" ? "Quote" : "Normal";
        }
        blocks.push_back(std::move(block));
        budget.keep(blocks.back());
    }

    // Appends text to the buffer and as a run, formatted by the open inline elements or plain.
    void add_run(std::string text, bool formatted = true) {
        auto on = [&](Flag flag) { return formatted && counters[flag] > 0; };
        budget.run();
        ImportRun run;
        run.bold = on(bold);
        run.italic = on(italic);
        run.underline = on(underline);
        run.strike = on(strike);
        run.superscript = on(superscript);
        run.subscript = on(subscript);
        buffer += text;
        run.text = std::move(text);
        runs.push_back(std::move(run));
    }
};

}  // namespace

std::string resolve_xhtml_text(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    std::size_t from = 0;
    for (std::size_t amp = raw.find('&'); amp != std::string_view::npos; amp = raw.find('&', from)) {
        out.append(raw.substr(from, amp - from));
        std::size_t semi = raw.find(';', amp + 1);
        if (semi == std::string_view::npos) {
            from = amp;
            break;
        }
        std::string_view reference = raw.substr(amp, semi + 1 - amp);
        std::string_view name = reference.substr(1, reference.size() - 2);
        // The XML names and numeric references go first, then the XHTML table; for "&mdash;"
        // `name` is "mdash".
        if (std::optional<std::string> known = xml::unescape(reference))
            out += *known;
        else if (std::optional<char32_t> c = html_entity(name))
            text_utils::append_utf8(*c, out);
        else
            out += reference;
        // Continues behind the semicolon, so expanded text is not scanned again: "&amp;lt;" gives
        // "&lt;" and goes no further.
        from = semi + 1;
    }
    out.append(raw.substr(from));
    return out;
}

// A plain text search, not an XML parse: the first "full-path=" wins, and the character right
// after it must also close the value. With full-path="OEBPS/content.opf" the result is
// OEBPS/content.opf.
std::string opf_path_from_container(std::string_view container) {
    constexpr std::string_view key = "full-path=";
    std::size_t at = container.find(key);
    if (at == std::string_view::npos || at + key.size() >= container.size()) throw Error(std::string(opf_not_found));
    char quote = container[at + key.size()];
    if (static_cast<unsigned char>(quote) >= 0x80) throw Error(std::string(opf_not_found));
    std::size_t start = at + key.size() + 1;
    std::size_t close = container.find(quote, start);
    if (close == std::string_view::npos) throw Error(std::string(opf_not_found));
    return std::string(container.substr(start, close - start));
}

std::vector<std::string> parse_opf_spine(std::string_view opf) {
    // Ids and references are gathered apart and joined after the pass, so the spine may stand
    // before the manifest. When an id occurs twice, the later href replaces the earlier.
    std::map<std::string, std::string, std::less<>> manifest;
    std::vector<std::string> spine;
    bool in_spine = false;
    xml::Reader reader(opf);
    try {
        for (;;) {
            xml::Event e = reader.next();
            if (e.kind == xml::Kind::eof) break;
            if (e.kind == xml::Kind::start || e.kind == xml::Kind::empty) {
                if (names(e.name, "item")) {
                    auto id = attr_value(e.attributes, "id");
                    auto href = attr_value(e.attributes, "href");
                    if (id && href && !id->empty() && !href->empty()) manifest[*id] = *href;
                } else if (names(e.name, "spine")) {
                    in_spine = true;
                } else if (names(e.name, "itemref") && in_spine) {
                    if (auto idref = attr_value(e.attributes, "idref")) spine.push_back(*idref);
                }
            } else if (e.kind == xml::Kind::end && names(e.name, "spine")) {
                in_spine = false;
            }
        }
    } catch (const xml::Error& e) {
        throw Error(std::string("opf parse: ") + e.what());
    }
    // References to unknown ids are dropped: with a for one.xhtml and b for two.xhtml, the spine
    // b, x, a gives two.xhtml, one.xhtml.
    std::vector<std::string> order;
    for (const auto& idref : spine)
        if (auto it = manifest.find(idref); it != manifest.end()) order.push_back(it->second);
    return order;
}

void parse_xhtml_into_blocks(std::string_view xhtml, std::vector<ImportBlock>& blocks, ImportBudget& budget,
                             const TitleContext& context) {
    const std::size_t first = blocks.size();
    XhtmlPass pass(blocks, budget);
    xml::Reader reader(xhtml);
    try {
        for (;;) {
            xml::Event e = reader.next();
            if (e.kind == xml::Kind::eof) break;
            std::string_view local = local_name(e.name);
            switch (e.kind) {
                case xml::Kind::start:
                    if (is_block_element(local)) {
                        // Text a container holds before a nested block is a block of its own.
                        pass.push_block();
                        pass.open_tags.emplace_back(local);
                    } else if (local == "style" || local == "script") {
                        // Holds until the end tag. A self-closed `script` arrives as an empty
                        // event and so does not set it.
                        pass.skip = true;
                    } else if (local == "title" && pass.open_tags.empty()) {
                        // A title inside an open block is body text, so only one outside all
                        // blocks is held apart.
                        pass.in_title = true;
                    } else if (auto flag = inline_flag(local)) {
                        ++pass.counters[*flag];
                    }
                    break;
                case xml::Kind::end:
                    if (is_block_element(local)) {
                        pass.push_block();
                        if (!pass.open_tags.empty()) pass.open_tags.pop_back();
                    } else if (local == "style" || local == "script") {
                        pass.skip = false;
                    } else if (local == "title" && pass.in_title) {
                        pass.in_title = false;
                    } else if (auto flag = inline_flag(local)) {
                        --pass.counters[*flag];
                    }
                    break;
                case xml::Kind::empty:
                    if (local == "br") {
                        pass.add_run(" ", false);  // a line break is one plain space
                    }
                    break;
                case xml::Kind::text:
                    if (pass.in_title)
                        pass.title += resolve_xhtml_text(e.text);
                    else if (!pass.skip)
                        pass.add_run(resolve_xhtml_text(e.text));
                    break;
                default: break;
            }
        }
    } catch (const xml::Error&) {
        // A damaged document ends here; what it held so far is kept.
    }
    // Catches text after the last block element, and text cut off by a fault; the stack is still
    // as it was then, so an unfinished h2 becomes "Heading2".
    pass.push_block();
    // The first heading is known only after the pass, so it is filled in on a copy; its view stays
    // valid because `pass` outlives the comparison.
    TitleContext known = context;
    known.first_heading = pass.first_heading;
    if (is_redundant_title(pass.title, known)) return;
    // A title that says something of its own opens the document, as a plain paragraph.
    std::vector<ImportRun> runs = normalize_runs({ImportRun{.text = pass.title}});
    ImportBlock block;
    block.text = block_text_from_runs(runs, pass.title);
    block.runs = std::move(runs);
    block.style = "Normal";
    if (block.text.empty()) return;
    budget.keep(block);
    // Inserting last moves this document's blocks one place on and makes the title the block that
    // `read_epub` gives its page break.
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(first), std::move(block));
}

std::vector<ImportBlock> read_epub(zip::Reader& archive) {
    ImportBudget budget;
    auto read_counted = [&](std::string_view name) {
        EntryText text = read_zip_text(archive, name);
        budget.read(text.bytes.size());
        return text;
    };
    // The entry's bytes last only to the end of this statement, which is enough since the path is
    // returned as its own string.
    std::string opf_path = opf_path_from_container(read_counted("META-INF/container.xml").view());
    std::size_t slash = opf_path.rfind('/');
    // Hrefs are joined to the package's folder: with "OEBPS/content.opf", "ch1.xhtml" becomes
    // "OEBPS/ch1.xhtml"; a package at the root adds nothing.
    std::string folder = slash == std::string::npos ? std::string() : opf_path.substr(0, slash);
    EntryText opf = read_counted(opf_path);
    std::vector<std::string> order = parse_opf_spine(opf.view());
    const std::string book_title = package_title(opf.view());

    std::vector<ImportBlock> blocks;
    // A document the spine lists more than once is read the first time only: its words are in
    // the blocks already, and a short spine could otherwise repeat one large document without end.
    std::unordered_set<std::string> seen;
    for (const auto& href : order) {
        std::string name = folder.empty() ? href : folder + "/" + href;
        if (!seen.insert(name).second) continue;
        EntryText text;
        try {
            text = read_zip_text(archive, name);
        } catch (const Error&) {
            continue;  // an unreadable content document is passed over
        }
        // Kept outside the `try`: the budget throws the same Error type, and the handler above
        // would take a spent budget for an unreadable document.
        budget.read(text.bytes.size());
        std::size_t first = blocks.size();
        std::string_view file = std::string_view(name).substr(name.rfind('/') + 1);
        parse_xhtml_into_blocks(text.view(), blocks, budget,
                                TitleContext{.document_name = file, .book_title = book_title, .first_heading = {}});
        // A document without text adds no block, and then `first` is past the end.
        if (blocks.size() > first) blocks[first].page_break_before = true;
    }
    return blocks;
}

}  // namespace tlw::import
