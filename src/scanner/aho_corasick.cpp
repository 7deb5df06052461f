#include "scanner/aho_corasick.hpp"

#include <algorithm>
#include <optional>

namespace tlw::scanner {

namespace {

// Characters below this have their symbol in a plain table (Latin, Greek, Cyrillic, general
// punctuation and most scripts of names); the rest go through a hash map.
constexpr char32_t kLowLimit = 0x3000;

}  // namespace

LeftmostLongestMatcher::LeftmostLongestMatcher(const std::vector<std::u32string>& patterns, std::size_t dense_limit) {
    low_symbols_.assign(kLowLimit, 0);
    std::uint32_t symbols = 0;
    auto symbol_for = [&](char32_t c) {
        std::uint32_t* slot = c < kLowLimit ? &low_symbols_[c] : &high_symbols_[c];
        if (*slot == 0) *slot = ++symbols;
        return *slot;
    };

    // The trie, each state's children unsorted while it grows.
    std::vector<std::vector<Child>> grow(1);
    states_.assign(1, State{});
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        std::uint32_t at = 0;
        for (char32_t c : patterns[p]) {
            const std::uint32_t sym = symbol_for(c);
            std::uint32_t next = 0;
            for (const Child& ch : grow[at]) {
                if (ch.symbol == sym) {
                    next = ch.state;
                    break;
                }
            }
            if (next == 0) {
                next = static_cast<std::uint32_t>(states_.size());
                State s;
                s.depth = states_[at].depth + 1;
                states_.push_back(s);
                grow.emplace_back();
                grow[at].push_back(Child{sym, next});
            }
            at = next;
        }
        if (at != 0 && states_[at].pattern == kNoPattern) states_[at].pattern = static_cast<std::uint32_t>(p);
    }

    // Children laid out together, sorted by symbol; the root's also as a table.
    root_next_.assign(symbols + 1, 0);
    for (std::uint32_t s = 0; s < states_.size(); ++s) {
        auto& list = grow[s];
        std::sort(list.begin(), list.end(), [](const Child& a, const Child& b) { return a.symbol < b.symbol; });
        states_[s].first_child = static_cast<std::uint32_t>(children_.size());
        states_[s].child_count = static_cast<std::uint32_t>(list.size());
        children_.insert(children_.end(), list.begin(), list.end());
    }
    for (const Child& ch : grow[0]) root_next_[ch.symbol] = ch.state;
    grow.clear();

    // Failure links breadth first, so a state's failure is done before the state itself.
    std::vector<std::uint32_t> queue;
    queue.reserve(states_.size());
    queue.push_back(0);
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const std::uint32_t s = queue[q];
        const State& from = states_[s];
        for (std::uint32_t k = 0; k < from.child_count; ++k) {
            const Child ch = children_[from.first_child + k];
            std::uint32_t fail = 0;
            if (s != 0) {
                std::uint32_t f = from.fail;
                while (true) {
                    const std::uint32_t t = child(f, ch.symbol);
                    if (t != 0) {
                        fail = t;
                        break;
                    }
                    if (f == 0) break;
                    f = states_[f].fail;
                }
            }
            State& to = states_[ch.state];
            to.fail = fail;
            if (to.pattern != kNoPattern) {
                to.out = to.pattern;
                to.out_length = to.depth;
            } else {
                to.out = states_[fail].out;
                to.out_length = states_[fail].out_length;
            }
            queue.push_back(ch.state);
        }
    }

    // The full table, row by row in breadth-first order: a state steps where its failure steps,
    // except on its own children.
    row_ = std::size_t{symbols} + 1;
    if (states_.size() > 1 && states_.size() <= dense_limit / row_) {
        dense_.assign(states_.size() * row_, 0);
        std::copy(root_next_.begin(), root_next_.end(), dense_.begin());
        for (std::size_t q = 1; q < queue.size(); ++q) {
            const std::uint32_t s = queue[q];
            const State& st = states_[s];
            std::copy_n(dense_.begin() + static_cast<std::ptrdiff_t>(st.fail * row_), row_,
                        dense_.begin() + static_cast<std::ptrdiff_t>(s * row_));
            for (std::uint32_t k = 0; k < st.child_count; ++k) {
                const Child ch = children_[st.first_child + k];
                dense_[s * row_ + ch.symbol] = ch.state;
            }
        }
    }
}

std::uint32_t LeftmostLongestMatcher::symbol_of(char32_t c) const {
    if (c < kLowLimit) return low_symbols_[c];
    auto found = high_symbols_.find(c);
    return found == high_symbols_.end() ? 0 : found->second;
}

std::uint32_t LeftmostLongestMatcher::child(std::uint32_t state, std::uint32_t symbol) const {
    if (state == 0) return root_next_[symbol];
    const State& s = states_[state];
    const Child* first = children_.data() + s.first_child;
    const Child* last = first + s.child_count;
    if (s.child_count <= 8) {
        for (const Child* c = first; c != last; ++c) {
            if (c->symbol == symbol) return c->state;
        }
        return 0;
    }
    const Child* found =
        std::lower_bound(first, last, symbol, [](const Child& c, std::uint32_t sym) { return c.symbol < sym; });
    return found != last && found->symbol == symbol ? found->state : 0;
}

std::uint32_t LeftmostLongestMatcher::step(std::uint32_t state, char32_t c) const {
    const std::uint32_t sym = symbol_of(c);
    if (sym == 0) return 0;
    if (!dense_.empty()) return dense_[state * row_ + sym];
    while (true) {
        const std::uint32_t next = child(state, sym);
        if (next != 0 || state == 0) return next;
        state = states_[state].fail;
    }
}

std::vector<PatternMatch> LeftmostLongestMatcher::find_all(std::u32string_view text) const {
    std::vector<PatternMatch> out;
    if (empty()) return out;
    std::size_t from = 0;
    while (from < text.size()) {
        // The automaton's state stands for the longest piece just read that begins some pattern, so
        // `i - depth` is the earliest start still open. The best match so far is final once every
        // open start lies after its start: nothing starting earlier or at the same place can follow.
        std::optional<PatternMatch> best;
        std::uint32_t state = 0;
        for (std::size_t i = from; i < text.size();) {
            state = step(state, text[i]);
            ++i;
            const State& s = states_[state];
            if (best && i - s.depth > best->start) break;
            if (s.out != kNoPattern) {
                const std::size_t start = i - s.out_length;
                if (!best || start <= best->start) best = PatternMatch{s.out, start, i};
            }
        }
        if (!best) break;
        out.push_back(*best);
        from = best->end;
    }
    return out;
}

}  // namespace tlw::scanner
