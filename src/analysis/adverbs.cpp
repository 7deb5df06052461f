// Adverbs in dialogue attributions: the adverbs near a speech verb in the narration around each
// quotation (*she said softly*), each with its nearest speech verb, marked redundant when the adverb
// only repeats what the verb says (*whispered softly*).
//
// The word lists are committed text files embedded in the program, one word a line (the redundancy
// table one row a line, "verb forms : adverbs"); scripts/analysis/check_wordlists.py recounts them.
// The manner-adverb list is the adverb table of `wordlists`.
#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "analysis/analysis.hpp"
#include "text_utils/text_utils.hpp"
#include "text_utils/utf8.hpp"
#include "wordlists/wordlists.hpp"

// Each list is a byte array with its size beside it. The word views below point straight into
// these arrays, which last as long as the program, so no word is copied.
extern "C" const unsigned char tlw_speech_verbs[];
extern "C" const std::size_t tlw_speech_verbs_size;
extern "C" const unsigned char tlw_ly_exceptions[];
extern "C" const std::size_t tlw_ly_exceptions_size;
extern "C" const unsigned char tlw_non_manner[];
extern "C" const std::size_t tlw_non_manner_size;
extern "C" const unsigned char tlw_redundancy[];
extern "C" const std::size_t tlw_redundancy_size;

namespace tlw::analysis {

namespace {

// Empty pieces are dropped, so doubled or trailing separators do no harm: "a  b " split at a space
// gives "a" and "b". The pieces are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        // Without a further separator find returns npos; the minimum turns that into the end of
        // the text, so the last piece is kept.
        const std::size_t next = std::min(text.find(separator, at), text.size());
        if (next > at) out.push_back(text.substr(at, next - at));
        at = next + 1;
    }
    return out;
}

std::vector<std::string_view> lines_of(const unsigned char* data, std::size_t size) {
    return split(std::string_view(reinterpret_cast<const char*>(data), size), '\n');
}

// A line such as "whispered whispers : softly quietly" gives two verbs and two adverbs. Lines
// without " : " are skipped.
std::vector<RedundancyRow> parse_redundancy() {
    std::vector<RedundancyRow> rows;
    for (std::string_view line : lines_of(tlw_redundancy, tlw_redundancy_size)) {
        const std::size_t colon = line.find(" : ");
        if (colon == std::string_view::npos) continue;
        rows.push_back({split(line.substr(0, colon), ' '), split(line.substr(colon + 3), ' ')});
    }
    return rows;
}

using WordSet = std::unordered_set<std::string_view>;

// Lookup forms of the lists. `verb_row` holds indices into redundancy_table(), whose order is
// fixed once built.
struct Lists {
    WordSet speech;
    WordSet manner;
    WordSet ly_exceptions;
    WordSet non_manner;
    std::unordered_map<std::string_view, std::size_t> verb_row;  // verb form → its redundancy row
};

const Lists& lists() {
    // Built on the first call and only read afterwards; initialisation of a function static is
    // thread-safe.
    static const Lists l = [] {
        Lists out;
        for (std::string_view w : speech_verbs()) out.speech.insert(w);
        for (std::string_view w : wordlists::adverbs()) out.manner.insert(w);
        for (std::string_view w : ly_exceptions()) out.ly_exceptions.insert(w);
        for (std::string_view w : non_manner_words()) out.non_manner.insert(w);
        const auto rows = redundancy_table();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // emplace keeps the first entry, so a verb listed in two rows uses the earlier row
            // alone.
            for (std::string_view v : rows[r].verbs) out.verb_row.emplace(v, r);
        }
        return out;
    }();
    return l;
}

// Expects a lower-case word. The exceptions bar only the suffix rule: a word in the manner list
// counts even if it is also an exception. "fly" fails on length, while "only" passes unless it is
// listed.
bool is_adverb(const std::string& w, const Lists& l) {
    if (l.manner.contains(w)) return true;
    return w.size() >= 4 && w.ends_with("ly") && !l.ly_exceptions.contains(w);
}

// Both words must be lower case and match a listed form exactly; a verb without a row is never
// redundant.
bool is_redundant(const std::string& verb, const std::string& adverb, const Lists& l) {
    const auto row = l.verb_row.find(verb);
    if (row == l.verb_row.end()) return false;
    const auto& adverbs = redundancy_table()[row->second].adverbs;
    return std::find(adverbs.begin(), adverbs.end(), adverb) != adverbs.end();
}

// Counts characters rather than bytes, so no UTF-8 sequence is cut. 50 characters stay whole; 51
// become the first 47 plus three dots, again 50.
std::string shorten_snippet(const std::string& inner) {
    const std::u32string chars = text_utils::to_chars(inner);
    if (chars.size() <= 50) return inner;
    return text_utils::to_utf8(std::u32string_view(chars).substr(0, 47)) + "...";
}

}  // namespace

std::span<const std::string_view> speech_verbs() {
    static const std::vector<std::string_view> words = lines_of(tlw_speech_verbs, tlw_speech_verbs_size);
    return words;
}

std::span<const std::string_view> ly_exceptions() {
    static const std::vector<std::string_view> words = lines_of(tlw_ly_exceptions, tlw_ly_exceptions_size);
    return words;
}

std::span<const std::string_view> non_manner_words() {
    static const std::vector<std::string_view> words = lines_of(tlw_non_manner, tlw_non_manner_size);
    return words;
}

// The rows are parsed once and kept, so the returned span and the indices in Lists stay valid.
std::span<const RedundancyRow> redundancy_table() {
    static const std::vector<RedundancyRow> rows = parse_redundancy();
    return rows;
}

