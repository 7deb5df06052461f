/*
 * Turns the main XML part of a DOCX archive into a flat list of import blocks, one per paragraph.
 * read_docx fetches the part and checks its encoding, then parse_docx_document walks it as a
 * single stream of events. Text and formatting gather in the open run, a closed run moves into its
 * paragraph, and a closed paragraph becomes a block. A stack of open paragraphs keeps nested ones
 * apart. ZIP and XML errors leave as Error, with a prefix naming the step that failed.
 */
#include "import/docx.hpp"

#include "text_utils/utf8.hpp"

namespace tlw::import {

namespace {

// One open paragraph. A paragraph may open inside another (a text box's content sits inside a run
// of the paragraph that anchors it): the inner one becomes its own block and the outer one goes on
// gathering where it stopped, so no word of either is lost.
struct Paragraph {
    // Stays "Normal" when the paragraph names no style of its own.
    std::string style = "Normal";
    bool page_break_before = false;
    std::vector<ImportRun> runs;
    std::string text;  // everything gathered, the fallback for the block text
    ImportRun run;     // the open run's flags and text
    bool in_run = false;
    bool in_text = false;
};

// Empties the paragraph by moving its runs and style out, so it may be called once, just before
// the paragraph is dropped. The heading test has to read the style before that move.
ImportBlock finish(Paragraph& p) {
    ImportBlock block;
    block.is_heading = is_heading_style(p.style);
    block.runs = normalize_runs(std::move(p.runs));
    block.text = block_text_from_runs(block.runs, p.text);
    block.style = std::move(p.style);
    block.page_break_before = p.page_break_before;
    return block;
}

// Adds to the run and to the paragraph's fallback text together, so that the two hold the same
// words.
void append_text(Paragraph& p, std::string_view text) {
    p.run.text += text;
    p.text += text;
}

}  // namespace

// A bare element such as <w:b/> has no value and means on. "none" is among the off values because
// underline goes through here too, where a value like "single" means on. The comparison is
// case-sensitive.
bool docx_toggle_on(std::span<const xml::Attribute> attributes) {
    std::optional<std::string> value = attr_value(attributes, "w:val");
    if (!value) return true;
    return *value != "0" && *value != "off" && *value != "none" && *value != "false";
}

// Sets flags on the open run and ignores names it does not know, so the parser can pass it any
// element met inside a run.
void apply_run_prop(std::string_view name, std::span<const xml::Attribute> attributes, ImportRun& run) {
    if (name == "w:b") {
        run.bold = docx_toggle_on(attributes);
    } else if (name == "w:i") {
        run.italic = docx_toggle_on(attributes);
    } else if (name == "w:u") {
        run.underline = docx_toggle_on(attributes);
    } else if (name == "w:strike") {
        run.strike = docx_toggle_on(attributes);
    } else if (name == "w:vertAlign") {
        std::optional<std::string> value = attr_value(attributes, "w:val");
        // Both flags are assigned each time, so any other value, or none, clears the two of them.
        run.superscript = value == "superscript";
        run.subscript = value == "subscript";
    }
}

// Blocks come out in the order paragraphs close: a paragraph nested in another is listed before
// the one that holds it.
std::vector<ImportBlock> parse_docx_document(std::string_view xml_text) {
    std::vector<ImportBlock> blocks;
    std::vector<Paragraph> open;
    // Set by a page break and used up by the next paragraph to open, not by the one holding the
    // break. Text after the break in the same paragraph therefore stays in a block without the
    // flag.
    bool pending_page_break = false;
    // Inside a markup-compatibility fallback: the same content again in an older form (a text box
    // is written once for new readers and once more as a fallback), read once only.
    int fallback_depth = 0;
    ImportBudget budget;
    xml::Reader reader(xml_text);
    try {
        for (;;) {
            xml::Event e = reader.next();
            if (e.kind == xml::Kind::eof) break;
            // Only fallback tags are counted while skipping, so a nested fallback does not end the
            // skip early. Everything else inside, paragraph ends included, never reaches the
            // stack.
            if (fallback_depth > 0) {
                if (e.kind == xml::Kind::start && e.name == "mc:Fallback") ++fallback_depth;
                if (e.kind == xml::Kind::end && e.name == "mc:Fallback") --fallback_depth;
                continue;
            }
            // Looked up afresh for each event, since opening or closing a paragraph changes the
            // vector and can leave an older pointer dangling.
            Paragraph* p = open.empty() ? nullptr : &open.back();
            switch (e.kind) {
                case xml::Kind::start:
                    if (e.name == "mc:Fallback") {
                        fallback_depth = 1;
                    } else if (e.name == "w:p") {
                        Paragraph fresh;
                        fresh.page_break_before = pending_page_break;
                        pending_page_break = false;
                        open.push_back(std::move(fresh));
                    } else if (e.name == "w:r" && p) {
                        // A fresh run drops the flags of the one before, so bold does not leak
                        // into the next run.
                        p->run = ImportRun{};
                        p->in_run = true;
                    } else if (e.name == "w:t" && p) {
                        p->in_text = true;
                    } else if (p && p->in_run) {
                        // Handles properties written as a start and end pair; the self-closing
                        // form arrives as an empty event further down.
                        apply_run_prop(e.name, e.attributes, p->run);
                    }
                    break;
                case xml::Kind::end:
                    if (!p) break;
                    if (e.name == "w:t") {
                        p->in_text = false;
                    } else if (e.name == "w:r" && p->in_run) {
                        // A run without text is dropped, along with its formatting.
                        if (!p->run.text.empty()) {
                            budget.run();
                            p->runs.push_back(std::move(p->run));
                        }
                        // The text may just have been moved from, which leaves its content
                        // unspecified, so it is cleared explicitly.
                        p->run.text.clear();
                        p->in_run = false;
                    } else if (e.name == "w:p") {
                        // finish must come before the pop, because p points into the stack. After
                        // the pop the outer paragraph, if there is one, is on top again with its
                        // own run still open.
                        blocks.push_back(finish(*p));
                        budget.keep(blocks.back());
                        open.pop_back();
                    }
                    break;
                case xml::Kind::empty:
                    if (e.name == "w:br") {
                        std::optional<std::string> type = attr_value(e.attributes, "w:type");
                        // A page break needs no open run and adds no text, while a break without a
                        // type becomes a space, so the words on either side do not join.
                        if (type == "page") pending_page_break = true;
                        if (!type && p && p->in_run) append_text(*p, " ");
                    } else if (e.name == "w:pStyle") {
                        // Sits outside the in_run test because the style belongs to the paragraph
                        // and is read before its runs.
                        if (auto value = attr_value(e.attributes, "w:val"); value && p) p->style = *value;
                    } else if (e.name == "w:lastRenderedPageBreak") {
                    } else if (p && p->in_run) {
                        if (e.name == "w:tab")
                            append_text(*p, "\t");
                        else if (e.name == "w:cr")  // a carriage return: a line break within the run
                            append_text(*p, " ");
                        else if (e.name == "w:noBreakHyphen")
                            append_text(*p, "\u2011");
                        else
                            apply_run_prop(e.name, e.attributes, p->run);
                    }
                    break;
                case xml::Kind::text:
                    // Character data counts only inside w:t, which keeps out the whitespace
                    // between tags.
                    if (p && p->in_text)
                        if (std::optional<std::string> text = xml::unescape(e.text)) append_text(*p, *text);
                    break;
                default: break;
            }
        }
    } catch (const xml::Error& e) {
        // The reader's position goes into the message, so a malformed document can be traced to
        // the place where parsing stopped.
        throw Error("xml parse error at " + std::to_string(e.position) + ": " + e.what());
    }
    return blocks;
}

std::vector<ImportBlock> read_docx(zip::Reader& archive) {
    std::optional<std::size_t> index;
    try {
        index = archive.find("word/document.xml");
        if (!index) archive.read("word/document.xml");  // throws the ZIP layer's text for an absent entry
    } catch (const zip::Error& e) {
        throw Error(std::string("docx missing word/document.xml: ") + e.what());
    }
    EntryText text;
    try {
        text.bytes = archive.read(*index);
    } catch (const zip::Error& e) {
        throw Error(std::string("read document.xml: ") + e.what());
    }
    // Checked before parsing, so the XML reader is handed only valid UTF-8. The parser works
    // through a view, so text has to outlive the call below.
    if (!text_utils::is_valid_utf8(text.view())) throw Error("read document.xml: not valid UTF-8");
    return parse_docx_document(text.view());
}

}  // namespace tlw::import
