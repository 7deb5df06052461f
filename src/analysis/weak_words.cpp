// Weak words: the filler words, weakening intensifiers and wordy stock phrases of a fixed table, found
// token by token (so a phrase also matches across punctuation), first entry first, never overlapping.
#include <algorithm>
#include <array>

#include "analysis/analysis.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::analysis {

namespace {

// The order is part of the behaviour: at a given token the earliest matching entry wins, and an
// entry's index also selects its token sequence and its list of matches. Entries must be lower
// case, since they are compared with lowered tokens. The array size has to equal the number of
// entries: a larger one would add empty strings, whose empty sequences match without consuming a
// token, so the scan would not advance.
constexpr std::array<std::string_view, 33> kWeakWords{"very",
                                                      "really",
                                                      "quite",
                                                      "rather",
                                                      "fairly",
                                                      "somewhat",
                                                      "extremely",
                                                      "incredibly",
                                                      "absolutely",
                                                      "totally",
                                                      "completely",
                                                      "utterly",
                                                      "literally",
                                                      "definitely",
                                                      "certainly",
                                                      "probably",
                                                      "virtually",
                                                      "actually",
                                                      "basically",
                                                      "essentially",
                                                      "just",
                                                      "simply",
                                                      "somehow",
                                                      "began to",
                                                      "started to",
                                                      "tried to",
                                                      "suddenly",
                                                      "in order to",
                                                      "due to the fact that",
                                                      "needless to say",
                                                      "at the end of the day",
                                                      "for the most part",
                                                      "as a matter of fact"};

}  // namespace

// The span points at a table with static storage, so it stays valid for the whole run of the
// program.
std::span<const std::string_view> weak_words() { return kWeakWords; }

// Splits each entry at its spaces and keeps the table's order, so sequence e belongs to
// kWeakWords[e]: "in order to" becomes three words and "very" becomes one.
std::vector<std::vector<std::string>> weak_word_token_sequences() {
    std::vector<std::vector<std::string>> out;
    for (std::string_view entry : kWeakWords) {
        std::vector<std::string> words;
        std::size_t at = 0;
        while (at < entry.size()) {
            // With no further space, find gives npos, which is clipped to the entry's end. The
            // last word is then cut like the others, and `at` moves past the end and stops the
            // loop.
            const std::size_t space = std::min(entry.find(' ', at), entry.size());
            if (space > at) words.emplace_back(entry.substr(at, space - at));
            at = space + 1;
        }
        out.push_back(std::move(words));
    }
    return out;
}

// Walks each chapter's tokens once, trying the table's sequences at each position, and collects
// matches per entry in chapter and text order. Entries without a match are left out of the
// results.
WeakWordAnalysis weak_word_analysis(const std::vector<db::ChapterText>& chapters) {
    const auto sequences = weak_word_token_sequences();
    std::vector<std::vector<WeakWordMatch>> found(sequences.size());
    WeakWordAnalysis out;
    for (const db::ChapterText& chapter : chapters) {
        const IndexedText text(chapter.text->text);
        const std::vector<Token> tokens = tokenize_with_positions(text.chars(), 0);
        // Counts all tokens, matched or not, by the same tokenizer that the matching uses.
        out.total_manuscript_words += tokens.size();
        std::size_t i = 0;
        while (i < tokens.size()) {
            // sequences.size() stands for "no match", as it is one past the last valid index.
            std::size_t matched = sequences.size();
            for (std::size_t e = 0; e < sequences.size() && matched == sequences.size(); ++e) {
                const auto& words = sequences[e];
                // The sequence would run past the last token. Shorter entries later in the table
                // may still fit, so the search goes on.
                if (i + words.size() > tokens.size()) continue;
                bool equal = true;
                // Only tokens are compared, so "in order, to" matches "in order to": the comma
                // belongs to no token.
                for (std::size_t k = 0; k < words.size() && equal; ++k) equal = tokens[i + k].lower == words[k];
                if (equal) matched = e;
            }
            if (matched == sequences.size()) {
                ++i;
                continue;
            }
            const Token& last = tokens[i + sequences[matched].size() - 1];
            const std::size_t start = tokens[i].position;
            // The end is exclusive and taken from the last token, so a phrase's span includes
            // whatever stands between its words. In "He was very tired", "very" starts at 7 and
            // ends at 11.
            const std::size_t end = last.position + last.length;
            found[matched].push_back({std::string(kWeakWords[matched]), chapter.chapter.id, chapter.chapter.title,
                                      start, text.slice(start, end), context_snippet(text, start, end, 60)});
            // Jumps over all the tokens of the match, which keeps matches from overlapping.
            i += sequences[matched].size();
        }
    }
    for (std::size_t e = 0; e < found.size(); ++e) {
        if (found[e].empty()) continue;
        out.total_weak_matches += found[e].size();
        // A braced list is evaluated left to right, so the size is read before the vector is moved
        // away.
        out.results.push_back({std::string(kWeakWords[e]), found[e].size(), std::move(found[e])});
    }
    // The most frequent entries come first, and equal counts are ordered by the entry's text.
    std::stable_sort(out.results.begin(), out.results.end(), [](const WeakWordResult& a, const WeakWordResult& b) {
        if (a.total_count != b.total_count) return a.total_count > b.total_count;
        return a.word < b.word;
    });
    return out;
}

}  // namespace tlw::analysis
