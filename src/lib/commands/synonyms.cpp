// The thesaurus command of the editor's word dialog.
#include "synonyms/synonyms.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

Reply get_synonyms(const States& s, const args::GetSynonyms& a) {
    const synonyms::SynonymResult result = synonyms::get_synonyms(s.synonym->wordnet, a.word, a.context);
    return synonyms::to_json(result);
}

}  // namespace

void register_synonyms_commands(CommandRegistry& r) { r.add("get_synonyms", get_synonyms); }

}  // namespace tlw
