#pragma once
// The prose analyses of the manuscript: chapter statistics, pacing (sentence lengths), paragraph
// lengths, dialogue ranges, readability grades and the entity heat map. Each takes a chapter's plain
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

struct HeatmapEntity {
    std::int64_t id = 0;
    std::string name;
    std::string color;
    std::string entity_type;
};

struct HeatmapData {
    std::vector<HeatmapChapter> chapters;
    std::vector<HeatmapEntity> entities;
    std::vector<std::vector<std::uint64_t>> chapter_grid;  // entity × chapter: mentions
    std::vector<std::vector<std::uint8_t>> sentence_grid;  // entity × book sentence: 0 or 1
    std::vector<std::uint64_t> sentence_chapter_breaks;    // book index of each chapter's first sentence
    std::uint64_t total_sentences = 0;
};
json to_json(const HeatmapData& h);

/// The heat map of the entities chosen by `ids` (in that order; unknown ids skipped, repeated ids
/// repeated), each scanned alone with its own name and aliases, over the chapters in order.
HeatmapData heatmap(const std::vector<db::Entity>& entities, const std::vector<std::int64_t>& ids,
                    const std::vector<db::ChapterText>& chapters);

}  // namespace tlw::analysis