// For each quotation, takes the narration tokens within 60 characters, requires a speech verb
// among them, then pairs each adverb there with its nearest speech verb. Totals and the ranking
// are completed after the last chapter.
AdverbAnalysis adverb_analysis(const std::vector<db::ChapterText>& chapters) {
    const Lists& l = lists();
    AdverbAnalysis out;
    std::unordered_map<std::string, std::size_t> counted;  // adverb → its place in top_adverbs
    std::set<std::pair<std::int64_t, std::uint64_t>> blocks;
    for (const db::ChapterText& chapter : chapters) {
        const std::vector<text_utils::DialogueSpan> spans = text_utils::extract_dialogue(chapter.text->text);
        out.total_dialogue_spans += spans.size();
        if (spans.empty()) continue;
        const IndexedText text(chapter.text->text);
        const std::u32string_view all = text.chars();
        const std::size_t n = all.size();

        // The narration's tokens: dialogue gives none, and the tokens on either side of a span are
        // neighbours.
        std::vector<Token> tokens;
        // Walks the gaps between quotations; this relies on the spans coming in text order.
        std::size_t cursor = 0;
        // Each gap is tokenised on its own, so words on either side of a quotation cannot fuse.
        // Passing `from` as the base makes positions count from the chapter's start and keeps
        // `tokens` ascending, as the binary search below needs.
        auto narrative = [&](std::size_t from, std::size_t to) {
            std::vector<Token> part = tokenize_with_positions(all.substr(from, to - from), from);
            tokens.insert(tokens.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        };
        for (const text_utils::DialogueSpan& span : spans) {
            if (cursor < span.start) narrative(cursor, span.start);
            cursor = span.end;
        }
        if (cursor < n) narrative(cursor, n);

        // Windows of close quotations overlap. An adverb is reported once, under the first
        // quotation that reaches it.
        std::unordered_set<std::uint64_t> seen;
        for (const text_utils::DialogueSpan& span : spans) {
            // Positions are unsigned, so a start of 40 must be clamped to 0 rather than wrap
            // around.
            const std::uint64_t from = span.start < 60 ? 0 : span.start - 60;
            const std::uint64_t to = std::min<std::uint64_t>(span.end + 60, n);
            const auto first = std::lower_bound(tokens.begin(), tokens.end(), from,
                                                [](const Token& t, std::uint64_t at) { return t.position < at; });
            std::size_t begin = static_cast<std::size_t>(first - tokens.begin());
            std::size_t end = begin;
            bool has_verb = false;
            while (end < tokens.size() && tokens[end].position < to) {
                has_verb = has_verb || l.speech.contains(tokens[end].lower);
                ++end;
            }
            // A window without a speech verb is taken as plain narration, and its adverbs are
            // ignored.
            if (!has_verb) continue;
            for (std::size_t i = begin; i < end; ++i) {
                const Token& t = tokens[i];
                if (!is_adverb(t.lower, l) || l.non_manner.contains(t.lower) || seen.contains(t.position)) continue;
                const Token* verb = nullptr;
                std::uint64_t nearest = 0;
                // The search covers five tokens each way in the whole chapter's narration, so the
                // verb may lie outside the window or across a quotation. The upper bound cannot
                // underflow, since token i exists.
                const std::size_t lo = i < 5 ? 0 : i - 5;
                const std::size_t hi = std::min(i + 5, tokens.size() - 1);
                for (std::size_t j = lo; j <= hi; ++j) {
                    if (j == i || !l.speech.contains(tokens[j].lower)) continue;
                    // Distance is in characters between word starts, the smaller subtracted from
                    // the larger. With the strict comparison below, a tie goes to the earlier
                    // verb.
                    const std::uint64_t d = tokens[j].position > t.position ? tokens[j].position - t.position
                                                                            : t.position - tokens[j].position;
                    if (verb == nullptr || d < nearest) {
                        verb = &tokens[j];
                        nearest = d;
                    }
                }
                if (verb == nullptr) continue;
                seen.insert(t.position);
                AdverbInstance a;
                a.adverb = t.text;
                a.speech_verb = verb->text;
                a.dialogue_snippet = shorten_snippet(span.inner);
                a.context = context_snippet(text, t.position, t.position + t.length, 80);
                a.chapter_id = chapter.chapter.id;
                a.chapter_title = chapter.chapter.title;
                a.char_position = t.position;
                a.redundant = is_redundant(verb->lower, t.lower, l);
                // The size before insertion is the index the new entry will take; a known adverb
                // gets its old index back. `top_adverbs` must therefore not be reordered until
                // counting ends.
                const auto [place, added] = counted.emplace(t.lower, out.top_adverbs.size());
                if (added) out.top_adverbs.push_back({t.lower, 0});
                ++out.top_adverbs[place->second].count;
                // Adverbs in the same 100-character block count as one attribution: 130 and 180
                // share block 1, while 199 and 201 count as two.
                blocks.emplace(a.chapter_id, a.char_position / 100);
                out.redundant_count += a.redundant ? 1 : 0;
                out.instances.push_back(std::move(a));
            }
        }
    }
    out.total_instances = out.instances.size();
    out.attributions_with_adverbs = blocks.size();
    // The stable sort leaves equal counts in the order first met. The indices in `counted` no
    // longer apply after it.
    std::stable_sort(out.top_adverbs.begin(), out.top_adverbs.end(),
                     [](const AdverbFrequency& a, const AdverbFrequency& b) { return a.count > b.count; });
    return out;
}

}  // namespace tlw::analysis
