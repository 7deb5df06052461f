#include "format/typst_escape.hpp"

#include "format/typst_values.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::format {

namespace {

bool is_escaped_char(char c) {
    switch (c) {
        case '#':
        case '$':
        case '*':
        case '<':
        case '>':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '_':
        case '`':
        case '~': return true;
        default: return false;
    }
}

// True when position `at` of the text is a space or tab, a line end or the text's end: what ends a
// heading or numbered-list marker.
bool marker_ends(std::string_view s, std::size_t at) {
    if (at >= s.size()) return true;
    return text_utils::is_white_space(text_utils::decode_utf8(s, at).code_point);
}

// Where the backslash goes to keep the line that starts at `at` from opening a list, term list,
// heading or numbered list; npos when it opens none of them.
std::size_t marker_guard_at(std::string_view s, std::size_t at) {
    // Leading white space (but not the line feed that ends the line) is skipped.
    while (at < s.size() && s[at] != '\n') {
        auto c = text_utils::decode_utf8(s, at);
        if (!text_utils::is_white_space(c.code_point)) break;
        at += c.length;
    }
    if (at >= s.size()) return std::string_view::npos;
    std::string_view rest = s.substr(at);
    for (std::string_view marker : {"- ", "+ ", "/ ", "\u2013 ", "\u2014 "}) {
        if (rest.starts_with(marker)) return at;
    }
    if (rest.front() == '=') {
        std::size_t end = rest.find_first_not_of('=');
        if (marker_ends(s, at + (end == std::string_view::npos ? rest.size() : end))) return at;
    }
    if (rest.front() >= '0' && rest.front() <= '9') {
        std::size_t end = rest.find_first_not_of("0123456789");
        // The dot of "1. " is what makes the marker: the backslash goes before it.
        if (end != std::string_view::npos && rest[end] == '.' && marker_ends(s, at + end + 1)) return at + end;
    }
    return std::string_view::npos;
}

// Byte length of the line break that starts at `at`, other than a lone line feed: Typst also ends
// a markup line at CR (a CR LF pair is one line end), VT, FF, NEL, LINE SEPARATOR and PARAGRAPH
// SEPARATOR. 0 when there is none.
std::size_t other_line_break_at(std::string_view s, std::size_t at) {
    const auto c = static_cast<unsigned char>(s[at]);
    if (c == '\r') return at + 1 < s.size() && s[at + 1] == '\n' ? 2 : 1;
    if (c == 0x0B || c == 0x0C) return 1;
    if (c == 0xC2 && at + 1 < s.size() && static_cast<unsigned char>(s[at + 1]) == 0x85) return 2;
    if (c == 0xE2 && s.substr(at, 3) == "\u2028") return 3;
    if (c == 0xE2 && s.substr(at, 3) == "\u2029") return 3;
    return 0;
}

// The text with every line break written as one line feed, so that the line-start rules below see
// each line Typst will see; nullopt when there is nothing to change.
std::optional<std::string> line_feeds_only(std::string_view s) {
    std::size_t at = 0;
    while (at < s.size() && other_line_break_at(s, at) == 0) ++at;
    if (at == s.size()) return std::nullopt;
    std::string out(s.substr(0, at));
    out.reserve(s.size());
    while (at < s.size()) {
        if (std::size_t n = other_line_break_at(s, at)) {
            out += '\n';
            at += n;
        } else {
            out += s[at++];
        }
    }
    return out;
}

// Escapes for text in markup only: the characters that Typst turns into something else there.
struct MarkupRules {
    bool on = false;
    // The text follows earlier markup directly (a span after an unwrapped span): its first
    // character may complete a shorthand begun there.
    char before = '\0';
};

// True when the character at `at` would complete a shorthand with the character before it
// (`previous`): "-?" is a soft hyphen, "-" before a number a minus sign, and a third "." an
// ellipsis. The character gets the backslash; "--" and "---" stay dashes.
bool completes_shorthand(char previous, std::string_view s, std::size_t at) {
    const char c = s[at];
    if (previous == '-') return c == '?' || text_utils::is_digit(text_utils::decode_utf8(s, at).code_point);
    return previous == '.' && c == '.';
}

// True for a character after which a line may break anyway, so that it ends an overlong word.
bool ends_word(char32_t c) {
    return text_utils::is_white_space(c) || c == U'-' || c == U'\u200B' || c == U'\u2010' || c == U'\u2013' ||
           c == U'\u2014';
}

// True when a break opportunity may stand right before the character `c` that follows `previous`:
// not inside a character cluster (before a combining mark, on either side of a joiner).
bool may_break_between(char32_t previous, char32_t c) {
    return !text_utils::is_grapheme_extend(c) && c != U'\u200D' && previous != U'\u200D';
}

// The end (byte offset) of the word that starts at `at` when it is longer than kLongWordChars, else
// `at`.
std::size_t long_word_end(std::string_view s, std::size_t at) {
    std::size_t n = 0;
    std::size_t i = at;
    while (i < s.size()) {
        const auto c = text_utils::decode_utf8(s, i);
        if (ends_word(c.code_point)) break;
        i += c.length;
        ++n;
    }
    return n > kLongWordChars ? i : at;
}

void append_escaped(std::string& out, std::string_view original, MarkupRules markup) {
    const std::optional<std::string> normalised = line_feeds_only(original);
    const std::string_view text = normalised ? std::string_view(*normalised) : original;
    // Markers are looked for in the text itself at the start of every line (the characters that
    // make them are never escaped, so the escaped text has them at the same places). Runs without
    // a character of interest are copied whole.
    std::size_t guard = marker_guard_at(text, 0);
    std::size_t run = 0;
    // Inside a word too long for any line, from `word_start` to `word_end`, a zero-width space
    // before every character cluster lets the line break there.
    std::size_t word_start = 0;
    std::size_t word_end = 0;
    bool word_boundary = true;  // the character before ends a word (or there is none)
    char32_t previous_char = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool slash_pair = c == '/' && i > 0 && text[i - 1] == '/';
        bool escape = i == guard || is_escaped_char(c) || slash_pair;
        if (markup.on) {
            escape =
                escape || c == '"' || c == '\'' || completes_shorthand(i > 0 ? text[i - 1] : markup.before, text, i);
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {  // a character starts here
                const char32_t cp = text_utils::decode_utf8(text, i).code_point;
                if (word_boundary && !ends_word(cp)) {
                    word_start = i;
                    word_end = long_word_end(text, i);
                }
                if (i > word_start && i < word_end && may_break_between(previous_char, cp)) {
                    out.append(text, run, i - run);
                    out += "\u200B";
                    run = i;
                }
                word_boundary = ends_word(cp);
                previous_char = cp;
            }
        }
        if (escape) {
            out.append(text, run, i - run);
            out += '\\';
            run = i;
        }
        if (c == '\n') guard = marker_guard_at(text, i + 1);
    }
    out.append(text, run, text.size() - run);
}

}  // namespace

