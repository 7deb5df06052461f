/*
 * Answers a thesaurus request: it fetches the shared word database, decides whether the
 * accompanying sentence may rank the senses, and shapes the lookup into a reply.
 */
#include "synonyms/synonyms.hpp"

#include "text_utils/unicode.hpp"

namespace tlw::synonyms {

std::shared_ptr<wordnet::WordNet> database(OnceSlot<wordnet::WordNet>& slot) {
    return slot.get_or_init([] { return std::make_shared<wordnet::WordNet>(wordnet::load_bundled()); });
}

SynonymResult get_synonyms(OnceSlot<wordnet::WordNet>& slot, const std::string& word,
                           const std::optional<std::string>& context) {
    const std::shared_ptr<wordnet::WordNet> model = database(slot);
    const std::string key = text_utils::lower_full(word);
    // A sentence that does not hold the word (in any case, also inside a longer word) is not its
    // context.
    std::optional<std::string> used;
    if (context) {
        const std::string_view trimmed = text_utils::trim_white(*context);
        // Both sides are lower-cased before the search, so "Bank" is found in "the BANKS rose". A
        // context of white space alone is dropped first.
        if (!trimmed.empty() && text_utils::lower_full(trimmed).find(key) != std::string::npos) {
            used = std::string(trimmed);
        }
    }
    // The lookup receives the word as typed; the lowered key serves only the context test and the
    // reply.
    wordnet::Lookup lookup = model->lookup_with_context(word, used);
    SynonymResult result;
    result.word = key;
    // Without synonyms the reply keeps its defaults, so `reranked` stays false whatever the lookup
    // reported.
    if (!lookup.synonyms.empty()) {
        if (lookup.synonyms.size() > kMaxSynonyms) lookup.synonyms.resize(kMaxSynonyms);
        result.synonyms = std::move(lookup.synonyms);
        result.found = true;
        result.reranked = lookup.reranked;
    }
    return result;
}

}  // namespace tlw::synonyms
