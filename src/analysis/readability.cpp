// Readability: the grade of every sentence, chapter and the whole manuscript from words, sentences
// and syllables, with syllables from a built-in dictionary of common words and a vowel-group rule
// for the rest.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "analysis/analysis.hpp"
#include "text_utils/text_utils.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

// syllables.txt, embedded: "word count" lines sorted by word (see scripts/analysis/make_syllables.py).
extern "C" const unsigned char tlw_syllables_table[];
// The size is a symbol of its own because the array is declared without a bound, so sizeof cannot
// be used on it here.
extern "C" const std::size_t tlw_syllables_table_size;

namespace tlw::analysis {
namespace {

// The syllable dictionary: an open-addressing table over the embedded text, built once. A slot
// holds the offset and length of its word in the text and the word's count; a lookup hashes the word
// once and compares the keys along its probe run (short, as the table is at most half full).
struct Slot {
    // Start of the word in Dictionary::text; the word is read from there and never copied.
    std::uint32_t offset = 0;
    std::uint8_t length = 0;  // 0: empty
    std::uint8_t count = 0;
};

// Dictionary building and lookup both start their probe at this hash, so any change to it applies
// to both at once.
std::uint64_t hash_word(std::string_view word) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : word) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

struct Dictionary {
    std::string_view text;
    std::vector<Slot> slots;  // a power of two in size
    // Entries stored, not slots; syllable_dictionary_size() reports it.
    std::size_t size = 0;
};

// The first call builds the table inside a function-local static, which C++ initialises once even
// with several threads; later calls only read it.
const Dictionary& dictionary() {
    static const Dictionary table = [] {
        Dictionary d;
        d.text = std::string_view(reinterpret_cast<const char*>(tlw_syllables_table), tlw_syllables_table_size);
        // The table never grows. Probing here and in lookup() stops only at an empty slot, so the
        // word list must stay smaller than this number. A power of two lets the mask stand in for
        // a modulo.
        d.slots.resize(16384);
        const std::size_t mask = d.slots.size() - 1;
        std::size_t at = 0;
        while (at < d.text.size()) {
            // A last line without a newline gives npos, which is cut to the end of the text.
            const std::size_t eol = std::min(d.text.find('\n', at), d.text.size());
            const std::string_view line = d.text.substr(at, eol - at);
            const std::size_t space = line.find(' ');
            // Skips lines without a count after the space, and words longer than the 255 bytes
            // that Slot::length can hold.
            if (space != std::string_view::npos && space + 1 < line.size() && space < 256) {
                std::size_t i = hash_word(line.substr(0, space)) & mask;
                while (d.slots[i].length != 0) i = (i + 1) & mask;
                // The word starts its line, so the line's offset is the word's. One digit is read
                // as the count: "table 2" stores length 5 and count 2.
                d.slots[i] = {static_cast<std::uint32_t>(at), static_cast<std::uint8_t>(space),
                              static_cast<std::uint8_t>(line[space + 1] - '0')};
                ++d.size;
            }
            at = eol + 1;
        }
        return d;
    }();
    return table;
}

// Returns 0 for an unknown word, which callers take as the signal to use vowel_groups(). Bytes are
// compared exactly, so the word must already be lowered.
std::uint64_t lookup(std::string_view word) {
    const Dictionary& d = dictionary();
    const std::size_t mask = d.slots.size() - 1;
    for (std::size_t i = hash_word(word) & mask; d.slots[i].length != 0; i = (i + 1) & mask) {
        const Slot& slot = d.slots[i];
        if (slot.length == word.size() && d.text.compare(slot.offset, slot.length, word) == 0) return slot.count;
    }
    return 0;
}

// Knows lower-case letters only; words are lowered before they get here.
bool is_vowel(char32_t c) { return c == U'a' || c == U'e' || c == U'i' || c == U'o' || c == U'u' || c == U'y'; }

// Counts runs of vowels, then takes off a silent ending. Works on ASCII bytes or on code points.
template <typename Chars>
std::uint64_t vowel_groups(Chars w) {
    std::uint64_t count = 0;
    bool in_group = false;
    for (char32_t c : w) {
        if (is_vowel(c) && !in_group) ++count;
        in_group = is_vowel(c);
    }
    const std::size_t n = w.size();
    // A final e is dropped unless a vowel or l stands before it: "make" goes from 2 to 1, "table"
    // stays 2. A sole group is kept, so "the" stays 1.
    if (n > 2 && w[n - 1] == U'e') {
        const char32_t before = w[n - 2];
        const bool voiced =
            before == U'a' || before == U'e' || before == U'i' || before == U'o' || before == U'u' || before == U'l';
        if (!voiced && count >= 2) --count;
    } else if (n > 3 && w[n - 2] == U'e' && w[n - 1] == U'd') {
        const char32_t before = w[n - 3];
        // "jumped" goes from 2 to 1, while "wanted" keeps 2 because its ending is spoken after t
        // or d.
        if (before != U't' && before != U'd' && count >= 2) --count;
    }
    return std::max<std::uint64_t>(count, 1);
}

bool is_word_char(char32_t c) { return c == U'\'' || text_utils::is_letter(c) || text_utils::is_digit(c); }

}  // namespace

std::size_t syllable_dictionary_size() { return dictionary().size; }

