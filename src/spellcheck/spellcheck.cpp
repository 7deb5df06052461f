/*
 * Judges single words against two embedded Hunspell dictionaries and offers corrections for them.
 * A word first goes to needs_dictionary, which either lets it pass or returns its lower-cased and
 * apostrophe-folded forms; those forms then go, with the word as written, to dictionary_accepts.
 * Corrections are a separate request that starts again from the written word and keeps its case.
 * The word functions hold no state of their own: the dictionaries and the known words arrive as
 * arguments.
 */
#include "spellcheck/spellcheck.hpp"

#include <unicode/uchar.h>

#include <cstdio>

#include "base/panic.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

// The arrays are declared without a bound, so sizeof cannot measure them and each needs its
// companion size symbol.
extern "C" const unsigned char tlw_hunspell_en_us_aff[];
extern "C" const std::size_t tlw_hunspell_en_us_aff_size;
extern "C" const unsigned char tlw_hunspell_en_us_dic[];
extern "C" const std::size_t tlw_hunspell_en_us_dic_size;
extern "C" const unsigned char tlw_hunspell_en_gb_aff[];
extern "C" const std::size_t tlw_hunspell_en_gb_aff_size;
extern "C" const unsigned char tlw_hunspell_en_gb_dic[];
extern "C" const std::size_t tlw_hunspell_en_gb_dic_size;

namespace tlw::spellcheck {
namespace {

// Copies nothing: the view points straight at the embedded bytes, which exist for the whole run of
// the program.
std::string_view embedded(const unsigned char* bytes, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(bytes), size);
}

Dictionary build_or_panic(std::string_view language) {
    // Every English word list holds "the"; a checker that refuses it was built from nothing.
    auto dictionary = build_dictionary(embedded_affix(language), embedded_words(language), "the");
    if (!dictionary) {
        panic("Failed to load " + std::string(language) + " dictionary");
    }
    // A Dictionary owns its checker through a unique_ptr and cannot be copied, so it has to be
    // moved out of the optional.
    return std::move(*dictionary);
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement is not matched again. `from`
    // must not be empty: an empty text is found at every position and the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

bool has_ascii_digit(std::string_view text) {
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            return true;
        }
    }
    return false;
}

bool prints(char32_t c) {
    // The plain space has to be let through first, because its category, space separator, is
    // refused by the switch below.
    if (c == U' ') {
        return true;
    }
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_UNASSIGNED: return false;
        default: return !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
    }
}

}  // namespace

const Dictionary& SpellInner::for_language(std::string_view language) const { return language == "en_GB" ? gb : us; }

std::shared_ptr<SpellInner> build_embedded() {
    // Separate statements keep the order: a US dictionary that does not build panics before the GB
    // one is tried.
    Dictionary us = build_or_panic("en_US");
    Dictionary gb = build_or_panic("en_GB");
    return std::make_shared<SpellInner>(SpellInner{std::move(us), std::move(gb)});
}

// Follows the same rule as for_language: anything but exactly "en_GB" gets the US text. Adding a
// language means changing all three selections together, or it would load the US data under
// another name.
std::string_view embedded_affix(std::string_view language) {
    return language == "en_GB" ? embedded(tlw_hunspell_en_gb_aff, tlw_hunspell_en_gb_aff_size)
                               : embedded(tlw_hunspell_en_us_aff, tlw_hunspell_en_us_aff_size);
}

std::string_view embedded_words(std::string_view language) {
    return language == "en_GB" ? embedded(tlw_hunspell_en_gb_dic, tlw_hunspell_en_gb_dic_size)
                               : embedded(tlw_hunspell_en_us_dic, tlw_hunspell_en_us_dic_size);
}

std::string normalise(std::string_view text) {
    // Each typographic mark takes three bytes in UTF-8 and its replacement one, so the result can
    // be shorter: "don’t" goes from 7 bytes to 5.
    std::string out(text);
    replace_all(out, "\u2019", "'");
    replace_all(out, "\u2018", "'");
    return out;
}

