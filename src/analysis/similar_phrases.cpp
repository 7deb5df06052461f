// Similar phrasing: sentences of the book worded alike, in groups linked by chains of similar pairs.
// Two sentences are scored only when they share an indexed word (4 bytes or more, at most 100 index
// entries), when their lengths are within a factor of two, and once per pair; the score mixes word
// order (longest common subsequence) and overlap (Jaccard index of the word sets).
//
// Inside, each candidate's words are numbered, and its distinct words kept sorted with the bit mask
// of the places where each stands. The Jaccard index is then a merge of two sorted lists, and the
// subsequence length comes from the bit-parallel form of the same table (one pass over the other
// sentence's words), which gives exactly the table's count. A pair whose score could not reach the
// threshold even with the longest subsequence its shared words allow is not run through it. Pairs
// are met candidate by candidate rather than word by word; the pairs evaluated, scored and kept are
// the same, and the kept pairs are taken in ascending order.
#include <algorithm>
#include <array>
#include <bit>
#include <unordered_map>
#include <unordered_set>

#include "analysis/analysis.hpp"
#include "text_utils/text_utils.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::analysis {

std::vector<std::string> normalize_sentence(std::string_view text) {
    const std::u32string lowered = text_utils::lower_full_mapped(text_utils::to_chars(text)).chars;
    std::vector<std::string> out;
    std::string word;
    for (char32_t c : lowered) {
        if (c == U'\'' || text_utils::is_letter(c) || text_utils::is_digit(c)) {
            text_utils::append_utf8(c, word);
        } else if (!word.empty()) {
            out.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

double jaccard_similarity(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.empty() || b.empty()) return 0.0;
    const std::unordered_set<std::string> sa(a.begin(), a.end());
    const std::unordered_set<std::string> sb(b.begin(), b.end());
    std::size_t shared = 0;
    for (const std::string& w : sa) shared += sb.contains(w) ? 1 : 0;
    const std::size_t all = sa.size() + sb.size() - shared;
    return all == 0 ? 0.0 : static_cast<double>(shared) / static_cast<double>(all);
}

double order_similarity(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.empty() || b.empty()) return 0.0;
    if (a.size() > 200 || b.size() > 200) return jaccard_similarity(a, b);
    std::vector<std::uint32_t> prev(b.size() + 1, 0);
    std::vector<std::uint32_t> row(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            row[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], row[j - 1]);
        }
        std::swap(prev, row);
    }
    return 2.0 * prev[b.size()] / static_cast<double>(a.size() + b.size());
}

std::size_t find(std::vector<std::size_t>& parents, std::size_t i) {
    std::size_t root = i;
    while (parents[root] != root) root = parents[root];
    while (parents[i] != root) {
        const std::size_t next = parents[i];
        parents[i] = root;
        i = next;
    }
    return root;
}

namespace {

constexpr std::size_t kLcsLimit = 200;    // above this many words the order term is the Jaccard index
constexpr std::size_t kMaskBlocks = 4;    // 256 bits hold the places of a word in 200 words
constexpr std::size_t kMaxEntries = 100;  // a word with more index entries links nothing

using Mask = std::array<std::uint64_t, kMaskBlocks>;

struct DistinctWord {
    std::uint32_t id = 0;
    std::uint32_t count = 0;  // places in the sentence
    Mask places{};            // only for sentences of at most 200 words
};

struct Candidate {
    std::string text;
    std::size_t chapter = 0;  // index in the chapter list
    std::uint64_t position = 0;
    std::vector<std::uint32_t> words;    // word ids in text order
    std::vector<DistinctWord> distinct;  // by id
};

// |a ∩ b| of the distinct words and Σ min(count) of the shared ones (the most a common subsequence
// can hold).
struct Overlap {
    std::size_t shared = 0;
    std::size_t common = 0;
};

Overlap overlap(const Candidate& a, const Candidate& b) {
    Overlap o;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.distinct.size() && j < b.distinct.size()) {
        if (a.distinct[i].id < b.distinct[j].id) {
            ++i;
        } else if (b.distinct[j].id < a.distinct[i].id) {
            ++j;
        } else {
            ++o.shared;
            o.common += std::min(a.distinct[i].count, b.distinct[j].count);
            ++i;
            ++j;
        }
    }
    return o;
}

double jaccard_of(const Candidate& a, const Candidate& b, std::size_t shared) {
    if (a.words.empty() || b.words.empty()) return 0.0;
    const std::size_t all = a.distinct.size() + b.distinct.size() - shared;
    return all == 0 ? 0.0 : static_cast<double>(shared) / static_cast<double>(all);
}