// The dictionary answers first and the vowel rule covers the rest. The result is at least 1, even
// for a word without letters.
std::uint64_t count_syllables(std::string_view word) {
    const bool ascii =
        std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        // Most words: ASCII, lowered and trimmed without leaving the bytes.
        std::size_t begin = 0;
        std::size_t end = word.size();
        auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        while (begin < end && !letter(word[begin])) ++begin;
        while (end > begin && !letter(word[end - 1])) --end;
        // Nothing but digits or apostrophes, as in "1984", counts as one syllable.
        if (begin == end) return 1;
        // Only the ends were trimmed, so "'don't'" is looked up as "don't".
        std::string lowered(word.substr(begin, end - begin));
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        if (const std::uint64_t known = lookup(lowered)) return known;
        return vowel_groups(std::string_view(lowered));
    }
    // Outside ASCII a letter can take several bytes, so trimming is done on code points and the
    // word is turned back into UTF-8 for the lookup.
    const std::u32string lowered = text_utils::to_chars(text_utils::lower_full(word));
    std::u32string_view w = lowered;
    while (!w.empty() && !text_utils::is_letter(w.front())) w.remove_prefix(1);
    while (!w.empty() && !text_utils::is_letter(w.back())) w.remove_suffix(1);
    if (w.empty()) return 1;
    if (const std::uint64_t known = lookup(text_utils::to_utf8(w))) return known;
    return vowel_groups(w);
}

// Words and sentences must not be 0. Short, simple text can grade below zero: one word of one
// syllable gives 0.39 + 11.8 - 15.59 = -3.4.
double grade(double words, double sentences, double syllables) {
    return 0.39 * words / sentences + 11.8 * syllables / words - 15.59;
}

// Cuts each sentence into words in one pass over its bytes, grades it, and adds its counts to the
// chapter totals.
ReadabilityChapter readability(std::string_view text) {
    ReadabilityChapter r;
    std::string piece;
    for (const text_utils::Sentence& s : text_utils::extract_sentences(text)) {
        std::uint64_t words = 0;
        std::uint64_t syllables = 0;
        // Closes the current word, if there is one; a run of separators therefore counts nothing.
        auto flush = [&] {
            if (piece.empty()) return;
            ++words;
            syllables += count_syllables(piece);
            piece.clear();
        };
        for (std::size_t at = 0; at < s.text.size();) {
            const auto byte = static_cast<unsigned char>(s.text[at]);
            if (byte < 0x80) {
                const char c = static_cast<char>(byte);
                // The same test as is_word_char() for ASCII, made without decoding; the two must
                // agree. A hyphen splits, so "well-known" is two words.
                const bool word =
                    c == '\'' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                if (word) {
                    piece += c;
                } else {
                    flush();
                }
                ++at;
                continue;
            }
            const text_utils::Utf8Char u = text_utils::decode_utf8(s.text, at);
            if (is_word_char(u.code_point)) {
                piece.append(s.text, at, u.length);
            } else {
                flush();
            }
            at += u.length;
        }
        // A sentence can end inside a word; without this its last word would run into the next
        // sentence, as `piece` is shared.
        flush();
        // The sentence splitter keeps only sentences with words, so `words` is never 0.
        const double w = static_cast<double>(words);
        // The formula of grade() for a single sentence, left unrounded. Ten words with 15
        // syllables give 17.7 + 3.9 - 15.59 = 6.01.
        r.sentence_grades.push_back(11.8 * static_cast<double>(syllables) / w + 0.39 * w - 15.59);
        r.sentence_starts.push_back(s.start);
        r.sentence_texts.push_back(first_chars(s.text, 60));
        r.total_words += words;
        r.total_syllables += syllables;
    }
    r.total_sentences = r.sentence_grades.size();
    const double words = static_cast<double>(r.total_words);
    const double sentences = static_cast<double>(r.total_sentences);
    const double syllables = static_cast<double>(r.total_syllables);
    // Text without words skips the divisions and leaves these fields at their initial values.
    if (r.total_words > 0) {
        r.grade_level = std::round(10.0 * grade(words, sentences, syllables)) / 10.0;
        r.avg_syllables_per_word = std::round(100.0 * syllables / words) / 100.0;
    }
    if (r.total_sentences > 0) r.avg_words_per_sentence = std::round(10.0 * words / sentences) / 10.0;
    return r;
}

// The book's grade is worked out again from the summed counts after each chapter, not averaged
// over chapter grades, so long chapters weigh more. Chapters of 100 words in 10 sentences and 100
// words in 5 give 200 / 15 = 13.3 words per sentence, not 15.
void add_chapter(ReadabilityAnalysis& book, ReadabilityChapter chapter) {
    book.manuscript_words += chapter.total_words;
    book.manuscript_sentences += chapter.total_sentences;
    book.manuscript_syllables += chapter.total_syllables;
    book.chapters.push_back(std::move(chapter));
    // A chapter without words is still listed; the grade stays 0 until there is something to
    // divide by.
    if (book.manuscript_words == 0 || book.manuscript_sentences == 0) {
        book.manuscript_grade = 0.0;
        return;
    }
    book.manuscript_grade = std::round(10.0 * grade(static_cast<double>(book.manuscript_words),
                                                    static_cast<double>(book.manuscript_sentences),
                                                    static_cast<double>(book.manuscript_syllables))) /
                            10.0;
}

}  // namespace tlw::analysis