void append_escaped_typst(std::string& out, std::string_view text) {
    append_escaped(out, text, MarkupRules{.on = true, .before = out.empty() ? '\0' : out.back()});
}

std::size_t long_word_chars(std::string_view text) {
    std::size_t total = 0;
    std::size_t word = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = text_utils::decode_utf8(text, i);
        i += c.length;
        if (!ends_word(c.code_point)) {
            ++word;
            continue;
        }
        if (word > kLongWordChars) total += word;
        word = 0;
    }
    return word > kLongWordChars ? total + word : total;
}

bool needs_first_fit_lines(const std::vector<FmtSpan>& spans) {
    std::size_t total = 0;
    for (const FmtSpan& span : spans) total += long_word_chars(span.text);
    return total > kFirstFitLongWordChars;
}

void append_escaped_after_call(std::string& out, std::string_view text) {
    if (!text.empty()) {
        bool continues = text[0] == '(';
        if (text[0] == '.' && text.size() > 1) {
            const char32_t next = text_utils::decode_utf8(text, 1).code_point;
            continues = next == '_' || text_utils::is_letter(next);
        }
        if (continues) out += '\\';
    }
    append_escaped_typst(out, text);
}

std::string escape_typst(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    append_escaped_typst(out, text);
    return out;
}

std::string escape_typst_in_string(std::string_view text) {
    // A string literal has no shorthands, and a name is never broken.
    std::string escaped;
    append_escaped(escaped, text, MarkupRules{});
    std::string out;
    out.reserve(escaped.size());
    for (char c : escaped) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out;
}

