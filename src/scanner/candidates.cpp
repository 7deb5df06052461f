/*
 * Finds capitalised words and phrases that the known names do not cover and tallies them over
 * chapters. The order of use is build_known_set, a CandidateTally over that set, add_chapter for
 * each chapter, then result. The tally holds the set by reference, so the set must outlive it.
 * add_chapter cuts the text into capitalised runs, normalises what they yield and drops what is
 * known or overlaps a mention; count files the rest in candidates_, with index_ giving each text's
 * place there. Runs are measured in code points but words are held as UTF-8, so the two lengths
 * must not be mixed.
 */
#include "scanner/candidates.hpp"

#include <algorithm>

#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::scanner {

// The size is written here and in the header: an extra entry fails to compile, but a missing one
// leaves an empty view at the end, so change both with the list. Apostrophes must be ASCII, since
// build_known_set derives the curly spelling from them.
const std::array<std::string_view, 219> COMMON_CAPITALIZED_WORDS = {
    "I",        "I'm",      "I'll",    "I'd",       "I've",     "It",        "It's",     "He",        "He's",
    "He'd",     "He'll",    "She",     "She's",     "She'd",    "She'll",    "We",       "We're",     "We'll",
    "We've",    "We'd",     "They",    "They're",   "They'll",  "They've",   "They'd",   "You",       "You're",
    "You'll",   "You've",   "You'd",   "That",      "That's",   "This",      "There",    "There's",   "What",
    "What's",   "Where",    "Where's", "When",      "When's",   "Who",       "Who's",    "Why",       "How",
    "How's",    "Don't",    "Didn't",  "Doesn't",   "Won't",    "Wouldn't",  "Can't",    "Couldn't",  "Shouldn't",
    "Wasn't",   "Weren't",  "Isn't",   "Aren't",    "Haven't",  "Hasn't",    "Hadn't",   "Let",       "Let's",
    "Just",     "But",      "And",     "The",       "Then",     "Not",       "No",       "Yes",       "So",
    "Or",       "If",       "My",      "His",       "Her",      "Its",       "Our",      "Your",      "Their",
    "Some",     "Any",      "All",     "Do",        "Did",      "Does",      "Has",      "Have",      "Had",
    "Was",      "Were",     "Will",    "Would",     "Could",    "Should",    "May",      "Might",     "Been",
    "Being",    "Going",    "Come",    "Said",      "Tell",     "Told",      "Chapter",  "Part",      "Scene",
    "Act",      "Monday",   "Tuesday", "Wednesday", "Thursday", "Friday",    "Saturday", "Sunday",    "January",
    "February", "March",    "April",   "May",       "June",     "July",      "August",   "September", "October",
    "November", "December", "Mr",      "Mrs",       "Ms",       "Miss",      "Dr",       "Prof",      "Sir",
    "Lord",     "Lady",     "King",    "Queen",     "Prince",   "Princess",  "Captain",  "General",   "Uncle",
    "Aunt",     "Dear",     "English", "French",    "German",   "Spanish",   "American", "British",   "God",
    "Oh",       "Ah",       "Well",    "Now",       "Here",     "Right",     "OK",       "Okay",      "One",
    "Two",      "Three",    "Four",    "Five",      "Six",      "Seven",     "Eight",    "Nine",      "Ten",
    "First",    "Second",   "Third",   "Last",      "Next",     "New",       "Old",      "Much",      "Many",
    "Most",     "More",     "Very",    "Really",    "Still",    "After",     "Before",   "During",    "Since",
    "Until",    "While",    "About",   "Above",     "Below",    "Between",   "Through",  "Every",     "Each",
    "Both",     "Either",   "Neither", "Never",     "Always",   "Sometimes", "Perhaps",  "Maybe",     "Even",
    "Already",  "Enough",   "Too",     "Also",      "Again",    "Away",      "Back",     "Down",      "Off",
    "Out",      "Over",     "Up",
};

