/*
 * Classifies characters, trims and splits on Unicode white space, and changes case by the full
 * Unicode mappings, with ICU supplying the character data. ASCII is mostly settled by plain
 * comparisons before ICU is asked. Functions on UTF-8 decode one character at a time or hand the
 * whole text to ICU; lower_full_mapped works on code points and also records which input character
 * each output character came from.
 */
#include "text_utils/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "text_utils/ascii.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::text_utils {

bool is_letter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_digit(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    const int8_t type = u_charType(static_cast<UChar32>(c));
    // Wider than the decimal digits: letter numbers such as "Ⅷ" and other numbers such as "½"
    // count as well.
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_white_space(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_upper(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    // No character between U+0080 and U+00BF is upper case, so the comparison only saves a lookup.
    return c >= 0xC0 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_lower(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool has_uppercase_property(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_grapheme_extend(char32_t c) {
    // U+0300 is the first character with this property; everything below it is answered without
    // ICU.
    return c >= 0x300 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
}

bool is_printable(char32_t c) {
    if (c < 0x80) return c >= 0x20 && c < 0x7F;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        // Reached only by spaces outside ASCII, such as the no-break space U+00A0; the plain space
        // has already been accepted above.
        case U_SPACE_SEPARATOR: return false;
        default: return true;
    }
}

char32_t to_lower(char32_t c) {
    if (c < 0x80) return static_cast<char32_t>(ascii_lower(static_cast<char>(c)));
    // The simple mapping, always one character for one, so a caller can lower in place. "İ"
    // becomes a plain "i" here, while the full mapping adds a combining dot.
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

std::u32string_view trim_white(std::u32string_view chars) {
    size_t b = 0;
    size_t e = chars.size();
    while (b < e && is_white_space(chars[b])) ++b;
    while (e > b && is_white_space(chars[e - 1])) --e;
    // The result is a view into the caller's characters and lives no longer than they do.
    return chars.substr(b, e - b);
}

std::string_view trim_white(std::string_view utf8) {
    // Scans forward once, remembering where the last non-white character ends.
    std::size_t begin = utf8.size();
    std::size_t end = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        Utf8Char c = decode_utf8(utf8, at);
        // Malformed bytes count as content, so they are kept at the ends of the text and not
        // trimmed away.
        if (!(c.valid && is_white_space(c.code_point))) {
            if (begin == utf8.size()) begin = at;
            end = at + c.length;
        }
        at += c.length;
    }
    // If nothing but white space was seen, `begin` is still the size and `end` still 0, which
    // gives the empty view.
    return begin < end ? utf8.substr(begin, end - begin) : std::string_view();
}

namespace {

// Byte length of the White_Space character at `at`, or 0 when another character or a malformed
// sequence stands there.
std::size_t white_space_length(std::string_view text, std::size_t at) {
    const Utf8Char c = decode_utf8(text, at);
    return c.valid && is_white_space(c.code_point) ? c.length : 0;
}

}  // namespace

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = white_space_length(text, at);
        if (space == 0) {
            at += decode_utf8(text, at).length;
            continue;
        }
        // Leading or repeated white space leaves at equal to start, so no empty words are stored:
        // " a  b" gives "a" and "b".
        if (at > start) {
            words.emplace_back(text.substr(start, at - start));
        }
        at += space;
        start = at;
    }
    // The last word has no white space after it to close it in the loop.
    if (at > start) {
        words.emplace_back(text.substr(start, at - start));
    }
    return words;
}

std::string lower_full(std::string_view utf8) {
    bool ascii = true;
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return ascii_lower(utf8);
    // ICU replaces malformed UTF-8 with U+FFFD on the way in, so damaged bytes do not come back
    // unchanged from this path.
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // The root locale keeps the result the same on every system; under Turkish rules "I" would
    // become a dotless "ı".
    text.toLower(icu::Locale::getRoot());
    std::string out;
    text.toUTF8String(out);
    return out;
}

namespace {

bool is_cased(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED); }
bool is_case_ignorable(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASE_IGNORABLE); }

// Unicode's Final_Sigma condition for the capital sigma at `at`: a cased letter before it (case-
// ignorable characters between them skipped) and none after it (the same way).
bool ends_word(std::u32string_view chars, std::size_t at) {
    std::size_t j = at;
    while (j > 0 && is_case_ignorable(chars[j - 1])) --j;
    if (j == 0 || !is_cased(chars[j - 1])) return false;
    std::size_t k = at + 1;
    while (k < chars.size() && is_case_ignorable(chars[k])) ++k;
    return k == chars.size() || !is_cased(chars[k]);
}

// Appends the full lower case of one character taken alone (no context applies to any mapping
// but the final sigma's, which the caller handles).
void append_lower(char32_t c, std::u32string& out) {
    if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CHANGES_WHEN_LOWERCASED)) {
        out.push_back(c);
        return;
    }
    // One code point takes at most two UTF-16 units, a surrogate pair.
    UChar src[2];
    int32_t src_len = 0;
    U16_APPEND_UNSAFE(src, src_len, static_cast<UChar32>(c));
    UChar dest[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strToLower(dest, 8, src, src_len, "", &status);
    // If ICU reports an error, the simple one-for-one mapping is used, so the character is not
    // lost.
    if (U_FAILURE(status)) {
        out.push_back(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
        return;
    }
    for (int32_t i = 0; i < n;) {
        UChar32 lowered;
        U16_NEXT_UNSAFE(dest, i, lowered);
        out.push_back(static_cast<char32_t>(lowered));
    }
}

}  // namespace

LoweredText lower_full_mapped(std::u32string_view chars) {
    // `source` stays empty as long as every character lowers to exactly one, and an empty `source`
    // therefore means that positions are unchanged. For "aİb" the output is "a", "i", U+0307, "b"
    // and `source` becomes 0, 1, 1, 2.
    LoweredText out;
    out.chars.reserve(chars.size());
    bool mapping = false;  // set at the first character that lowers to several
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        const std::size_t before = out.chars.size();
        if (c < 0x80) {
            out.chars.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
        } else if (c == 0x03A3) {
            // The word-final form ς is chosen at the end of a word and σ elsewhere: "ΟΔΟΣ" ends in
            // ς, "ΣΟΦΙΑ" starts with σ.
            out.chars.push_back(ends_word(chars, i) ? 0x03C2 : 0x03C3);
        } else {
            append_lower(c, out.chars);
        }
        if (!mapping && out.chars.size() != before + 1) {
            // Everything before lowered one for one, so the way back so far is the identity.
            mapping = true;
            out.source.reserve(chars.size() + 16);
            for (std::size_t k = 0; k < before; ++k) out.source.push_back(static_cast<std::uint32_t>(k));
        }
        // resize fills only the new places, so each character just appended receives i and earlier
        // entries keep theirs.
        if (mapping) out.source.resize(out.chars.size(), static_cast<std::uint32_t>(i));
    }
    return out;
}

std::string upper_full(std::string_view utf8) {
    bool ascii = true;
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        std::string out(utf8);
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return out;
    }
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // Full upper case can lengthen the text, as "ß" becomes "SS", so byte positions in the input
    // do not carry over to the result.
    text.toUpper(icu::Locale::getRoot());
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace tlw::text_utils