std::string capitalise(std::string_view word) {
    if (word.empty()) {
        return std::string();
    }
    // The cut falls after the whole first character, not the first byte, so the two bytes of the
    // "é" in "élan" stay together. Full upper case may also lengthen the word: "ß" becomes "SS".
    const std::size_t first = text_utils::decode_utf8(word, 0).length;
    return text_utils::upper_full(word.substr(0, first)) + std::string(word.substr(first));
}

std::string quoted_form(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const text_utils::Utf8Char ch = text_utils::decode_utf8(text, at);
        const char32_t c = ch.code_point;
        at += ch.length;
        switch (c) {
            case U'"': out += "\\\""; break;
            case U'\\': out += "\\\\"; break;
            case U'\t': out += "\\t"; break;
            case U'\n': out += "\\n"; break;
            case U'\r': out += "\\r"; break;
            default:
                if (prints(c)) {
                    text_utils::append_utf8(c, out);
                } else {
                    // Sixteen bytes are enough for any value: three for the opening, at most eight
                    // hex digits, the closing brace and the terminating zero make 13.
                    char hex[16];
                    std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
                    out += hex;
                }
        }
    }
    return out + "\"";
}

void add_name_pieces(KnownWords& known, std::string_view name) {
    // The pieces are stored singly because words are looked up singly: "Anna O'Neil" adds "anna"
    // and "o'neil", not the full name.
    for (const std::string& piece : text_utils::split_words(name)) {
        known.insert(text_utils::lower_full(piece));
    }
}

std::optional<Candidate> needs_dictionary(std::string_view word, const KnownWords& known) {
    Candidate forms;
    forms.lower = text_utils::lower_full(word);
    // The length is in bytes, so "a" and the empty word pass here while "é", two bytes long, goes
    // on to the dictionary.
    if (forms.lower.size() < 2 || has_ascii_digit(forms.lower)) {
        return std::nullopt;
    }
    forms.normalised = normalise(forms.lower);
    // Entries of the set keep their apostrophes as typed, so both forms are tried: a written
    // "o’neil" matches a stored "o’neil" by the first and a stored "o'neil" by the second.
    if (known.contains(forms.lower) || known.contains(forms.normalised)) {
        return std::nullopt;
    }
    return forms;
}

bool dictionary_accepts(const Dictionary& dictionary, const std::string& word, const Candidate& forms) {
    // `forms` must come from this same `word`. The capitalised form rescues a name typed in lower
    // case: where the list holds only "London", "london" is refused but "London" passes.
    return dictionary.check(word) || dictionary.check(forms.lower) || dictionary.check(forms.normalised) ||
           (word.size() > 1 && dictionary.check(capitalise(word)));
}

std::vector<std::string> suggestions(const Dictionary& dictionary, std::string_view word) {
    const std::string normalised = normalise(word);
    // Measured after folding, so a typographic apostrophe counts as one byte. A word of 359 bytes
    // is still searched, one of 360 is not.
    if (normalised.size() >= kSuggestionByteLimit) {
        return {};
    }
    std::vector<std::string> found = dictionary.suggest(normalised);
    // The test is needed because resize would also lengthen a short list, padding it with empty
    // suggestions.
    if (found.size() > kMaxSuggestions) {
        found.resize(kMaxSuggestions);
    }
    return found;
}

std::string diagnose(const SpellInner& inner, const std::string& word, std::string_view language) {
    const std::string lower = text_utils::lower_full(word);
    const std::string normalised = normalise(lower);
    // Returns a plain C string, which is why each label below is wrapped in std::string before the
    // two are joined.
    auto flag = [](bool b) { return b ? "true" : "false"; };
    std::string line =
        "word=" + quoted_form(word) + " lower=" + quoted_form(lower) + " normalized=" + quoted_form(normalised);
    // The language is only echoed. Both dictionaries are asked whatever it says, and only about
    // the lower-cased and the written form, so four times "false" does not prove that
    // dictionary_accepts refuses the word.
    line += " lang=" + std::string(language);
    line += std::string(" us_lower=") + flag(inner.us.check(lower));
    line += std::string(" gb_lower=") + flag(inner.gb.check(lower));
    line += std::string(" us_orig=") + flag(inner.us.check(word));
    line += std::string(" gb_orig=") + flag(inner.gb.check(word));
    return line;
}

}  // namespace tlw::spellcheck
