#include "scanner/text_search.hpp"

#include <algorithm>
#include <optional>

#include "base/errors.hpp"
#include "scanner/window.hpp"
#include "text_utils/text_utils.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"
#include "wordlists/wordlists.hpp"

namespace tlw::scanner {
namespace {

constexpr std::string_view kInvalidPattern = "Invalid search pattern: ";

// A fuzzy pattern grows with the square of its word's length; past this many bytes the engine
// could never compile it, so it is refused before it is written out (a word-type tag in fuzzy mode
// is one word of thousands of characters, whose pattern would take gigabytes).
constexpr std::size_t kMaxFuzzyPatternBytes = 1 << 20;

// Runs one engine call, turning a limit it meets into the invalid-pattern failure.
template <typename Call>
auto pattern_call(Call call) {
    try {
        return call();
    } catch (const Error& e) {
        throw Error(std::string(kInvalidPattern) + e.what());
    }
}

std::string slice(std::u32string_view chars, std::size_t begin, std::size_t end) {
    return text_utils::to_utf8(chars.substr(begin, end - begin));
}

}  // namespace

std::string fuzzy_pattern(std::string_view word) {
    const std::u32string chars = text_utils::to_chars(word);
    std::vector<std::string> escaped;
    escaped.reserve(chars.size());
    for (char32_t c : chars) escaped.push_back(escape_regex(text_utils::to_utf8(std::u32string_view(&c, 1))));
    const auto joined = [&](std::size_t from, std::size_t to) {
        std::string out;
        for (std::size_t i = from; i < to; ++i) out += escaped[i];
        return out;
    };
    const std::size_t n = escaped.size();
    if (n < 3) return joined(0, n);

    std::string out = "(?:" + joined(0, n);
    for (std::size_t p = 0; p < n; ++p) {
        const std::string before = joined(0, p);
        const std::string after = joined(p + 1, n);
        out += "|" + before + "." + after;               // changed
        out += "|" + before + after;                     // left out
        out += "|" + before + escaped[p] + "." + after;  // one added after it
    }
    out += ")";
    return out;
}

Regex build_search_regex(std::string_view query, bool case_sensitive, bool whole_word, bool use_regex, bool fuzzy) {
    // The grouped expansion matches exactly what the listed one does, many times faster.
    const std::string expanded = wordlists::expand_pos_tags_grouped(query);
    const bool has_tags = expanded != query;

    std::string body;
    if (fuzzy) {
        const std::u32string chars = text_utils::to_chars(expanded);
        std::size_t i = 0;
        while (i < chars.size()) {
            if (text_utils::is_white_space(chars[i])) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < chars.size() && !text_utils::is_white_space(chars[j])) ++j;
            const std::string word = text_utils::to_utf8(std::u32string_view(chars).substr(i, j - i));
            if (3 * (j - i) * word.size() > kMaxFuzzyPatternBytes) {
                throw Error(std::string(kInvalidPattern) + "regular expression is too large");
            }
            if (!body.empty()) body += R"(\s+)";
            body += fuzzy_pattern(word);
            i = j;
        }
    } else if (use_regex || has_tags) {
        body = expanded;
    } else {
        body = escape_regex(expanded);
    }
    // The body is grouped so that the boundaries hold for every alternative of an author's
    // expression ("walk|run" as whole words), not just the first and the last.
    if (whole_word || has_tags) body = std::string(kWordBoundary) + "(?:" + body + ")" + std::string(kWordBoundary);

    Regex regex = pattern_call([&] { return Regex::compile(body, !case_sensitive); });
    regex.set_deadline(std::chrono::steady_clock::now() + kSearchTimeLimit);
    return regex;
}

std::vector<CharSpan> search_matches(Regex& regex, std::string_view text) {
    return pattern_call([&] { return regex.find_all(text); });
}

void add_chapter_results(TextSearchResponse& out, std::int64_t chapter_id, const std::string& chapter_title,
                         std::string_view text, Regex& regex, bool merge_nearby) {
    // Matches are grouped as they come and never kept: a pattern may match at every character.
    std::u32string chars;  // made at the first snippet
    const std::size_t first_result = out.results.size();
    std::uint64_t count = 0;
    std::optional<CharSpan> first;  // the open group's first match
    std::size_t group_end = 0;
    const auto close_group = [&] {
        if (!first || out.results.size() >= kMaxResults) return;
        if (chars.empty()) chars = text_utils::to_chars(text);
        const Window w = cut_window(chars, first->start, group_end, {kSearchContextReach, kSearchContextReach});
        TextSearchResult r;
        r.chapter_id = chapter_id;
        r.chapter_title = chapter_title;
        r.matched_text = slice(chars, first->start, first->end);
        r.context = slice(chars, w.begin, w.end);
        r.anchor = slice(chars, first->start - std::min(first->start, kAnchorReach), first->end);
        r.char_position = first->start;
        out.results.push_back(std::move(r));
    };
    pattern_call([&] {
        regex.for_each_match(text, [&](const CharSpan& m) {
            ++count;
            if (first && merge_nearby && m.start <= group_end + kMergeGap) {
                group_end = m.end;
                return;
            }
            close_group();
            first = m;
            group_end = m.end;
        });
    });
    close_group();
    for (std::size_t i = first_result; i < out.results.size(); ++i) out.results[i].match_count = count;
    out.total_matches += count;
}

void add_dialogue_results(std::vector<DialogueResult>& out, std::int64_t chapter_id, const std::string& chapter_title,
                          std::string_view text, Regex& regex) {
    const std::vector<text_utils::DialogueSpan> quotations = text_utils::extract_dialogue(text);
    if (quotations.empty()) return;
    const std::u32string chars = text_utils::to_chars(text);
    for (const text_utils::DialogueSpan& q : quotations) {
        const auto m = pattern_call([&] { return regex.find_first(q.inner); });
        if (!m) continue;
        const std::u32string inner = text_utils::to_chars(q.inner);
        const Window w = cut_window(chars, q.start, q.end, {kDialogueContextBefore, kDialogueContextAfter});
        DialogueResult r;
        r.chapter_id = chapter_id;
        r.chapter_title = chapter_title;
        r.dialogue = q.text;
        r.matched_text = slice(inner, m->start, m->end);
        r.context = slice(chars, w.begin, w.end);
        r.char_position = q.start;
        out.push_back(std::move(r));
    }
}

}  // namespace tlw::scanner
