#pragma once
// The thesaurus database: the WordNet files (one data file, one index file and one exception list
// per part of speech) and the supplementary list, all held in the executable as text, and the
// lookup of a word's synonyms ranked by the sentence around it.
//
// Records: a synset key is (part-of-speech letter, offset); a `Synset` is one data line's words,
// gloss and its hypernym, hyponym and similar-to pointers. The model keeps views into the texts it
// was built from, so those texts must outlive it (the embedded ones live as long as the process).
// A data line is found by its offset and parsed when it is asked for; an index line is checked when
// the model is built and its offsets read when it is asked for. Whatever is asked, the answer is
// the one a full parse of every line would give: a later line with the same key replaces an earlier
// one, and a line that does not parse stores nothing.
//
// Never: reads the disk, reports an error or changes after it is built.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "wordnet/lemma_table.hpp"

namespace tlw::wordnet {

struct SynsetKey {
    char pos = 'n';  // "n", "v", "a" or "r" (adjective satellites are filed under "a")
    std::uint64_t offset = 0;
    bool operator==(const SynsetKey&) const = default;
};

struct Synset {
    std::vector<std::string> words;    // as written up to the first "(", underscores kept
    std::string gloss;                 // the text after the first " | ", trimmed; may be empty
    std::vector<SynsetKey> hypernyms;  // "@" and "@i"
    std::vector<SynsetKey> hyponyms;   // "~" and "~i"
    std::vector<SynsetKey> similar;    // "&"
};

/// (part-of-speech letter, base form), from an exception list.
using BaseForm = std::pair<char, std::string>;

/// The texts of one part of speech.
struct PartTexts {
    std::string_view data;
    std::string_view index;
    std::string_view exceptions;
};

/// The texts a model is built from: nouns, verbs, adjectives, adverbs, then the supplementary list.
struct Sources {
    PartTexts noun, verb, adj, adv;
    std::string_view extras;
};

/// A lookup's answer: the synonyms in order (not yet cut to any length) and whether the senses were
/// sorted by the context.
struct Lookup {
    std::vector<std::string> synonyms;
    bool reranked = false;
};

using TokenSet = std::unordered_set<std::string>;

class WordNet {
public:
    WordNet() = default;
    // Moving keeps every view valid; a copy would point into the original.
    WordNet(WordNet&&) = default;
    WordNet& operator=(WordNet&&) = default;
    WordNet(const WordNet&) = delete;
    WordNet& operator=(const WordNet&) = delete;

    /// The synset stored under the key, parsed from its data line.
    std::optional<Synset> synset(SynsetKey key) const;
    /// The offsets of an index lemma (already in key form: "_" as space, lower case), in sense
    /// order; empty when the index does not hold it.
    std::vector<std::uint64_t> offsets(char pos, std::string_view lemma) const;
    bool has_lemma(char pos, std::string_view lemma) const;
    /// The base forms the exception lists give for an inflected form; null when none.
    const std::vector<BaseForm>* exceptions(std::string_view form) const;
    /// The supplementary list's synonyms for a headword; null when it has none.
    const std::vector<std::string>* extras(std::string_view headword) const;

    /// Counts of the stored records (parsing every data line: for checks, not for lookups).
    std::size_t synset_count() const;
    std::size_t index_count() const;
    std::size_t exception_form_count() const { return exceptions_.size(); }
    std::size_t exception_pair_count() const;
    std::size_t extras_count() const { return extras_.size(); }

    /// Up to every synonym of the word, its senses ranked by the context when one is given.
    Lookup lookup_with_context(std::string_view word, const std::optional<std::string>& context) const;
    /// How many distinct context tokens the synset's gloss and words and those of its hypernyms share.
    unsigned lesk_score(SynsetKey key, const TokenSet& context) const;

    /// One data line that starts with a number, under that number.
    struct DataLine {
        std::uint64_t offset;
        std::string_view line;
    };

private:
    friend WordNet build(const Sources& sources);

    // Per part of speech (n, v, a, r), the data lines that start with a number, by offset; lines
    // of equal offset keep their file order.
    std::vector<DataLine> data_[4];
    // Per part of speech, the lemma in key form to the last index line of that key that yields an
    // offset. A key is a view into the index text when the lemma is already in key form, otherwise
    // into key_text_ (ASCII, never grown past its first reservation) or odd_keys_.
    LemmaTable index_[4];
    std::vector<char> key_text_;
    std::deque<std::string> odd_keys_;
    std::unordered_map<std::string, std::vector<BaseForm>> exceptions_;
    std::unordered_map<std::string, std::vector<std::string>> extras_;
};

/// A model of the given texts.
WordNet build(const Sources& sources);
/// The model of the texts held in the executable.
WordNet load_bundled();
/// The supplementary list: headword (trimmed, lower case) to its synonyms (trimmed, case kept).
std::unordered_map<std::string, std::vector<std::string>> parse_extras(std::string_view text);

/// Adds the text's tokens to the set: runs of letters and digits of three bytes or more, lower
/// case, stop words left out.
void extend_tokens(std::string_view text, TokenSet& tokens);
/// True for one of the stop words of the context comparison.
bool is_stop_word(std::string_view word);

}  // namespace tlw::wordnet