namespace {

constexpr char32_t kRightQuote = U'\u2019';
constexpr char32_t kLeftQuote = U'\u2018';

bool is_alphanumeric(char32_t c) { return text_utils::is_letter(c) || text_utils::is_digit(c); }
bool is_capital(char32_t c) { return text_utils::has_uppercase_property(c); }
// Both apostrophes count, so "O’Brien" and "Anna’s" are one word each. U+2018 does not, so an
// opening quotation mark ends a word.
bool is_word_char(char32_t c) { return is_alphanumeric(c) || c == U'\'' || c == kRightQuote; }
bool is_sentence_mark(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == U':' || c == U'\u2014'; }

// The search resumes after the inserted text, so a replacement is not scanned again. `from` must
// not be empty, since an empty string is found at every position.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// True when the run starting at `s` opens a sentence: nothing but spaces, quotation marks and other
// punctuation stands between it and a sentence mark or the text's start.
bool opens_sentence(std::u32string_view chars, std::size_t s) {
    // `i` stays one past the character looked at, which keeps the unsigned index from wrapping
    // below 0. In `He left. "Mary` the quotation mark and space are passed over and the full stop
    // gives true; in "left, Mary" the "t" gives false. A line break decides nothing by itself.
    for (std::size_t i = s; i > 0; --i) {
        const char32_t c = chars[i - 1];
        if (is_sentence_mark(c)) return true;
        if (is_alphanumeric(c)) return false;
    }
    return true;
}

}  // namespace

std::string normalize_candidate(std::string_view text) {
    std::string out(text);
    replace_all(out, "\u2019", "'");
    replace_all(out, "\u2018", "'");
    // The apostrophe is ASCII by now, so the ending is two bytes: "Anna’s" has become "Anna's" and
    // is cut to "Anna". A bare "'s" becomes empty.
    if (out.size() >= 2 && (out.ends_with("'s") || out.ends_with("'S"))) out.resize(out.size() - 2);
    return out;
}

KnownSet build_known_set(const std::vector<db::Entity>& entities, const std::vector<std::string>& ignored_words) {
    KnownSet known;
    for (const db::Entity& e : entities) {
        known.insert(text_utils::lower_full(e.name));
        for (const std::string& alias : e.aliases) known.insert(text_utils::lower_full(alias));
    }
    for (const std::string& word : ignored_words) known.insert(text_utils::lower_full(word));
    // Collected apart, because inserting into the set while looping over it could rehash it and
    // invalidate the iterator. An alias "Anna's" ends up as both "anna's" and "anna".
    std::vector<std::string> normalised;
    normalised.reserve(known.size());
    for (const std::string& text : known) normalised.push_back(text_utils::lower_full(normalize_candidate(text)));
    known.insert(normalised.begin(), normalised.end());
    for (std::string_view word : COMMON_CAPITALIZED_WORDS) {
        std::string lower = text_utils::lower_full(word);
        // Lookups compare bytes, so "don't" and "don’t" need an entry each. Without an apostrophe
        // both texts are equal and the second insert changes nothing.
        std::string curly = lower;
        replace_all(curly, "'", "\u2019");
        known.insert(std::move(curly));
        known.insert(std::move(lower));
    }
    return known;
}

bool is_unknown_candidate(std::string_view word, const KnownSet& known) {
    // The length is in bytes: "A" is turned away, while "É" takes two bytes and passes. The test
    // also ensures there is a first character to decode.
    if (word.size() < 2) return false;
    if (!is_capital(text_utils::decode_utf8(word, 0).code_point)) return false;
    const std::string lower = text_utils::lower_full(word);
    // With "anna" known, "Anna's" is missed by the first lookup as "anna's" and caught by the
    // second as "anna".
    return !known.contains(lower) && !known.contains(normalize_candidate(lower));
}

std::string candidate_context(std::u32string_view chars, std::size_t start, std::size_t end) {
    const std::size_t n = chars.size();
    // `start` is limited first because std::clamp needs a lower bound no greater than the upper.
    // Afterwards start <= end <= n holds for any arguments, and an inverted range becomes empty.
    start = std::min(start, n);
    end = std::clamp(end, start, n);
    std::size_t from = 0;
    std::size_t spaces = 0;
    // With one-letter words at even positions and spaces at odd ones, a run at [50, 51) meets its
    // twentieth space backwards at 11, so `from` is 12. Forwards it is at 89, so `to` is 90 and
    // that space is kept.
    for (std::size_t i = start; i > 0; --i) {
        if (text_utils::is_white_space(chars[i - 1]) && ++spaces == kCandidateContextSpaces) {
            from = i - 1 == 0 ? 0 : i;
            break;
        }
    }
    std::size_t to = n;
    spaces = 0;
    for (std::size_t i = end; i < n; ++i) {
        if (text_utils::is_white_space(chars[i]) && ++spaces == kCandidateContextSpaces) {
            to = i + 1;
            break;
        }
    }
    return text_utils::to_utf8(chars.substr(from, to - from));
}

