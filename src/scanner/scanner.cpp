/*
 * Builds search terms from entities, finds them as whole words in a text and reports them with
 * their context. Terms are lowered once into an automaton; a text is lowered the same way,
 * searched, and each raw match is mapped back to the given characters before the whole-word test.
 * The surviving mentions carry only a term index and a place, which matches_in turns into full
 * matches. Separate helpers fetch a chapter's plain text and print a slice of it in escaped form.
 */
#include "scanner/scanner.hpp"

#include <algorithm>
#include <cstdio>

#include "scanner/window.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"
#include "ydoc/doc.hpp"
#include "ydoc/text.hpp"

namespace tlw::scanner {

namespace {

// Letters, digits and the apostrophe U+0027 join a mention to what stands next to it; U+2019 does not.
bool is_joining(char32_t c) { return c == U'\'' || text_utils::is_letter(c) || text_utils::is_digit(c); }

bool is_s(char32_t c) { return c == U's' || c == U'S'; }

// Gives exactly one lowered entry per term, in the same order, because a pattern's index in the
// automaton is later used as an index into the term list.
std::vector<std::u32string> lowered_terms(const std::vector<SearchTerm>& terms) {
    std::vector<std::u32string> out;
    out.reserve(terms.size());
    for (const SearchTerm& t : terms) {
        out.push_back(text_utils::lower_full_mapped(text_utils::to_chars(t.term)).chars);
    }
    return out;
}

}  // namespace

std::string chapter_plain_text(const db::Chapter& chapter) {
    return ydoc::extract_text_with_breaks(ydoc::load_doc(chapter.content));
}

std::shared_ptr<const db::DecodedText> chapter_plain_text(const db::Chapter& chapter, db::TextCache& cache) {
    return cache.text_of(chapter.id, chapter.content);
}

std::vector<SearchTerm> build_terms_filtered(const std::vector<db::Entity>& entities, bool visible_only) {
    std::vector<SearchTerm> out;
    for (const db::Entity& e : entities) {
        if (visible_only && !e.visible) continue;
        auto term = [&](std::string text) {
            out.push_back(SearchTerm{e.name, e.entity_type, e.color, std::move(text), e.id});
        };
        // The name goes in before the aliases, and earlier entities before later ones; as equal
        // terms go to the first in the list, this order decides which entity a shared name is
        // reported for.
        term(e.name);
        for (const std::string& alias : e.aliases) {
            std::string_view trimmed = text_utils::trim_white(std::string_view(alias));
            if (!trimmed.empty()) term(std::string(trimmed));
        }
    }
    return out;
}

// The automaton is built from the member `terms_`, not from the parameter, which has been moved
// from by then. This relies on `terms_` being declared before `automaton_` in the class.
TermMatcher::TermMatcher(std::vector<SearchTerm> terms) : terms_(std::move(terms)), automaton_(lowered_terms(terms_)) {}

bool is_whole_word(std::u32string_view chars, std::size_t start, std::size_t end) {
    const std::size_t n = chars.size();
    if (start > 0 && is_joining(chars[start - 1])) return false;
    if (end >= n || !is_joining(chars[end])) return true;
    auto ends_there = [&](std::size_t at) { return at >= n || !is_joining(chars[at]); };
    // With "Anna" at [0, 4), "Annas" passes here and "Anna's" passes on the next line, but
    // "Annast" fails because a letter follows the s. An apostrophe without an s after it also
    // fails.
    if (is_s(chars[end]) && ends_there(end + 1)) return true;
    return chars[end] == U'\'' && end + 1 < n && is_s(chars[end + 1]) && ends_there(end + 2);
}

std::vector<Mention> TermMatcher::mentions(std::u32string_view chars) const {
    if (chars.empty() || automaton_.empty()) return {};
    return mentions(chars, text_utils::lower_full_mapped(chars));
}

std::vector<Mention> TermMatcher::mentions(std::u32string_view chars, const text_utils::LoweredText& lowered) const {
    std::vector<Mention> out;
    if (chars.empty() || automaton_.empty()) return out;
    for (const PatternMatch& m : automaton_.find_all(lowered.chars)) {
        const std::size_t start = lowered.source_of(m.start);
        // Lowering can turn one character into several, so offsets in the two texts may differ.
        // The exclusive end is found through the last matched character, plus one: m.end itself
        // may lie past the lowered text. This needs a match of at least one character.
        const std::size_t end = lowered.source_of(m.end - 1) + 1;
        if (is_whole_word(chars, start, end)) out.push_back(Mention{m.pattern, start, end});
    }
    return out;
}

std::vector<Match> matches_in(const TermMatcher& matcher, std::u32string_view chars) {
    std::vector<Match> out;
    for (const Mention& m : matcher.mentions(chars)) {
        const SearchTerm& t = matcher.terms()[m.term];
        const Window w = cut_window(chars, m.start, m.end, {.before = kContextReach, .after = kContextReach});
        out.push_back(Match{t.entity_id, t.entity_name, t.entity_type, t.color,
                            text_utils::to_utf8(chars.substr(m.start, m.end - m.start)), m.start, m.end,
                            text_utils::to_utf8(chars.substr(w.begin, w.end - w.begin))});
    }
    return out;
}

std::vector<Match> scan_plain(std::string_view text, const std::vector<SearchTerm>& terms) {
    if (text.empty() || terms.empty()) return {};
    // Copies the terms and builds an automaton on every call; for many texts, keep one TermMatcher
    // and call matches_in.
    const TermMatcher matcher(terms);
    return matches_in(matcher, text_utils::to_chars(text));
}

std::string quoted_literal(std::u32string_view chars) {
    std::string out = "\"";
    for (char32_t c : chars) {
        switch (c) {
            case U'"': out += "\\\""; continue;
            case U'\\': out += "\\\\"; continue;
            case U'\t': out += "\\t"; continue;
            case U'\r': out += "\\r"; continue;
            case U'\n': out += "\\n"; continue;
            case U'\0': out += "\\0"; continue;
            default: break;
        }
        if (text_utils::is_printable(c) && !text_utils::is_grapheme_extend(c)) {
            text_utils::append_utf8(c, out);
        } else {
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
            out += hex;
        }
    }
    out += '"';
    return out;
}

std::string stripped_text_report(std::u32string_view chars, std::uint64_t start, std::uint64_t length) {
    const std::uint64_t n = chars.size();
    // The sum is capped at UINT64_MAX, so a huge `length` means "to the end" instead of wrapping
    // round to a small number.
    const std::uint64_t end = std::min(n, length > UINT64_MAX - start ? UINT64_MAX : start + length);
    // Capping at `end` keeps the slice length from going negative. With 500 characters, start 100
    // and length 20 give [70, 120), while start 1000 gives the empty [500, 500).
    const std::uint64_t from = std::min(start < 30 ? 0 : start - 30, end);
    return "total_chars=" + std::to_string(n) + " snippet[" + std::to_string(from) + "-" + std::to_string(end) +
           "]=" + quoted_literal(chars.substr(from, end - from));
}

}  // namespace tlw::scanner
