#pragma once
// The prose analyses of the manuscript: chapter statistics, pacing (sentence lengths), paragraph
// lengths, dialogue ranges, readability grades, the entity heat map, word frequency and clusters,
// weak words, adverbs in dialogue attributions and similar phrasing. Each takes a chapter's plain
// text (the document's top-level blocks joined by a blank line) and builds a plain record; the
// commands read the chapters and send the records' JSON forms.
//
// Records go out as JSON objects with snake_case keys in field order. Doubles are written in
// shortest round-trip form (a non-finite one as null); where a figure is rounded, halves go away from
// zero (`round_to`). Every position is an index in characters (Unicode scalar values) of the text
// analysed, from 0, ends exclusive; previews are cut by characters, never by bytes.
//
// Never: touches the database or the project (the commands hold the project and pass the texts in),
// keeps state between calls, or fails on any text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/chapter_texts.hpp"
#include "db/entities.hpp"

namespace tlw::analysis {

/// `x` rounded to `decimals` decimals, halves away from zero: round(x × 10^d) / 10^d in doubles.
double round_to(double x, int decimals);
/// The first `limit` characters of UTF-8 `text`, or all of it when it has no more.
std::string first_chars(std::string_view text, std::size_t limit);

// ---------------------------------------------------------------- chapter statistics

struct ChapterStats {
    std::int64_t chapter_id = 0;
    std::string chapter_title;
    std::uint64_t total_words = 0;
    std::uint64_t dialogue_words = 0;
    std::uint64_t narrative_words = 0;
    std::uint64_t sentence_count = 0;
    std::uint64_t paragraph_count = 0;
    double avg_sentence_length = 0.0;
    double avg_paragraph_length = 0.0;
    std::uint64_t longest_sentence = 0;
    std::uint64_t shortest_sentence = 0;
    std::uint64_t unique_words = 0;
    double vocabulary_density = 0.0;
};
json to_json(const ChapterStats& s);

/// Number of top-level blocks of a chapter document, pending tracked insertions included; 0 (or a
/// document without the editor's root, or bytes that do not decode) gives 1.
std::uint64_t block_count(std::span<const std::uint8_t> document);

/// Statistics of one chapter's plain text; `blocks` is the document's `block_count`. A text of white
/// space only gives zeros throughout, `paragraph_count` included.
ChapterStats chapter_stats(std::string_view text, std::uint64_t blocks);

// ---------------------------------------------------------------- pacing

struct PacingChapter {
    std::int64_t chapter_id = 0;
    std::string chapter_title;
    std::vector<std::uint64_t> sentence_lengths;
    std::vector<std::uint64_t> sentence_starts;
    std::vector<std::string> sentence_texts;  // first 60 characters of each sentence
};
json to_json(const PacingChapter& p);

PacingChapter pacing(std::string_view text);

// ---------------------------------------------------------------- paragraph lengths

struct ParagraphInfo {
    std::uint64_t word_count = 0;  // never 0
    std::uint64_t char_start = 0;  // the piece's first character, white space before the words included
    std::string preview;           // trimmed text, first 80 characters
    bool monotonous = false;       // in a run of at least three paragraphs of similar length
};
json to_json(const ParagraphInfo& p);

struct ParagraphChapter {
    std::int64_t chapter_id = 0;
    std::string chapter_title;
    std::vector<ParagraphInfo> paragraphs;
    std::uint64_t total_paragraphs = 0;
    double avg_length = 0.0;     // one decimal
    double std_dev = 0.0;        // population standard deviation, one decimal
    double variation_pct = 0.0;  // std_dev / mean × 100 from the unrounded figures, one decimal
};
json to_json(const ParagraphChapter& p);

/// Two neighbouring paragraphs are similar when the larger word count over the smaller is at most this.
inline constexpr double kSimilarRatio = 1.15;

/// Paragraphs are the pieces between "\n\n" (then "\r\n\r\n") that hold a word.
ParagraphChapter paragraph_lengths(std::string_view text);

// ---------------------------------------------------------------- dialogue ranges

struct DialogueRange {
    std::uint64_t char_start = 0;  // the opening mark
    std::uint64_t char_end = 0;    // just after the closing mark
};
json to_json(const DialogueRange& r);

std::vector<DialogueRange> dialogue_ranges(std::string_view text);

/// The diagnostic object of how the dialogue finder sees the text around `pos` (keys alphabetical).
json dialogue_report(std::string_view text, std::uint64_t pos);

// ---------------------------------------------------------------- readability

/// Syllables of one word: the dictionary's count, else the vowel-group rule; at least 1.
std::uint64_t count_syllables(std::string_view word);
/// Number of words in the built-in syllable dictionary.
std::size_t syllable_dictionary_size();

/// Grade of `words` words of `syllables` syllables in `sentences` sentences, unrounded.
double grade(double words, double sentences, double syllables);

struct ReadabilityChapter {
    std::int64_t chapter_id = 0;
    std::string chapter_title;
    double grade_level = 0.0;  // one decimal
    std::uint64_t total_words = 0;
    std::uint64_t total_sentences = 0;
    std::uint64_t total_syllables = 0;
    double avg_words_per_sentence = 0.0;  // one decimal
    double avg_syllables_per_word = 0.0;  // two decimals
    std::vector<double> sentence_grades;  // unrounded
    std::vector<std::uint64_t> sentence_starts;
    std::vector<std::string> sentence_texts;  // first 60 characters
};
json to_json(const ReadabilityChapter& r);

struct ReadabilityAnalysis {
    double manuscript_grade = 0.0;  // from the totals, one decimal
    std::uint64_t manuscript_words = 0;
    std::uint64_t manuscript_sentences = 0;
    std::uint64_t manuscript_syllables = 0;
    std::vector<ReadabilityChapter> chapters;
};
json to_json(const ReadabilityAnalysis& r);

ReadabilityChapter readability(std::string_view text);
/// Adds a chapter's record and its totals, and sets the manuscript grade from the new totals.
void add_chapter(ReadabilityAnalysis& book, ReadabilityChapter chapter);

// ---------------------------------------------------------------- entity heat map

struct HeatmapChapter {
    std::int64_t id = 0;
    std::string title;
};
json to_json(const HeatmapChapter& r);

struct HeatmapEntity {
    std::int64_t id = 0;
    std::string name;
    std::string color;
    std::string entity_type;
};
json to_json(const HeatmapEntity& r);

struct HeatmapData {
    std::vector<HeatmapChapter> chapters;
    std::vector<HeatmapEntity> entities;
    std::vector<std::vector<std::uint64_t>> chapter_grid;  // entity × chapter: mentions
    std::vector<std::vector<std::uint8_t>> sentence_grid;  // entity × book sentence: 0 or 1
    std::vector<std::uint64_t> sentence_chapter_breaks;    // book index of each chapter's first sentence
    std::uint64_t total_sentences = 0;
};
json to_json(const HeatmapData& h);

/// The most ids one heat map takes, repeats included: a grid far taller than a window shows, and a
/// bound on the work and on the answer, which holds a row per id as long as the book's sentences.
inline constexpr std::size_t max_heatmap_ids = 1000;

/// Throws Error "A heat map shows at most 1,000 entities; 1,500 were chosen." past `max_heatmap_ids`.
void check_heatmap_ids(const std::vector<std::int64_t>& ids);

/// The heat map of the entities chosen by `ids` (in that order; unknown ids skipped, repeated ids
/// repeated), each scanned alone with its own name and aliases, over the chapters in order; an
/// entity chosen again is scanned once and its rows copied. Fails as `check_heatmap_ids` does.
HeatmapData heatmap(const std::vector<db::Entity>& entities, const std::vector<std::int64_t>& ids,
                    const std::vector<db::ChapterText>& chapters);

// ---------------------------------------------------------------- word-level helpers

/// A text read once as characters, with the byte offset of each in the UTF-8 text, so that passages
/// found by character index are copied as bytes rather than encoded again.
class IndexedText {
public:
    explicit IndexedText(std::string_view utf8);
    std::u32string_view chars() const { return chars_; }
    std::size_t size() const { return chars_.size(); }
    /// Characters [begin, end) as UTF-8 (a malformed byte of the text comes out as U+FFFD, as read).
    std::string slice(std::size_t begin, std::size_t end) const;

private:
    std::string_view utf8_;
    std::u32string chars_;
    std::vector<std::uint32_t> offsets_;  // one per character and one for the end; empty when malformed
};

/// The passage around the span [start, end) of a text, reaching `radius` characters each way and cut
/// at white space (scanner::cut_window). Word frequency, weak words and adverbs share it.
std::string context_snippet(const IndexedText& text, std::size_t start, std::size_t end, std::size_t radius);

/// One word of `tokenize_with_positions`.
struct Token {
    std::string text;            // as written
    std::string lower;           // full Unicode lower case of `text`
    std::uint64_t position = 0;  // index of its first character, plus the base offset
    std::uint64_t length = 0;    // in characters, of `text`
};

/// Maximal runs of letters, digits (Nd, Nl, No) and apostrophes (U+0027 and U+2019, also at a run's
/// ends, a lone one included) of `chars`, in text order, positions offset by `base`.
std::vector<Token> tokenize_with_positions(std::u32string_view chars, std::uint64_t base);

// ---------------------------------------------------------------- word frequency and clusters

struct WordChapterCount {
    std::int64_t chapter_id = 0;
    std::string chapter_title;
    std::uint64_t count = 0;  // at least 1
};

struct WordCluster {
    std::int64_t chapter_id = 0;
    std::string chapter_title;
    std::uint64_t count = 0;         // occurrences within the window of the cluster's first one
    std::uint64_t window_words = 0;  // the window asked for
    std::string context;             // radius 50, as written
    std::uint64_t char_start = 0;
    std::uint64_t char_end = 0;
};

struct WordFrequency {
    std::string word;  // lower case, without apostrophes at either end
    std::uint64_t total_count = 0;
    std::vector<WordChapterCount> chapters;  // chapter order
    std::vector<WordCluster> clusters;       // empty without a window
};
json to_json(WordFrequency w);

struct WordFrequencyOptions {
    std::uint64_t min_length = 4;  // in UTF-8 bytes of the lowered word
    std::uint64_t min_count = 2;
    std::optional<std::uint64_t> window_size;  // none: no cluster search
};

/// Words are the pieces of the lowered text between characters that are neither letters, digits nor
/// U+0027, stripped of U+0027 at both ends; every non-empty word advances the word index. Positions
/// and lengths are those of the text as written (traced back through the lower-case map), so a
/// character that lowers to several never shifts a later span. Sorted by the largest cluster (with a
/// window) or the total (without), then the total, stably; words that tie keep the order in which
/// they were first met.
std::vector<WordFrequency> word_frequency(const std::vector<db::ChapterText>& chapters,
                                          const WordFrequencyOptions& options);

// ---------------------------------------------------------------- weak words

struct WeakWordMatch {
    std::string word;  // the table entry
    std::int64_t chapter_id = 0;
    std::string chapter_title;
    std::uint64_t char_position = 0;
    std::string matched_text;  // first word's start to last word's end, as written
    std::string context;       // radius 60
};
json to_json(const WeakWordMatch& r);

struct WeakWordResult {
    std::string word;
    std::uint64_t total_count = 0;
    std::vector<WeakWordMatch> matches;  // chapter order, then text order
};
json to_json(const WeakWordResult& r);

struct WeakWordAnalysis {
    std::uint64_t total_manuscript_words = 0;
    std::uint64_t total_weak_matches = 0;
    std::vector<WeakWordResult> results;  // by count descending, then entry in byte order
};
json to_json(const WeakWordAnalysis& w);

/// The 33 entries of the weak-word table, in the order they are tried.
std::span<const std::string_view> weak_words();
/// Each entry of the table split at white space.
std::vector<std::vector<std::string>> weak_word_token_sequences();

WeakWordAnalysis weak_word_analysis(const std::vector<db::ChapterText>& chapters);

// ---------------------------------------------------------------- adverbs in dialogue attributions

struct AdverbFrequency {
    std::string word;  // lower case
    std::uint64_t count = 0;
};
json to_json(const AdverbFrequency& r);

struct AdverbInstance {
    std::string adverb;       // as written
    std::string speech_verb;  // as written
    std::string dialogue_snippet;
    std::string context;  // radius 80
    std::int64_t chapter_id = 0;
    std::string chapter_title;
    std::uint64_t char_position = 0;
    bool redundant = false;
};
json to_json(const AdverbInstance& r);

struct AdverbAnalysis {
    std::uint64_t total_dialogue_spans = 0;
    std::uint64_t attributions_with_adverbs = 0;  // distinct (chapter, position / 100)
    std::uint64_t total_instances = 0;
    std::uint64_t redundant_count = 0;
    std::vector<AdverbFrequency> top_adverbs;  // count descending; ties in the order first counted
    std::vector<AdverbInstance> instances;     // chapter, span, then window-token order
};
json to_json(const AdverbAnalysis& a);

/// The word lists of the adverb analysis, as compiled in (lower-case ASCII words, list order).
std::span<const std::string_view> speech_verbs();
std::span<const std::string_view> ly_exceptions();
std::span<const std::string_view> non_manner_words();
struct RedundancyRow {
    std::vector<std::string_view> verbs;
    std::vector<std::string_view> adverbs;
};
std::span<const RedundancyRow> redundancy_table();

AdverbAnalysis adverb_analysis(const std::vector<db::ChapterText>& chapters);

// ---------------------------------------------------------------- similar phrasing

struct SimilarOccurrence {
    std::string sentence;
    std::int64_t chapter_id = 0;
    std::string chapter_title;
    std::uint64_t char_position = 0;
    double similarity = 0.0;  // against the representative; 1.0 for it
};
json to_json(const SimilarOccurrence& r);

struct SimilarGroup {
    std::string representative;
    std::uint64_t count = 0;
    double avg_similarity = 0.0;
    std::vector<SimilarOccurrence> occurrences;  // candidate order
};
json to_json(const SimilarGroup& g);

/// The lowered text split at every character that is neither a letter, a digit nor U+0027; empty
/// pieces dropped.
std::vector<std::string> normalize_sentence(std::string_view text);
/// Distinct shared words over distinct words of both; 0.0 when either list is empty.
double jaccard_similarity(const std::vector<std::string>& a, const std::vector<std::string>& b);
/// 2 × longest common subsequence / (|a| + |b|); the Jaccard index when either list has more than 200
/// words; 0.0 when either is empty.
double order_similarity(const std::vector<std::string>& a, const std::vector<std::string>& b);
/// Root of `i` in the union-find parent list, every node on the way re-pointed at it.
std::size_t find(std::vector<std::size_t>& parents, std::size_t i);

struct SimilarStats {
    std::uint64_t candidates = 0;
    std::uint64_t evaluated_pairs = 0;
    std::uint64_t scored_pairs = 0;
    std::uint64_t kept_pairs = 0;
};

/// The groups of sentences linked by pairs scoring at least `min_similarity`, largest first, at most
/// 100; `stats` (when given) receives the work done.
std::vector<SimilarGroup> find_similar_phrases(const std::vector<db::ChapterText>& chapters, std::uint64_t min_words,
                                               double min_similarity, SimilarStats* stats = nullptr);

}  // namespace tlw::analysis