// Longest common subsequence of two sentences of at most 200 words, bit-parallel over `a`'s places:
// V starts all ones over |a| bits; for each word of `b` with places M in `a`, U = V & M and
// V = (V + U) | (V − U); the zero bits of V are the length.
std::size_t lcs_length(const Candidate& a, const Candidate& b) {
    const std::size_t m = a.words.size();
    const std::size_t blocks = (m + 63) / 64;
    Mask v{};
    for (std::size_t k = 0; k < blocks; ++k) v[k] = ~std::uint64_t{0};
    for (std::uint32_t w : b.words) {
        const auto found = std::lower_bound(a.distinct.begin(), a.distinct.end(), w,
                                            [](const DistinctWord& d, std::uint32_t id) { return d.id < id; });
        if (found == a.distinct.end() || found->id != w) continue;  // U = 0 leaves V as it is
        const Mask& places = found->places;
        std::uint64_t carry = 0;
        std::uint64_t borrow = 0;
        for (std::size_t k = 0; k < blocks; ++k) {
            const std::uint64_t u = v[k] & places[k];
            const std::uint64_t sum1 = v[k] + u;
            const std::uint64_t c1 = sum1 < u ? 1 : 0;
            const std::uint64_t sum = sum1 + carry;
            const std::uint64_t c2 = sum < carry ? 1 : 0;
            const std::uint64_t diff1 = v[k] - u;
            const std::uint64_t b1 = v[k] < u ? 1 : 0;
            const std::uint64_t diff = diff1 - borrow;
            const std::uint64_t b2 = diff1 < borrow ? 1 : 0;
            carry = c1 | c2;
            borrow = b1 | b2;
            v[k] = sum | diff;
        }
    }
    std::size_t ones = 0;
    for (std::size_t k = 0; k < blocks; ++k) {
        std::uint64_t block = v[k];
        if (k + 1 == blocks && m % 64 != 0) block &= (std::uint64_t{1} << (m % 64)) - 1;
        ones += static_cast<std::size_t>(std::popcount(block));
    }
    return m - ones;
}

double pair_score(const Candidate& a, const Candidate& b, const Overlap& o) {
    const double jaccard = jaccard_of(a, b, o.shared);
    double order = 0.0;
    if (a.words.empty() || b.words.empty()) {
        order = 0.0;
    } else if (a.words.size() > kLcsLimit || b.words.size() > kLcsLimit) {
        order = jaccard;
    } else {
        order = 2.0 * static_cast<double>(lcs_length(a, b)) / static_cast<double>(a.words.size() + b.words.size());
    }
    return std::min(1.0, 0.6 * order + 0.4 * jaccard);
}

// The most a pair's score can be given its shared words: the subsequence can hold no more than the
// shared places. Rounding is monotonic, so a bound below the threshold means a score below it.
double score_bound(const Candidate& a, const Candidate& b, const Overlap& o) {
    const double jaccard = jaccard_of(a, b, o.shared);
    if (a.words.size() > kLcsLimit || b.words.size() > kLcsLimit) return std::min(1.0, jaccard);
    const double order = 2.0 * static_cast<double>(o.common) / static_cast<double>(a.words.size() + b.words.size());
    return std::min(1.0, 0.6 * order + 0.4 * jaccard);
}

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

