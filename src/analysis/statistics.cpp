// Chapter statistics, pacing and paragraph lengths: the analyses that measure words, sentences and
// blocks of one chapter's plain text.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

#include "analysis/analysis.hpp"
#include "base/errors.hpp"
#include "text_utils/text_utils.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"
#include "ydoc/doc.hpp"

namespace tlw::analysis {

// Scales up, rounds half away from zero, then scales back: round_to(7.25, 1) goes 72.5, 73, 7.3.
double round_to(double x, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(x * scale) / scale;
}

// Steps from one lead byte to the next, so `limit` counts characters and the cut falls between
// them: two characters of "été" are three bytes. The step is at least 1 to keep the loop moving,
// and `at` is clamped at the end because a sequence cut short by the end of the text would step
// past it.
std::string first_chars(std::string_view text, std::size_t limit) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < limit && at < text.size(); ++n) {
        at += std::max<std::size_t>(1, text_utils::utf8_sequence_length(static_cast<unsigned char>(text[at])));
    }
    return std::string(text.substr(0, std::min(at, text.size())));
}

// Counts the direct children of the document's root. A missing root, an empty root and an
// undecodable document each give 1, so the result can be used as a divisor. Exceptions other than
// Error pass through.
std::uint64_t block_count(std::span<const std::uint8_t> document) {
    std::size_t n = 0;
    try {
        const ydoc::Doc doc = ydoc::load_doc(document);
        if (auto root = doc.root(ydoc::kRootName)) n = root->children().size();
    } catch (const Error&) {
        // An undecodable document counts as an empty one here; reading its text fails the command.
    }
    return std::max<std::uint64_t>(n, 1);
}

namespace {

bool is_word_char(char32_t c) { return c == U'\'' || text_utils::is_letter(c) || text_utils::is_digit(c); }

// Distinct words of the lower-cased text longer than one byte.
std::uint64_t distinct_words(std::string_view text) {
    // Lowering comes before splitting, so "The" and "the" share one entry in the set.
    const std::u32string lowered = text_utils::to_chars(text_utils::lower_full(text));
    std::unordered_set<std::string> seen;
    std::string piece;
    auto flush = [&] {
        // The size is in bytes: "a" is dropped while a lone "é", two bytes in UTF-8, is kept.
        // Apostrophes are not trimmed, so "'dog" and "dog" are two words here.
        if (piece.size() > 1) seen.insert(piece);
        piece.clear();
    };
    for (char32_t c : lowered) {
        if (is_word_char(c)) {
            text_utils::append_utf8(c, piece);
        } else {
            flush();
        }
    }
    // Takes the last word when the text ends without a separator.
    flush();
    return seen.size();
}

}  // namespace

// Text that is only white space returns the default values, whatever `blocks` says. Otherwise
// sentences, dialogue and distinct words are each measured by a separate pass over the same text.
ChapterStats chapter_stats(std::string_view text, std::uint64_t blocks) {
    ChapterStats s;
    if (text_utils::trim_white(text).empty()) return s;

    s.total_words = text_utils::count_words(text);
    for (const text_utils::DialogueSpan& d : text_utils::extract_dialogue(text)) {
        s.dialogue_words += text_utils::count_words(d.inner);
    }
    // The counts are unsigned and come from separate calls, so the subtraction is guarded: 100
    // words with 30 in dialogue leave 70, and a larger dialogue count gives 0 instead of wrapping.
    s.narrative_words = s.total_words > s.dialogue_words ? s.total_words - s.dialogue_words : 0;

    const auto sentences = text_utils::extract_sentences(text);
    if (!sentences.empty()) {
        std::uint64_t sum = 0;
        // The minimum has to start from a real sentence; starting from zero would leave it at
        // zero.
        s.shortest_sentence = sentences.front().word_count;
        for (const text_utils::Sentence& sentence : sentences) {
            sum += sentence.word_count;
            s.longest_sentence = std::max(s.longest_sentence, sentence.word_count);
            s.shortest_sentence = std::min(s.shortest_sentence, sentence.word_count);
        }
        s.sentence_count = sentences.size();
        // The average uses the sentences' own word counts, not total_words, which is counted over
        // the whole text.
        s.avg_sentence_length = static_cast<double>(sum) / static_cast<double>(s.sentence_count);
    }

    s.paragraph_count = std::max<std::uint64_t>(blocks, 1);
    s.avg_paragraph_length = static_cast<double>(s.total_words) / static_cast<double>(s.paragraph_count);
    s.unique_words = distinct_words(text);
    if (s.total_words > 0) {
        s.vocabulary_density = static_cast<double>(s.unique_words) / static_cast<double>(s.total_words);
    }
    return s;
}

