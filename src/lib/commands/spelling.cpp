// Spelling commands: the check of the editor's words against the current language's dictionary and
// the project's known words, suggestions, the current language, a diagnostic line, and the project's
// custom dictionary and ignored words.
//
// Lock order: check_spelling holds the project connection for the whole call and takes the language
// lock once per word inside it; nothing takes the project lock while holding the language lock. The
// language is replaced whole, never half-written, so the checks read it even through a poisoned lock;
// only get_spell_language and set_spell_language refuse one.
#include "db/entities.hpp"
#include "db/words.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "spellcheck/spellcheck.hpp"
#include "text_utils/unicode.hpp"

namespace tlw {
namespace {

// Checks words in two stages: the project's known words are tried first, and only what they leave
// open reaches the dictionary of the current language. The dictionaries sit behind one shared
// checker, built on first use and then reused by checks, suggestions and diagnostics. The
// project's custom and ignored words are edited under the project lock, and known_words gathers
// them afresh for each check, so an edit counts from the next check on.
std::shared_ptr<spellcheck::SpellInner> checker(const States& s) {
    return s.spell->checker.get_or_init(spellcheck::build_embedded);
}

json texts(const std::vector<std::string>& list) {
    json out = json::array();
    for (const std::string& text : list) {
        out.push_back(text);
    }
    return out;
}

// Collects what the project itself accepts: custom words, the names and aliases of its entities,
// and ignored words. The caller must already hold the project lock, since all three lists are read
// from `conn`.
spellcheck::KnownWords known_words(db::Connection& conn) {
    spellcheck::KnownWords known;
    for (const std::string& word : db::list_custom_words(conn)) {
        // Custom and ignored words go in lower-cased, so "Hello" is entered as "hello".
        known.insert(text_utils::lower_full(word));
    }
    // Names and aliases are entered through add_name_pieces and not as one whole string, because
    // the editor's words are checked one at a time.
    for (const db::Entity& entity : db::list_entities(conn)) {
        spellcheck::add_name_pieces(known, entity.name);
        for (const std::string& alias : entity.aliases) {
            spellcheck::add_name_pieces(known, alias);
        }
    }
    for (const std::string& word : db::list_ignored_words(conn)) {
        known.insert(text_utils::lower_full(word));
    }
    return known;
}

// Answers the misspelt words in the order they were sent and with their original spelling; a
// misspelt word sent twice is listed twice.
Reply check_spelling(const States& s, const args::CheckSpelling& a) {
    auto project = lock_project(s);
    const spellcheck::KnownWords known = known_words(*project);
    std::shared_ptr<spellcheck::SpellInner> inner;
    std::vector<std::string> misspelt;
    for (const std::string& word : a.words) {
        const auto forms = spellcheck::needs_dictionary(word, known);
        // No forms means the word is settled without a dictionary, so it is never reported.
        if (!forms) {
            continue;
        }
        // The checker is fetched at the first word that needs it; a list made up of known words
        // never causes the dictionaries to be built.
        if (!inner) {
            inner = checker(s);
        }
        // The guard lives for one pass of the loop, so a language change can slip in between two
        // words and then applies to the remaining ones.
        auto language = s.spell->language.lock_through_poison();
        if (!spellcheck::dictionary_accepts(inner->for_language(*language), word, *forms)) {
            misspelt.push_back(word);
        }
    }
    return texts(misspelt);
}

// Needs no open project. The language lock stays held while the suggestions are computed, so
// set_spell_language waits until they are done.
Reply get_spell_suggestions(const States& s, const args::GetSpellSuggestions& a) {
    auto inner = checker(s);
    auto language = s.spell->language.lock_through_poison();
    return texts(spellcheck::suggestions(inner->for_language(*language), a.word));
}

Reply get_spell_language(const States& s, const args::GetSpellLanguage&) { return json(*s.spell->language.lock()); }

Reply set_spell_language(const States& s, const args::SetSpellLanguage& a) {
    const std::string& language = a.language;
    // The comparison is exact, so "en_us" is refused. It comes before the assignment, and a
    // refused language leaves the current one in place.
    if (language != "en_US" && language != "en_GB") {
        throw Error("Unsupported language: " + language + ". Use 'en_US' or 'en_GB'.");
    }
    *s.spell->language.lock() = language;
    return json(nullptr);
}

Reply debug_spell_check(const States& s, const args::DebugSpellCheck& a) {
    auto inner = checker(s);
    // Copies the language: the temporary guard is released at the end of this statement, so
    // diagnose runs without the lock.
    const std::string language = *s.spell->language.lock_through_poison();
    return json(spellcheck::diagnose(*inner, a.word, language));
}

// Answers full records through `db::to_json`, whereas known_words needs only the bare words and
// uses list_custom_words.
Reply get_custom_words(const States& s, const args::GetCustomWords&) {
    auto project = lock_project(s);
    json out = json::array();
    for (const auto& word : db::get_custom_words_full(*project)) {
        out.push_back(db::to_json(word));
    }
    return out;
}

Reply add_to_dictionary(const States& s, const args::AddToDictionary& a) {
    auto project = lock_project(s);
    db::add_custom_word(*project, a.word);
    return json(nullptr);
}

Reply remove_from_dictionary(const States& s, const args::RemoveFromDictionary& a) {
    auto project = lock_project(s);
    db::remove_custom_word(*project, a.word);
    return json(nullptr);
}

Reply add_ignored_word(const States& s, const args::AddIgnoredWord& a) {
    auto project = lock_project(s);
    db::add_ignored_word(*project, a.word);
    return json(nullptr);
}

Reply remove_ignored_word(const States& s, const args::RemoveIgnoredWord& a) {
    auto project = lock_project(s);
    db::remove_ignored_word(*project, a.word);
    return json(nullptr);
}

}  // namespace

void register_spelling_commands(CommandRegistry& r) {
    r.add("check_spelling", check_spelling);
    r.add("get_spell_suggestions", get_spell_suggestions);
    r.add("get_spell_language", get_spell_language);
    r.add("set_spell_language", set_spell_language);
    r.add("debug_spell_check", debug_spell_check);
    r.add("get_custom_words", get_custom_words);
    r.add("add_to_dictionary", add_to_dictionary);
    r.add("remove_from_dictionary", remove_from_dictionary);
    r.add("add_ignored_word", add_ignored_word);
    r.add("remove_ignored_word", remove_ignored_word);
}

}  // namespace tlw
