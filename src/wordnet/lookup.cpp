// The synonym lookup: candidate lemmas through the exception lists, the index and the detachment
// rules, senses ranked by their overlap with the context, and the three tiers of words.
#include <algorithm>
#include <array>

#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"
#include "wordnet/wordnet.hpp"

namespace tlw::wordnet {
namespace {

// Lower case and at least three letters long: extend_tokens lowers each token and drops shorter
// ones before it asks this list.
constexpr std::array<std::string_view, 99> kStopWords = {
    "the",   "and",  "for",     "are",     "but",     "not",       "you",     "all",     "any",   "can",        "had",
    "her",   "was",  "one",     "our",     "out",     "day",       "get",     "has",     "him",   "his",        "how",
    "its",   "may",  "new",     "now",     "old",     "see",       "two",     "who",     "boy",   "did",        "she",
    "use",   "way",  "many",    "then",    "them",    "these",     "some",    "would",   "into",  "more",       "your",
    "than",  "been", "were",    "said",    "each",    "which",     "their",   "will",    "other", "about",      "there",
    "could", "with", "that",    "this",    "from",    "have",      "what",    "when",    "make",  "like",       "time",
    "just",  "know", "take",    "only",    "over",    "also",      "back",    "after",   "used",  "being",      "very",
    "such",  "most", "made",    "must",    "through", "before",    "should",  "because", "while", "where",      "those",
    "here",  "does", "himself", "herself", "itself",  "something", "someone", "usually", "often", "especially", "etc",
};

// One ending rule: a key ending in the suffix loses it and gains the replacement, and the result
// counts only if the index of that part of speech has it.
struct Detachment {
    char pos;
    std::string_view suffix;
    std::string_view replacement;
};

// Morphy's rules, tried in this order; adverbs have none.
constexpr std::array<Detachment, 20> kDetachments = {{
    {'n', "s", ""},      {'n', "ses", "s"},   {'n', "xes", "x"}, {'n', "zes", "z"}, {'n', "ches", "ch"},
    {'n', "shes", "sh"}, {'n', "men", "man"}, {'n', "ies", "y"}, {'v', "s", ""},    {'v', "ies", "y"},
    {'v', "es", "e"},    {'v', "es", ""},     {'v', "ed", "e"},  {'v', "ed", ""},   {'v', "ing", "e"},
    {'v', "ing", ""},    {'a', "er", ""},     {'a', "est", ""},  {'a', "er", "e"},  {'a', "est", "e"},
}};

/// A word of a synset as a synonym: "_" as space, lower case.
std::string normalised(std::string_view word) {
    std::string out = text_utils::lower_full(word);
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

std::string spaced(std::string_view word) {
    std::string out(word);
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

/// The candidate lemmas of a key word, each (letter, lemma) once, in the order of the lookup.
std::vector<std::pair<char, std::string>> candidates(const WordNet& model, const std::string& key) {
    std::vector<std::pair<char, std::string>> out;
    const auto add = [&](char pos, std::string lemma) {
        const std::pair<char, std::string> pair{pos, std::move(lemma)};
        if (std::find(out.begin(), out.end(), pair) == out.end()) out.push_back(pair);
    };
    // Irregular bases come first and are not checked against the index; one that is missing there
    // simply yields no offsets later.
    if (const auto* bases = model.exceptions(key)) {
        for (const BaseForm& base : *bases) add(base.first, base.second);
    }
    for (char pos : {'n', 'v', 'a', 'r'}) {
        if (model.has_lemma(pos, key)) add(pos, key);
    }
    for (const Detachment& rule : kDetachments) {
        // At least one byte must remain before the suffix, so "s" alone is not reduced to an empty
        // lemma.
        if (key.size() <= rule.suffix.size() || !key.ends_with(rule.suffix)) continue;
        std::string form = key.substr(0, key.size() - rule.suffix.size());
        form += rule.replacement;
        // "ponies" gives "ponie" by the first noun rule, which is dropped unless indexed, and
        // "pony" by the "ies" rule. Rules do not stop at the first hit: "hoping" can give both
        // "hope" and "hop".
        if (model.has_lemma(rule.pos, form)) add(rule.pos, std::move(form));
    }
    return out;
}

}  // namespace

bool is_stop_word(std::string_view word) {
    return std::find(kStopWords.begin(), kStopWords.end(), word) != kStopWords.end();
}

void extend_tokens(std::string_view text, TokenSet& tokens) {
    std::size_t start = 0;
    std::size_t at = 0;
    const auto take = [&](std::size_t end) {
        // The length is in bytes, so "on" is dropped while a two-letter word with one two-byte
        // letter is kept.
        if (end - start >= 3) {
            std::string token = text_utils::lower_full(text.substr(start, end - start));
            if (!is_stop_word(token)) tokens.insert(std::move(token));
        }
    };
    while (at < text.size()) {
        const text_utils::Utf8Char c = text_utils::decode_utf8(text, at);
        if (!text_utils::is_letter(c.code_point) && !text_utils::is_digit(c.code_point)) {
            take(at);
            // Skips the whole separator, so the bytes of a multi-byte dash do not leak into the
            // next token.
            start = at + c.length;
        }
        at += c.length;
    }
    // The last token has no separator after it; when the text ends in one, or is empty, the length
    // here is 0 and nothing is added.
    take(text.size());
}

// Counts the distinct context words found in the glosses and words of the synset and its direct
// hypernyms. The signature is a set, so a word repeated in several glosses adds 1, not more.
unsigned WordNet::lesk_score(SynsetKey key, const TokenSet& context) const {
    const std::optional<Synset> synset = this->synset(key);
    if (!synset) return 0;
    TokenSet signature;
    const auto add_synset = [&](const Synset& s) {
        extend_tokens(s.gloss, signature);
        for (const std::string& word : s.words) extend_tokens(spaced(word), signature);
    };
    add_synset(*synset);
    for (const SynsetKey& target : synset->hypernyms) {
        if (const auto hypernym = this->synset(target)) add_synset(*hypernym);
    }
    unsigned score = 0;
    for (const std::string& token : signature) {
        if (context.contains(token)) ++score;
    }
    return score;
}

// Collects the senses of all candidate lemmas, optionally reorders them by context, then walks
// them in that order to fill the tiers. Index keys have spaces where the files have underscores,
// so a multi-word entry must be given with spaces to be found there.
Lookup WordNet::lookup_with_context(std::string_view word, const std::optional<std::string>& context) const {
    Lookup result;
    const std::string key = text_utils::lower_full(word);
    // Holds the word itself from the start so that it is not offered as its own synonym. All tiers
    // share the set, so a word stays in the tier that reached it first, even if a later sense
    // lists it as a direct synonym.
    std::unordered_set<std::string> seen{key};

    std::vector<SynsetKey> keys;
    for (const auto& [pos, lemma] : candidates(*this, key)) {
        for (std::uint64_t offset : offsets(pos, lemma)) keys.push_back({pos, offset});
    }

    if (context) {
        TokenSet tokens;
        extend_tokens(*context, tokens);
        // The looked-up word says nothing about which sense is meant; left in, it would raise the
        // score of senses that merely contain it. Its inflected forms stay.
        tokens.erase(key);
        if (!tokens.empty()) {
            std::vector<std::pair<unsigned, SynsetKey>> scored;
            scored.reserve(keys.size());
            bool any = false;
            for (const SynsetKey& k : keys) {
                scored.emplace_back(lesk_score(k, tokens), k);
                any = any || scored.back().first > 0;
            }
            if (any) {
                // Stability keeps the lookup order among equal scores: scores 0, 2, 2, 1 put the
                // senses in the order second, third, fourth, first.
                std::stable_sort(scored.begin(), scored.end(),
                                 [](const auto& a, const auto& b) { return a.first > b.first; });
                for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = scored[i].second;
                // Tells that some sense shared a word with the context, even when the sort left
                // the order as it was.
                result.reranked = true;
            }
        }
    }

    std::vector<std::string> tiers[3];
    // Returns how many words were new, not how many the synset has, because the limit on the third
    // tier counts new words.
    const auto add_words = [&](const Synset& synset, std::vector<std::string>& tier) {
        std::size_t added = 0;
        for (const std::string& w : synset.words) {
            std::string synonym = normalised(w);
            if (seen.insert(synonym).second) {
                tier.push_back(std::move(synonym));
                ++added;
            }
        }
        return added;
    };
    for (const SynsetKey& k : keys) {
        const std::optional<Synset> synset = this->synset(k);
        if (!synset) continue;
        add_words(*synset, tiers[0]);
        for (const SynsetKey& target : synset->hypernyms) {
            if (const auto hypernym = this->synset(target)) add_words(*hypernym, tiers[1]);
        }
        // Restarts for each sense and is shared by hyponyms and similar synsets. It is tested
        // before a synset is read, so a sense can pass 12: with 11 words so far, a synset of three
        // new ones makes 14.
        std::size_t tier3 = 0;
        for (const auto* links : {&synset->hyponyms, &synset->similar}) {
            for (const SynsetKey& target : *links) {
                if (tier3 >= 12) break;
                if (const auto linked = this->synset(target)) tier3 += add_words(*linked, tiers[2]);
            }
        }
    }
    // Tiers are joined only after all senses are done, so the direct synonyms of the last sense
    // still come before the hypernyms of the first.
    for (auto& tier : tiers) {
        for (std::string& synonym : tier) result.synonyms.push_back(std::move(synonym));
    }

    // The supplementary list is a fallback: it is also used for a word that is in the index but
    // whose synsets brought no other word.
    if (result.synonyms.empty()) {
        if (const auto* extra = extras(key)) {
            for (const std::string& w : *extra) {
                std::string synonym = normalised(w);
                if (seen.insert(synonym).second) result.synonyms.push_back(std::move(synonym));
            }
        }
    }
    return result;
}

}  // namespace tlw::wordnet
