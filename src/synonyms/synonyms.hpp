#pragma once
// The thesaurus answer for the editor's word dialog: the database built on the first request and
// kept, the context used only when it holds the word, and the list cut to 80 synonyms.
//
// Records: `SynonymResult`, the reply. Invariants: the synonyms are lower case, each listed once,
// never the requested word; `reranked` is false whenever `found` is. Never fails: a word nothing
// knows answers `found` false.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json_io.hpp"
#include "base/locked.hpp"
#include "wordnet/wordnet.hpp"

namespace tlw::synonyms {

struct SynonymResult {
    std::string word;  // the requested word, lower case, not trimmed
    std::vector<std::string> synonyms;
    bool found = false;
    bool reranked = false;
};
json to_json(const SynonymResult& r);

/// The most synonyms an answer lists.
inline constexpr std::size_t kMaxSynonyms = 80;

/// The database of the slot, built from the embedded texts on the first call.
std::shared_ptr<wordnet::WordNet> database(OnceSlot<wordnet::WordNet>& slot);

/// The synonyms of the word, its senses ranked by the context when the context holds the word.
SynonymResult get_synonyms(OnceSlot<wordnet::WordNet>& slot, const std::string& word,
                           const std::optional<std::string>& context);

}  // namespace tlw::synonyms