void CandidateTally::add_chapter(std::int64_t chapter_id, const std::string& chapter_title, std::u32string_view chars,
                                 const std::vector<Mention>& mentions) {
    const std::size_t n = chars.size();
    // True when [from, to) overlaps a mention; mentions never overlap, so their ends ascend too.
    auto overlaps_mention = [&](std::size_t from, std::size_t to) {
        // Binary search for the first mention ending after `from`; those before it end too early
        // to overlap. With mentions [0, 4) and [10, 15), the span [4, 10) picks the second, whose
        // start is not below 10, so touching is no overlap.
        auto after = std::upper_bound(mentions.begin(), mentions.end(), from,
                                      [](std::size_t at, const Mention& m) { return at < m.end; });
        return after != mentions.end() && after->start < to;
    };

    std::size_t i = 0;
    while (i < n) {
        const char32_t c = chars[i];
        if (!text_utils::is_letter(c)) {
            ++i;
            continue;
        }
        if (!is_capital(c)) {
            // A lowercase word, skipped whole: "o'Brien" is one word, "o’Brien" ends before the B.
            while (i < n && (is_alphanumeric(chars[i]) || chars[i] == U'\'')) ++i;
            continue;
        }

        // A capitalised run: words of word characters joined by single ASCII spaces before a capital.
        const std::size_t s = i;
        std::vector<std::string> words;
        while (true) {
            const std::size_t from = i;
            while (i < n && is_word_char(chars[i])) ++i;
            words.push_back(text_utils::to_utf8(chars.substr(from, i - from)));
            // The space is consumed once a capital is seen after it, so the run ends with its last
            // word: in "saw Mary Jane leave" it is [4, 13). Two spaces or a line break end the
            // run.
            if (i + 1 < n && chars[i] == U' ' && is_capital(chars[i + 1])) {
                ++i;
                continue;
            }
            break;
        }
        const std::size_t e = i;

        std::vector<std::string> found;
        // A sentence's first word is capitalised anyway, so it is dropped and later words are
        // taken singly: "Yesterday Mary Jane" yields "Mary" and "Jane". Elsewhere "saw Mary Jane"
        // yields "Mary Jane", looked up as a whole even if "mary" is known.
        if (opens_sentence(chars, s)) {
            for (std::size_t w = 1; w < words.size(); ++w) {
                if (words[w].size() >= 2) found.push_back(words[w]);
            }
        } else if (words.size() == 1) {
            if (words[0].size() >= 2) found.push_back(words[0]);
        } else {
            std::string joined = words[0];
            for (std::size_t w = 1; w < words.size(); ++w) joined += " " + words[w];
            found.push_back(std::move(joined));
        }

        for (const std::string& candidate : found) {
            const std::string text = normalize_candidate(candidate);
            // The length is tested again because normalising can shorten a word: "A's" becomes
            // "A".
            if (text.size() < 2 || !is_unknown_candidate(text, known_)) continue;
            // The span starts at the run's start even for a later word of a sentence-opening run.
            if (overlaps_mention(s, s + text_utils::to_chars(text).size())) continue;
            // The run's bounds are passed, not the word's, so candidates from one run share a
            // position and passage.
            count(text, chapter_id, chapter_title, chars, s, e);
        }
    }
}

void CandidateTally::count(const std::string& text, std::int64_t chapter_id, const std::string& chapter_title,
                           std::u32string_view chars, std::size_t start, std::size_t end) {
    // size() is read before the push_back, so a new text maps to the slot it is about to fill.
    // Indexes are stored because pointers would dangle when the vector grows.
    auto [at, added] = index_.try_emplace(text, candidates_.size());
    if (added) candidates_.push_back(EntityCandidate{text, 0, {}});
    EntityCandidate& candidate = candidates_[at->second];
    ++candidate.count;
    // Counting goes on once the places are full: a text met 35 times has count 35 and 20
    // locations.
    if (candidate.locations.size() < kCandidateLocations) {
        candidate.locations.push_back(
            CandidateLocation{chapter_id, chapter_title, candidate_context(chars, start, end), start});
    }
}

std::vector<EntityCandidate> CandidateTally::result(std::uint64_t min_count) const {
    std::vector<EntityCandidate> out;
    for (const EntityCandidate& c : candidates_) {
        if (c.count >= min_count) out.push_back(c);
    }
    // Stability keeps ties in the order first met: Anna 3, Bob 5, Cara 3 become Bob, Anna, Cara.
    std::stable_sort(out.begin(), out.end(),
                     [](const EntityCandidate& a, const EntityCandidate& b) { return a.count > b.count; });
    return out;
}

}  // namespace tlw::scanner
