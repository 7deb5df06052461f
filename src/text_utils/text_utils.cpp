/*
 * Counts words and cuts prose into quotations and sentences by scanning characters with small
 * lookup rules. The two extractors first decode the text into an array of code points, so the
 * positions they report are indexes into that array; count_words decodes as it goes and keeps no
 * copy. Sentence ends are decided in two steps: is_end_mark rejects decimals, abbreviations and
 * initials, then the character that follows must look like the start of a sentence.
 */
#include "text_utils/text_utils.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

extern "C" const unsigned char tlw_abbreviations_json[];
extern "C" const std::size_t tlw_abbreviations_json_size;

namespace tlw::text_utils {

namespace {

// The straight apostrophe belongs to a word so that "don't" counts once.
bool is_word_char(char32_t c) { return c == U'\'' || is_letter(c) || is_digit(c); }

uint64_t count_words_in(std::u32string_view chars) {
    uint64_t words = 0;
    bool in_word = false;
    for (char32_t c : chars) {
        const bool w = is_word_char(c);
        // Only the step from a non-word character into a word counts, so "well-known" gives 2.
        // count_words repeats this rule on UTF-8 input; the two must change together, since a
        // sentence's word count is promised to equal count_words of its text.
        if (w && !in_word) ++words;
        in_word = w;
    }
    return words;
}

// Closing marks paired with an opening mark, in order; empty when the character opens nothing.
std::u32string_view closers_of(char32_t c) {
    switch (c) {
        case U'\u201C': return U"\u201D\"";
        case U'\u201E': return U"\u201D\u201C";
        case U'\u00AB': return U"\u00BB";
        // Guillemets are used in both directions, «so» and »so«, so whichever comes first is taken
        // as the opening mark.
        case U'\u00BB': return U"\u00AB";
        case U'\u2018': return U"\u2019";
        case U'\u201A': return U"\u2018\u2019";
        case U'\u300C': return U"\u300D";
        case U'\u300E': return U"\u300F";
        case U'"': return U"\"";
        default: return {};
    }
}

constexpr size_t kDialogueWindow = 2001;

// After one of these marks a U+2019 ends the quotation even when a letter follows directly; after
// anything else, a following letter makes it an apostrophe.
bool closes_before_apostrophe(char32_t prev) {
    switch (prev) {
        case U'!':
        case U',':
        case U'.':
        case U':':
        case U';':
        case U'?':
        case U'\u2013':
        case U'\u2014': return true;
        default: return false;
    }
}

// Both guillemets and the straight quotes are listed here and in opens_next_sentence, because
// their shape does not tell which side of a quotation they stand on.
bool is_closing_quote(char32_t c) {
    switch (c) {
        case U'"':
        case U'\'':
        case U'\u00AB':
        case U'\u00BB':
        case U'\u2019':
        case U'\u201D':
        case U'\u300D':
        case U'\u300F': return true;
        default: return false;
    }
}

bool opens_next_sentence(char32_t c) {
    switch (c) {
        case U'"':
        case U'\'':
        case U'\u00AB':
        case U'\u00BB':
        case U'\u2013':
        case U'\u2014':
        case U'\u2018':
        case U'\u201C':
        case U'\u201E':
        case U'\u300C':
        case U'\u300E': return true;
        default: return false;
    }
}

// The abbreviation list, shared with the editor's automatic capitals (abbreviations.json): "plain"
// entries are compared with the word's periods removed, "dotted" ones with its periods kept.
struct Abbreviations {
    std::vector<std::u32string> plain;
    std::vector<std::u32string> dotted;
};

const Abbreviations& abbreviations() {
    // Parsed on the first call and kept; the language makes concurrent first callers wait for that
    // one initialisation. Entries are stored as they stand but compared with lower-cased text, so
    // an entry with a capital would never match.
    static const Abbreviations list = [] {
        const auto doc = nlohmann::json::parse(
            std::string_view(reinterpret_cast<const char*>(tlw_abbreviations_json), tlw_abbreviations_json_size));
        Abbreviations out;
        for (const auto& word : doc.at("plain")) out.plain.push_back(to_chars(word.get<std::string>()));
        for (const auto& word : doc.at("dotted")) out.dotted.push_back(to_chars(word.get<std::string>()));
        return out;
    }();
    return list;
}

bool contains(const std::vector<std::u32string>& list, std::u32string_view word) {
    for (const auto& entry : list)
        if (entry == word) return true;
    return false;
}

// Whether the period at i closes an abbreviation such as "Mr" or "U.S".
bool ends_abbreviation(const std::u32string& chars, size_t i) {
    size_t b = i;
    while (b > 0 && is_letter(chars[b - 1])) --b;
    // No letter directly before the period, as after a digit or a bracket, means there is no
    // abbreviation to look up.
    if (b == i) return false;
    // Walks back over further groups of letters joined by periods. For "U.S." with i at 3, b moves
    // from 2 to 0, and the forms built below are "u.s" and "us".
    while (b >= 2 && chars[b - 1] == U'.' && is_letter(chars[b - 2])) {
        --b;
        while (b > 0 && is_letter(chars[b - 1])) --b;
    }
    std::u32string dotted;
    std::u32string plain;
    for (size_t k = b; k < i; ++k) {
        char32_t c = to_lower(chars[k]);
        dotted.push_back(c);
        if (c != U'.') plain.push_back(c);
    }
    const Abbreviations& list = abbreviations();
    return contains(list.plain, plain) || contains(list.dotted, dotted);
}

bool is_end_mark(const std::u32string& chars, size_t i) {
    const char32_t c = chars[i];
    if (c == U'!' || c == U'?') return true;
    if (c != U'.') return false;
    // A period that opens the text is an end mark; returning here also keeps the reads of chars[i
    // - 1] below inside the text.
    if (i == 0) return true;
    const size_t n = chars.size();
    auto ascii_digit = [](char32_t d) { return d >= U'0' && d <= U'9'; };
    // A period between two digits is a decimal point, as in "3.14".
    if (i + 1 < n && ascii_digit(chars[i - 1]) && ascii_digit(chars[i + 1])) return false;
    if (ends_abbreviation(chars, i)) return false;
    // A single capital before the period is an initial: "J. Smith" at the start, "by J. Smith"
    // after a space, "J.R. Smith" after another period. Testing i == 1 first prevents a read
    // before the text.
    if (is_upper(chars[i - 1]) && (i == 1 || is_white_space(chars[i - 2]) || chars[i - 2] == U'.')) return false;
    return true;
}

size_t skip_white(const std::u32string& chars, size_t from) {
    while (from < chars.size() && is_white_space(chars[from])) ++from;
    return from;
}

void add_sentence(std::vector<Sentence>& out, const std::u32string& chars, size_t start, size_t end) {
    if (start >= end) return;
    std::u32string_view text = trim_white(std::u32string_view(chars).substr(start, end - start));
    if (text.empty()) return;
    const uint64_t words = count_words_in(text);
    if (words == 0) return;
    // The positions are stored as passed, not narrowed to the trimmed text. The last sentence of a
    // text without an end mark may therefore have an `end` that lies beyond trailing white space.
    out.push_back(Sentence{to_utf8(text), start, end, words});
}

}  // namespace

uint64_t count_words(std::string_view text) {
    // Decoded in place, as to_chars reads it (a damaged byte is one U+FFFD): a chapter's copy in
    // code points would be four times its size.
    uint64_t words = 0;
    bool in_word = false;
    for (size_t at = 0; at < text.size();) {
        const Utf8Char c = decode_utf8(text, at);
        at += c.valid ? c.length : 1;
        const bool w = is_word_char(c.code_point);
        if (w && !in_word) ++words;
        in_word = w;
    }
    return words;
}

std::vector<DialogueSpan> extract_dialogue(std::string_view text) {
    const std::u32string chars = to_chars(text);
    const size_t n = chars.size();
    std::vector<DialogueSpan> out;
    size_t p = 0;
    // A completed quotation moves p past its closing mark, so marks inside it are not tried as
    // openers. An opening mark without a partner is stepped over by one character, and the scan
    // goes on with the text after it.
    while (p < n) {
        const char32_t c = chars[p];
        // Directly after a letter this mark stands for an apostrophe, as in "don‘t", and must not
        // open a quotation.
        if (p > 0 && c == U'\u2018' && is_letter(chars[p - 1])) {
            ++p;
            continue;
        }
        const std::u32string_view closers = closers_of(c);
        if (closers.empty()) {
            ++p;
            continue;
        }
        // The straight quote looks the same on both sides, so what follows decides. Without this
        // test a leftover closing quote, followed by a space, would pair with the next opening one
        // and report the narration between them.
        if (c == U'"') {
            const bool opens =
                p + 1 < n && (is_letter(chars[p + 1]) || chars[p + 1] == U'\u2014' || chars[p + 1] == U'\'');
            if (!opens) {
                ++p;
                continue;
            }
        }
        // n means "not found", as a real closing mark always has a smaller index.
        size_t close = n;
        for (size_t q = p + 1; q < n; ++q) {
            const char32_t ch = chars[q];
            if (closers.find(ch) != std::u32string_view::npos) {
                if (ch == U'\u2019') {
                    // At the end of the text a line feed stands in for the next character; it is
                    // no letter, so a final U+2019 closes.
                    const char32_t next = q + 1 < n ? chars[q + 1] : U'\n';
                    if (!closes_before_apostrophe(chars[q - 1]) && is_letter(next)) continue;
                }
                close = q;
                break;
            }
            // The distance is tested after the mark itself, so a closing mark 2002 positions after
            // the opener still counts, which leaves at most 2001 characters between them.
            if (q - p > kDialogueWindow) break;
        }
        if (close == n) {
            ++p;
            continue;
        }
        std::u32string_view inner = std::u32string_view(chars).substr(p + 1, close - p - 1);
        // The size is in bytes of the trimmed UTF-8: a lone "I" is left out, a lone "é" is kept.
        // Either way the scan continues after the closing mark.
        if (to_utf8(trim_white(inner)).size() > 1) {
            out.push_back(DialogueSpan{to_utf8(std::u32string_view(chars).substr(p, close - p + 1)), to_utf8(inner), p,
                                       close + 1});
        }
        p = close + 1;
    }
    return out;
}

std::vector<Sentence> extract_sentences(std::string_view text) {
    const std::u32string chars = to_chars(text);
    const size_t n = chars.size();
    std::vector<Sentence> out;
    size_t start = skip_white(chars, 0);
    size_t i = 0;
    while (i < n) {
        // Two or more periods in a row are an ellipsis and end nothing by themselves, so "Wait...
        // What" stays in one piece. The whole run is skipped, or its last period would be judged
        // as an end mark.
        if (chars[i] == U'.' && i + 1 < n && chars[i + 1] == U'.') {
            while (i < n && chars[i] == U'.') ++i;
            continue;
        }
        if (!is_end_mark(chars, i)) {
            ++i;
            continue;
        }
        // j passes the rest of a group such as "?!", and k then takes in the closing quotes, so
        // that they stay with the sentence they end.
        size_t j = i + 1;
        while (j < n && (chars[j] == U'!' || chars[j] == U'.' || chars[j] == U'?')) ++j;
        size_t k = j;
        while (k < n && is_closing_quote(chars[k])) ++k;
        const size_t next = skip_white(chars, k);
        // In "Go!" She left, the capital after the closing quote confirms the cut; in "Go!" she
        // said, the small letter cancels it and the quotation remains part of the longer sentence.
        if (next == n || is_upper(chars[next]) || opens_next_sentence(chars[next])) {
            add_sentence(out, chars, start, k);
            start = skip_white(chars, k);
            i = start;
        } else {
            // `start` is left alone, so the text up to here joins whatever end comes next.
            i = j;
        }
    }
    // Whatever follows the last accepted end is a sentence too, even without an end mark.
    if (start < n) add_sentence(out, chars, start, n);
    return out;
}

void to_json(nlohmann::ordered_json& j, const DialogueSpan& d) {
    // An ordered_json writes its keys in the order of insertion, so the order in this list is the
    // order in the output.
    j = nlohmann::ordered_json{{"text", d.text}, {"inner", d.inner}, {"start", d.start}, {"end", d.end}};
}

void to_json(nlohmann::ordered_json& j, const Sentence& s) {
    j = nlohmann::ordered_json{{"text", s.text}, {"start", s.start}, {"end", s.end}, {"word_count", s.word_count}};
}

}  // namespace tlw::text_utils
