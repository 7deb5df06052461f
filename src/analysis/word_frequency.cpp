// Word frequency and clusters: how often each word of the manuscript occurs, per chapter and in all,
// and the places where one word recurs within a window of a few words of itself.
//
// Words are found in the lowered text but every position and length is traced back to the text as
// written, so that a character lowering to several (U+0130 gives "i" and U+0307) moves no later span.
#include <algorithm>
#include <unordered_map>

#include "analysis/analysis.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::analysis {

json to_json(WordFrequency w) {
    // Built by moving the texts in: a long cluster search answers megabytes of context.
    json chapters = json::array();
    for (WordChapterCount& c : w.chapters) {
        json entry = json::object();
        entry["chapter_id"] = c.chapter_id;
        entry["chapter_title"] = std::move(c.chapter_title);
        entry["count"] = c.count;
        chapters.push_back(std::move(entry));
    }
    json clusters = json::array();
    for (WordCluster& c : w.clusters) {
        json entry = json::object();
        entry["chapter_id"] = c.chapter_id;
        entry["chapter_title"] = std::move(c.chapter_title);
        entry["count"] = c.count;
        entry["window_words"] = c.window_words;
        entry["context"] = std::move(c.context);
        entry["char_start"] = c.char_start;
        entry["char_end"] = c.char_end;
        clusters.push_back(std::move(entry));
    }
    json out = json::object();
    out["word"] = std::move(w.word);
    out["total_count"] = w.total_count;
    out["chapters"] = std::move(chapters);
    out["clusters"] = std::move(clusters);
    return out;
}