// The three vectors run in parallel: index k in each belongs to sentence k, so they must be filled
// together.
PacingChapter pacing(std::string_view text) {
    PacingChapter p;
    for (const text_utils::Sentence& s : text_utils::extract_sentences(text)) {
        p.sentence_lengths.push_back(s.word_count);
        p.sentence_starts.push_back(s.start);
        p.sentence_texts.push_back(first_chars(s.text, 60));
    }
    return p;
}

namespace {

// `chars` is a view into the string that was split, which has to outlive the piece.
struct Piece {
    std::size_t start = 0;  // in characters
    std::u32string_view chars;
};

// Splits every piece at each occurrence of `sep`, left to right, occurrences not overlapping.
std::vector<Piece> split_pieces(const std::vector<Piece>& pieces, std::u32string_view sep) {
    std::vector<Piece> out;
    for (const Piece& piece : pieces) {
        std::size_t from = 0;
        for (std::size_t at = piece.chars.find(sep); at != std::u32string_view::npos;
             at = piece.chars.find(sep, from)) {
            // Adding piece.start keeps positions relative to the whole text when the pieces of one
            // split are split again.
            out.push_back({piece.start + from, piece.chars.substr(from, at - from)});
            from = at + sep.size();
        }
        // The rest is pushed even when empty, so a text without `sep` comes back as one piece.
        out.push_back({piece.start + from, piece.chars.substr(from)});
    }
    return out;
}

// Divides the larger count by the smaller, so the order of arguments does not matter. Neither is
// zero, because paragraph_lengths drops pieces without words first.
bool similar(std::uint64_t a, std::uint64_t b) {
    const double hi = static_cast<double>(std::max(a, b));
    const double lo = static_cast<double>(std::min(a, b));
    return hi / lo <= kSimilarRatio;
}

// Marks the paragraphs of each run of three or more in which neighbours are similar. Only
// neighbours are compared, so lengths may drift far from the run's first paragraph and still
// belong to it.
void mark_monotonous(std::vector<ParagraphInfo>& paragraphs) {
    const std::size_t n = paragraphs.size();
    if (n < 3) return;
    std::size_t j = 0;
    while (j < n) {
        std::size_t last = j;
        while (last + 1 < n && similar(paragraphs[last].word_count, paragraphs[last + 1].word_count)) ++last;
        if (last - j + 1 >= 3) {
            for (std::size_t k = j; k <= last; ++k) paragraphs[k].monotonous = true;
        }
        // The pair (last, last + 1) has already failed the test, so no run can cross this point.
        j = last + 1;
    }
}

}  // namespace

ParagraphChapter paragraph_lengths(std::string_view text) {
    ParagraphChapter out;
    const std::u32string chars = text_utils::to_chars(text);
    // "\r\n\r\n" holds no "\n\n", so the first split leaves such breaks whole for the second. The
    // pieces view `chars`, which stays alive to the end of the method.
    const auto pieces = split_pieces(split_pieces({{0, chars}}, U"\n\n"), U"\r\n\r\n");
    for (const Piece& piece : pieces) {
        const std::string trimmed = text_utils::to_utf8(text_utils::trim_white(piece.chars));
        const std::uint64_t words = text_utils::count_words(trimmed);
        if (words == 0) continue;
        // piece.start is taken before trimming, so it can point at leading white space that the
        // preview no longer shows.
        out.paragraphs.push_back({words, piece.start, first_chars(trimmed, 80), false});
    }
    mark_monotonous(out.paragraphs);

    const std::size_t n = out.paragraphs.size();
    out.total_paragraphs = n;
    if (n == 0) return out;
    double sum = 0.0;
    for (const ParagraphInfo& p : out.paragraphs) sum += static_cast<double>(p.word_count);
    const double mean = sum / static_cast<double>(n);
    double squares = 0.0;
    for (const ParagraphInfo& p : out.paragraphs) {
        const double d = static_cast<double>(p.word_count) - mean;
        squares += d * d;
    }
    // Divides by n, not n - 1. Lengths 2, 4 and 6 have mean 4 and squares summing to 8, so sd is
    // about 1.633, reported as 1.6 with a variation of 40.8 percent.
    const double sd = n == 1 ? 0.0 : std::sqrt(squares / static_cast<double>(n));
    out.avg_length = round_to(mean, 1);
    out.std_dev = round_to(sd, 1);
    out.variation_pct = mean > 0 ? std::round(sd / mean * 100.0 * 10.0) / 10.0 : 0.0;
    return out;
}

}  // namespace tlw::analysis