std::vector<SimilarGroup> find_similar_phrases(const std::vector<db::ChapterText>& chapters, std::uint64_t min_words,
                                               double min_similarity, SimilarStats* stats) {
    // Candidates, their words numbered in the order first met.
    std::unordered_map<std::string, std::uint32_t, StringHash, std::equal_to<>> ids;
    std::vector<std::string_view> words_of_id;
    std::vector<Candidate> candidates;
    for (std::size_t c = 0; c < chapters.size(); ++c) {
        for (text_utils::Sentence& s : text_utils::extract_sentences(chapters[c].text->text)) {
            std::vector<std::string> words = normalize_sentence(s.text);
            if (words.size() < min_words) continue;
            Candidate cand{std::move(s.text), c, s.start, {}, {}};
            cand.words.reserve(words.size());
            for (std::string& w : words) {
                auto found = ids.find(std::string_view(w));
                if (found == ids.end()) {
                    found = ids.emplace(std::move(w), static_cast<std::uint32_t>(ids.size())).first;
                    words_of_id.push_back(found->first);
                }
                cand.words.push_back(found->second);
            }
            const bool masks = cand.words.size() <= kLcsLimit;
            for (std::size_t i = 0; i < cand.words.size(); ++i) {
                const std::uint32_t id = cand.words[i];
                auto at = std::find_if(cand.distinct.begin(), cand.distinct.end(),
                                       [id](const DistinctWord& d) { return d.id == id; });
                if (at == cand.distinct.end()) {
                    cand.distinct.push_back({id, 0, {}});
                    at = cand.distinct.end() - 1;
                }
                ++at->count;
                if (masks) at->places[i / 64] |= std::uint64_t{1} << (i % 64);
            }
            std::sort(cand.distinct.begin(), cand.distinct.end(),
                      [](const DistinctWord& a, const DistinctWord& b) { return a.id < b.id; });
            candidates.push_back(std::move(cand));
        }
    }

    // The word index: words of 4 bytes or more, one entry per use, in the order first met (ids).
    std::vector<std::vector<std::uint32_t>> index(words_of_id.size());
    for (std::size_t x = 0; x < candidates.size(); ++x) {
        for (std::uint32_t w : candidates[x].words) {
            if (words_of_id[w].size() >= 4) index[w].push_back(static_cast<std::uint32_t>(x));
        }
    }

    struct Kept {
        std::size_t a = 0;
        std::size_t b = 0;
        double score = 0.0;
    };
    std::vector<Kept> kept;
    SimilarStats counts;
    counts.candidates = candidates.size();
    // Every pair that shares a linking word is evaluated once: for each candidate x in turn, the later
    // candidates y on the lists of x's linking words, `met[y] == x` marking those already taken.
    std::vector<std::size_t> met(candidates.size(), SIZE_MAX);
    for (std::size_t x = 0; x < candidates.size(); ++x) {
        const Candidate& cx = candidates[x];
        for (const DistinctWord& word : cx.distinct) {
            const std::vector<std::uint32_t>& entries = index[word.id];
            if (entries.empty() || entries.size() > kMaxEntries) continue;
            for (auto at = std::upper_bound(entries.begin(), entries.end(), x); at != entries.end(); ++at) {
                const std::size_t y = *at;
                if (met[y] == x) continue;
                met[y] = x;
                ++counts.evaluated_pairs;
                const Candidate& cy = candidates[y];
                const std::size_t shorter = std::min(cx.words.size(), cy.words.size());
                const std::size_t longer = std::max(cx.words.size(), cy.words.size());
                if (static_cast<double>(shorter) / static_cast<double>(longer) < 0.5) continue;
                const Overlap o = overlap(cx, cy);
                if (score_bound(cx, cy, o) < min_similarity) continue;
                ++counts.scored_pairs;
                const double score = pair_score(cx, cy, o);
                if (score >= min_similarity) kept.push_back({x, y, score});
            }
        }
    }
    std::sort(kept.begin(), kept.end(),
              [](const Kept& p, const Kept& q) { return p.a != q.a ? p.a < q.a : p.b < q.b; });
    counts.kept_pairs = kept.size();
    if (stats != nullptr) *stats = counts;

    std::vector<std::size_t> parents(candidates.size());
    for (std::size_t i = 0; i < parents.size(); ++i) parents[i] = i;
    std::vector<bool> member(candidates.size(), false);
    for (const Kept& k : kept) {
        member[k.a] = member[k.b] = true;
        const std::size_t ra = find(parents, k.a);
        const std::size_t rb = find(parents, k.b);
        if (ra != rb) parents[ra] = rb;
    }
    // Groups in the order of their first member; members ascending.
    std::vector<std::vector<std::size_t>> groups;
    std::unordered_map<std::size_t, std::size_t> group_of_root;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!member[i]) continue;
        const auto [at, added] = group_of_root.emplace(find(parents, i), groups.size());
        if (added) groups.emplace_back();
        groups[at->second].push_back(i);
    }
    std::vector<double> sums(groups.size(), 0.0);
    std::vector<std::size_t> pairs(groups.size(), 0);
    for (const Kept& k : kept) {
        const std::size_t g = group_of_root.at(find(parents, k.a));
        sums[g] += k.score;
        ++pairs[g];
    }

    std::vector<SimilarGroup> out;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::vector<std::size_t>& members = groups[g];
        std::size_t rep = members.front();
        for (std::size_t m : members) {
            if (candidates[m].text.size() >= candidates[rep].text.size()) rep = m;
        }
        SimilarGroup group;
        group.representative = candidates[rep].text;
        group.count = members.size();
        group.avg_similarity = pairs[g] == 0 ? 0.0 : sums[g] / static_cast<double>(pairs[g]);
        for (std::size_t m : members) {
            const Candidate& c = candidates[m];
            const db::Chapter& chapter = chapters[c.chapter].chapter;
            const double similarity = m == rep ? 1.0 : pair_score(c, candidates[rep], overlap(c, candidates[rep]));
            group.occurrences.push_back({c.text, chapter.id, chapter.title, c.position, similarity});
        }
        out.push_back(std::move(group));
    }
    std::stable_sort(out.begin(), out.end(), [](const SimilarGroup& a, const SimilarGroup& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.avg_similarity > b.avg_similarity;
    });
    if (out.size() > 100) out.resize(100);
    return out;
}

}  // namespace tlw::analysis
