// Word-palette commands: reading, editing, copying and searching the palettes of the application's
// own palette store. No project is needed; every command holds the palette connection's lock from
// its first statement to its answer, and the storage lives in the palettes module.
#include <string>

#include "base/errors.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "palettes/search.hpp"
#include "palettes/store.hpp"
#include "text_utils/unicode.hpp"

namespace tlw {
namespace {

// Runs `f` on the palette connection under its lock (the poisoned-lock text when poisoned).
template <class F>
Reply with_palettes(const States& s, F&& f) {
    // The guard is a named local, so the lock lasts until `f` has returned and its answer has been
    // built. A temporary would release the lock at the end of this statement, before `f` had
    // touched the connection.
    auto guard = s.palette->db.lock();
    // The guard wraps an optional connection. The empty case has to end here, because
    // dereferencing an empty optional below would be undefined behaviour.
    if (!guard->has_value()) {
        throw Error("The palette store is not open");
    }
    // The first star reaches the optional, the second the connection inside it. `f` gets a
    // reference that is protected only during this call, so it must return a finished answer and
    // keep nothing that points into the connection.
    return f(**guard);
}

// Turns stored records into a JSON array in the order storage returned them, picking the
// `palettes::to_json` overload by T. It runs inside the lambdas, so the lock is still held
// meanwhile.
template <class T>
json list_json(const std::vector<T>& items) {
    // Starting from an explicit array makes an empty list answer `[]`; a default-constructed json
    // would answer null.
    json out = json::array();
    for (const auto& item : items) {
        out.push_back(palettes::to_json(item));
    }
    return out;
}

Reply get_palettes(const States& s, const args::GetPalettes&) {
    return with_palettes(s, [](db::Connection& c) { return list_json(palettes::get_palettes(c)); });
}

// The lambda may capture `a` by reference because with_palettes runs it before returning; nothing
// stores it for later. The same holds for the other handlers here that capture.
Reply get_word_groups(const States& s, const args::GetWordGroups& a) {
    return with_palettes(s, [&](db::Connection& c) { return list_json(palettes::get_word_groups(c, a.palette_id)); });
}

Reply get_word_group(const States& s, const args::GetWordGroup& a) {
    return with_palettes(s, [&](db::Connection& c) { return palettes::to_json(palettes::get_word_group(c, a.id)); });
}

Reply get_active_groups(const States& s, const args::GetActiveGroups&) {
    return with_palettes(s, [](db::Connection& c) { return list_json(palettes::get_active_groups(c)); });
}

// The result goes straight into the json constructor instead of through list_json, so no
// `palettes::to_json` overload is involved.
Reply get_all_section_names(const States& s, const args::GetAllSectionNames&) {
    return with_palettes(s, [](db::Connection& c) { return json(palettes::get_all_section_names(c)); });
}

// Answers the record the storage call returned, so the caller can show the new palette without a
// second read.
Reply create_palette(const States& s, const args::CreatePalette& a) {
    return with_palettes(
        s, [&](db::Connection& c) { return palettes::to_json(palettes::create_palette(c, a.name, a.description)); });
}

// Answers null on success, so a caller that wants the stored state has to read it again. An error
// thrown by storage leaves through with_palettes, and the guard's destructor releases the lock on
// the way.
Reply update_palette(const States& s, const args::UpdatePalette& a) {
    return with_palettes(s, [&](db::Connection& c) {
        palettes::update_palette(c, a.id, a.name, a.description);
        return json(nullptr);
    });
}

Reply delete_palette(const States& s, const args::DeletePalette& a) {
    return with_palettes(s, [&](db::Connection& c) {
        palettes::delete_palette(c, a.id);
        return json(nullptr);
    });
}

// Passes on the state the caller asks for and does not flip the current one: two calls with
// `active` true both ask for true.
Reply toggle_palette(const States& s, const args::TogglePalette& a) {
    return with_palettes(s, [&](db::Connection& c) {
        palettes::toggle_palette(c, a.id, a.active);
        return json(nullptr);
    });
}

// The whole copy runs under one hold of the lock, so no other command of this file can change the
// source palette halfway through.
Reply copy_palette(const States& s, const args::CopyPalette& a) {
    return with_palettes(
        s, [&](db::Connection& c) { return palettes::to_json(palettes::copy_palette(c, a.id, a.new_name)); });
}

Reply create_word_group(const States& s, const args::CreateWordGroup& a) {
    return with_palettes(s, [&](db::Connection& c) {
        return palettes::to_json(palettes::create_word_group(c, a.palette_id, a.name, a.description));
    });
}

Reply update_word_group(const States& s, const args::UpdateWordGroup& a) {
    return with_palettes(s, [&](db::Connection& c) {
        palettes::update_word_group(c, a.id, a.name, a.description);
        return json(nullptr);
    });
}

Reply delete_word_group(const States& s, const args::DeleteWordGroup& a) {
    return with_palettes(s, [&](db::Connection& c) {
        palettes::delete_word_group(c, a.id);
        return json(nullptr);
    });
}

Reply add_section(const States& s, const args::AddSection& a) {
    return with_palettes(
        s, [&](db::Connection& c) { return palettes::to_json(palettes::add_section(c, a.group_id, a.name)); });
}

Reply rename_section(const States& s, const args::RenameSection& a) {
    return with_palettes(s, [&](db::Connection& c) {
        palettes::rename_section(c, a.id, a.name);
        return json(nullptr);
    });
}

Reply delete_section(const States& s, const args::DeleteSection& a) {
    return with_palettes(s, [&](db::Connection& c) {
        palettes::delete_section(c, a.id);
        return json(nullptr);
    });
}

// Hands over the complete list of names in one storage call under one lock, where a loop of
// add_section commands would let other commands in between. Unlike add_section, it answers null
// and not the new records.
Reply add_all_sections(const States& s, const args::AddAllSections& a) {
    return with_palettes(s, [&](db::Connection& c) {
        palettes::add_all_sections(c, a.group_id, a.names);
        return json(nullptr);
    });
}

// Adds a single word and answers its record. The text is passed on as received; unlike
// update_word_entry, nothing is trimmed or refused at this level.
Reply add_word_entry(const States& s, const args::AddWordEntry& a) {
    return with_palettes(s, [&](db::Connection& c) {
        return palettes::to_json(palettes::add_word_entry(c, a.group_id, a.section_id, a.word));
    });
}

// The counterpart for many words takes them as one list under one lock and answers null, so the
// caller must reload the group to learn the new entries.
Reply add_word_entries(const States& s, const args::AddWordEntries& a) {
    return with_palettes(s, [&](db::Connection& c) {
        palettes::add_word_entries(c, a.group_id, a.section_id, a.words);
        return json(nullptr);
    });
}

// Trims the word before storing it: " red " is saved as "red", while a word made only of white
// space becomes empty and is refused with kWordEmpty.
Reply update_word_entry(const States& s, const args::UpdateWordEntry& a) {
    // Refused before the lock is taken.
    const std::string word(text_utils::trim_white(a.word));
    if (word.empty()) {
        throw Error(palettes::kWordEmpty);
    }
    return with_palettes(s, [&](db::Connection& c) {
        // Takes the trimmed `word`; passing `a.word` here would store the surrounding white space
        // that the check above ignored.
        palettes::update_word_entry(c, a.id, word);
        return json(nullptr);
    });
}

Reply remove_word_entry(const States& s, const args::RemoveWordEntry& a) {
    return with_palettes(s, [&](db::Connection& c) {
        palettes::remove_word_entry(c, a.id);
        return json(nullptr);
    });
}

Reply search_word_groups(const States& s, const args::SearchWordGroups& a) {
    return with_palettes(s, [&](db::Connection& c) { return list_json(palettes::search_word_groups(c, a.query)); });
}

Reply search_palette_entries(const States& s, const args::SearchPaletteEntries& a) {
    return with_palettes(s, [&](db::Connection& c) { return list_json(palettes::search_palette_entries(c, a.query)); });
}

}  // namespace

// Binds each command name to the handler of the same name. The handlers differ in their argument
// record, which `add` accepts for each one.
void register_palettes_commands(CommandRegistry& r) {
    r.add("get_palettes", get_palettes);
    r.add("get_word_groups", get_word_groups);
    r.add("get_word_group", get_word_group);
    r.add("get_active_groups", get_active_groups);
    r.add("get_all_section_names", get_all_section_names);
    r.add("create_palette", create_palette);
    r.add("update_palette", update_palette);
    r.add("delete_palette", delete_palette);
    r.add("toggle_palette", toggle_palette);
    r.add("copy_palette", copy_palette);
    r.add("create_word_group", create_word_group);
    r.add("update_word_group", update_word_group);
    r.add("delete_word_group", delete_word_group);
    r.add("add_section", add_section);
    r.add("rename_section", rename_section);
    r.add("delete_section", delete_section);
    r.add("add_all_sections", add_all_sections);
    r.add("add_word_entry", add_word_entry);
    r.add("add_word_entries", add_word_entries);
    r.add("update_word_entry", update_word_entry);
    r.add("remove_word_entry", remove_word_entry);
    r.add("search_word_groups", search_word_groups);
    r.add("search_palette_entries", search_palette_entries);
}

}  // namespace tlw