namespace {

// One occurrence: its word, its chapter (index in the chapter list), its word index in the chapter,
// and where it stands in the text as written (the piece's first character, quotes included) and how
// many characters of it the word covers.
// (A chapter's text is held in memory as 4-byte characters, so its positions fit 32 bits.)
struct Occurrence {
    std::uint32_t word = 0;
    std::uint32_t chapter = 0;
    std::uint32_t index = 0;
    std::uint32_t position = 0;
    std::uint32_t length = 0;
};

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

bool is_word_char(char32_t c) { return c == U'\'' || text_utils::is_letter(c) || text_utils::is_digit(c); }

std::size_t utf8_bytes(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The manuscript's words: each distinct word numbered in the order first met, and every recorded
// occurrence in chapter and text order.
class WordTable {
public:
    // Records the words of one chapter, `chapter` being its index in the chapter list.
    void count(std::uint32_t chapter, std::u32string_view chars, std::uint64_t min_length) {
        const text_utils::LoweredText lowered = text_utils::lower_full_mapped(chars);
        const std::u32string& low = lowered.chars;
        std::uint32_t word_index = 0;
        std::string word;
        std::size_t i = 0;
        while (i <= low.size()) {
            const std::size_t piece = i;
            while (i < low.size() && is_word_char(low[i])) ++i;
            std::size_t begin = piece;
            std::size_t end = i;
            ++i;  // past the separator (or the text's end)
            while (begin < end && low[begin] == U'\'') ++begin;
            while (end > begin && low[end - 1] == U'\'') --end;
            if (begin == end) continue;
            std::size_t bytes = 0;
            for (std::size_t k = begin; k < end; ++k) bytes += utf8_bytes(low[k]);
            if (bytes >= min_length) {
                word.clear();
                for (std::size_t k = begin; k < end; ++k) {
                    if (low[k] < 0x80) {
                        word.push_back(static_cast<char>(low[k]));
                    } else {
                        text_utils::append_utf8(low[k], word);
                    }
                }
                const auto position = static_cast<std::uint32_t>(lowered.source_of(piece));
                const auto length =
                    static_cast<std::uint32_t>(lowered.source_of(end - 1) + 1 - lowered.source_of(begin));
                occurrences_.push_back({id_of(word), chapter, word_index, position, length});
            }
            ++word_index;
        }
    }

    const std::vector<std::string>& words() const { return words_; }
    const std::vector<Occurrence>& occurrences() const { return occurrences_; }

private:
    std::uint32_t id_of(const std::string& word) {
        auto found = ids_.find(std::string_view(word));
        if (found != ids_.end()) return found->second;
        const auto id = static_cast<std::uint32_t>(words_.size());
        ids_.emplace(word, id);
        words_.push_back(word);
        return id;
    }

    std::unordered_map<std::string, std::uint32_t, StringHash, std::equal_to<>> ids_;
    std::vector<std::string> words_;
    std::vector<Occurrence> occurrences_;
};

// The clusters of one word in one chapter, `words` its occurrences there in text order. Their word
// indexes rise, so the occurrences within the window of occurrence i are a run [lo, hi] that two
// pointers track.
void find_clusters(std::span<const Occurrence> words, std::uint64_t window, std::uint64_t min_count,
                   const IndexedText& text, const db::Chapter& chapter, std::vector<WordCluster>& out) {
    std::size_t lo = 0;
    std::size_t hi = 0;
    std::size_t i = 0;
    while (i < words.size()) {
        const std::uint64_t at = words[i].index;
        while (at - words[lo].index > window) ++lo;  // no overflow, however large the window
        if (hi < i) hi = i;
        while (hi + 1 < words.size() && words[hi + 1].index - at <= window) ++hi;
        const std::uint64_t count = hi - lo + 1;
        if (count < min_count) {
            ++i;
            continue;
        }
        std::uint64_t start = words[i].position;
        std::uint64_t end = std::uint64_t{words[i].position} + words[i].length;
        for (std::size_t j = lo; j <= hi; ++j) {
            start = std::min<std::uint64_t>(start, words[j].position);
            end = std::max(end, std::uint64_t{words[j].position} + words[j].length);
        }
        out.push_back({chapter.id, chapter.title, count, window, context_snippet(text, start, end, 50), start, end});
        i = hi + 1;  // everything up to hi is taken now; taken ones still count for later windows
    }
}

}  // namespace

std::vector<WordFrequency> word_frequency(const std::vector<db::ChapterText>& chapters,
                                          const WordFrequencyOptions& options) {
    std::vector<IndexedText> texts;
    texts.reserve(chapters.size());
    WordTable table;
    for (std::size_t c = 0; c < chapters.size(); ++c) {
        texts.emplace_back(chapters[c].text->text);
        table.count(static_cast<std::uint32_t>(c), texts.back().chars(), options.min_length);
    }

    // The occurrences grouped by word (a counting sort, so each word's stay in chapter and text order).
    const std::vector<Occurrence>& all = table.occurrences();
    std::vector<std::size_t> first(table.words().size() + 1, 0);
    for (const Occurrence& o : all) ++first[o.word + 1];
    for (std::size_t w = 1; w < first.size(); ++w) first[w] += first[w - 1];
    std::vector<Occurrence> grouped(all.size());
    {
        std::vector<std::size_t> next(first.begin(), first.end() - 1);
        for (const Occurrence& o : all) grouped[next[o.word]++] = o;
    }

    std::vector<WordFrequency> out;
    std::vector<std::uint64_t> largest;  // largest cluster count of each listed word
    for (std::size_t w = 0; w < table.words().size(); ++w) {
        const std::span<const Occurrence> occurrences(grouped.data() + first[w], first[w + 1] - first[w]);
        if (occurrences.size() < options.min_count) continue;
        WordFrequency record;
        record.word = table.words()[w];
        record.total_count = occurrences.size();
        for (std::size_t at = 0; at < occurrences.size();) {
            std::size_t stop = at;
            while (stop < occurrences.size() && occurrences[stop].chapter == occurrences[at].chapter) ++stop;
            const std::uint32_t c = occurrences[at].chapter;
            const db::Chapter& chapter = chapters[c].chapter;
            record.chapters.push_back({chapter.id, chapter.title, stop - at});
            if (options.window_size && stop - at >= options.min_count) {
                find_clusters(occurrences.subspan(at, stop - at), *options.window_size, options.min_count, texts[c],
                              chapter, record.clusters);
            }
            at = stop;
        }
        if (options.window_size && record.clusters.empty()) continue;
        std::uint64_t top = 0;
        for (const WordCluster& cluster : record.clusters) top = std::max(top, cluster.count);
        largest.push_back(top);
        out.push_back(std::move(record));
    }

    std::vector<std::size_t> order(out.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (options.window_size && largest[a] != largest[b]) return largest[a] > largest[b];
        return out[a].total_count > out[b].total_count;
    });
    std::vector<WordFrequency> sorted;
    sorted.reserve(out.size());
    for (std::size_t k : order) sorted.push_back(std::move(out[k]));
    return sorted;
}

}  // namespace tlw::analysis