std::string extract_font_name(std::string_view family) {
    std::string_view name = family.substr(0, family.find(','));
    name = text_utils::trim_white(name);
    while (!name.empty() && (name.front() == '\'' || name.front() == '"')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == '\'' || name.back() == '"')) name.remove_suffix(1);
    return std::string(name);
}

void append_spans_typst(std::string& out, const std::vector<FmtSpan>& spans) {
    bool last_closed_call = false;  // the markup so far ends with the bracket of a function call
    for (const FmtSpan& span : spans) {
        if (span.text == ydoc::kHardBreakText) {
            out += span.text;
            last_closed_call = false;
            continue;
        }
        // Text settings outermost, then the flags from the last-applied wrapper inwards:
        // #text(…)[#sub[#super[#strike[#underline[#emph[#strong[text]]]]]]].
        std::string entries;
        if (span.font_family) {
            std::string name = extract_font_name(*span.font_family);
            if (!name.empty()) entries = "font: \"" + escape_typst_in_string(name) + "\"";
        }
        // A size the engine cannot take is left out of this span alone.
        if (auto size = span.font_size ? typst_text_size(*span.font_size) : std::nullopt) {
            if (!entries.empty()) entries += ", ";
            entries += "size: " + *size;
        }
        int closing = 0;
        const bool after_call = last_closed_call;
        auto open = [&](bool on, std::string_view fn) {
            if (!on) return;
            out += fn;
            out += '[';
            ++closing;
        };
        if (!entries.empty()) {
            out += "#text(";
            out += entries;
            out += ")[";
            ++closing;
        }
        open(span.subscript, "#sub");
        open(span.superscript, "#super");
        open(span.strike, "#strike");
        open(span.underline, "#underline");
        open(span.italic, "#emph");
        open(span.bold, "#strong");
        if (after_call && closing == 0) {
            append_escaped_after_call(out, span.text);
        } else {
            append_escaped_typst(out, span.text);
        }
        out.append(static_cast<std::size_t>(closing), ']');
        last_closed_call = closing > 0;
    }
}

std::string spans_to_typst(const std::vector<FmtSpan>& spans) {
    std::string out;
    append_spans_typst(out, spans);
    return out;
}

std::pair<std::vector<FmtSpan>, std::vector<FmtSpan>> split_spans_at(const std::vector<FmtSpan>& spans,
                                                                     std::size_t at) {
    std::vector<FmtSpan> before;
    std::vector<FmtSpan> after;
    std::size_t pos = 0;
    bool done = false;
    for (const FmtSpan& span : spans) {
        if (done) {
            after.push_back(span);
            continue;
        }
        // Byte offset of every character boundary, counted in scalar values.
        std::size_t n = 0;
        std::size_t cut = std::string::npos;
        for (std::size_t b = 0; b < span.text.size();) {
            if (pos + n == at) cut = b;
            b += text_utils::decode_utf8(span.text, b).length;
            ++n;
        }
        if (at < pos + n) {
            FmtSpan head = span;
            head.text = span.text.substr(0, cut);
            FmtSpan tail = span;
            tail.text = span.text.substr(cut);
            if (!head.text.empty()) before.push_back(std::move(head));
            if (!tail.text.empty()) after.push_back(std::move(tail));
            done = true;
        } else {
            before.push_back(span);
            pos += n;
        }
    }
    return {std::move(before), std::move(after)};
}

std::string tag_paragraph(std::uint64_t number, std::string_view body, std::optional<double> tracking) {
    std::string label = "#metadata(none) <tlw-par-" + std::to_string(number) + ">";
    if (tracking && *tracking != 0) {
        return "#text(tracking: " + fmt_fixed4(*tracking) + "em)[" + label + std::string(body) + "]";
    }
    return label + std::string(body);
}

}  // namespace tlw::format
