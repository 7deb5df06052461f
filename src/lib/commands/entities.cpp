// Entity commands of the story bible: the entities themselves, their aliases and custom field
// values. Five of them bring the entity words up to date after their own change: create adds the new
// entity's words, and update, delete, add and remove alias rebuild them all. The change and the words
// commit together, one disk flush per edit; the words are written in a savepoint of their own, so a
// failure there (written to the log) rolls back only itself and never fails the command, whose change
// stands.
#include "db/entities.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "log/log.hpp"

namespace tlw {
namespace {

// Runs `change` (answering the command's JSON), then `words` (by default a rebuild of the entity
// words), in one transaction.
template <class Change, class Words>
json with_entity_words(db::Connection& conn, Change change, Words words) {
    db::Transaction tx(conn);
    json answer = change();
    try {
        words(answer);
    } catch (const Error& e) {
        log::warn("tlw::story", std::string("[entities] entity words not rebuilt: ") + e.what());
    }
    tx.commit();
    return answer;
}

template <class Change>
json with_entity_words(db::Connection& conn, Change change) {
    return with_entity_words(conn, change, [&conn](const json&) { db::sync_entity_words(conn); });
}

Reply get_entities(const States& s, const args::GetEntities&) {
    auto project = lock_project(s);
    json out = json::array();
    for (const auto& entity : db::list_entities(*project)) {
        out.push_back(db::to_json(entity));
    }
    return out;
}

Reply create_entity(const States& s, const args::CreateEntity& a) {
    auto project = lock_project(s);
    // A new entity only adds words: the others' words stand, so only its own are stored (a rebuild
    // of every entity's words made each creation slower as the story bible grew).
    return with_entity_words(
        *project, [&] { return json(db::create_entity(*project, a.name, a.entity_type, a.description, a.color)); },
        [&](const json& id) { db::add_entity_words(*project, id.get<std::int64_t>()); });
}

Reply update_entity(const States& s, const args::UpdateEntity& a) {
    auto project = lock_project(s);
    return with_entity_words(*project, [&] {
        db::update_entity(*project, a.id, a.name, a.entity_type, a.description, a.color);
        return json(nullptr);
    });
}

Reply delete_entity(const States& s, const args::DeleteEntity& a) {
    auto project = lock_project(s);
    return with_entity_words(*project, [&] {
        db::delete_entity(*project, a.id);
        return json(nullptr);
    });
}

Reply set_entity_visible(const States& s, const args::SetEntityVisible& a) {
    auto project = lock_project(s);
    db::set_entity_visible(*project, a.id, a.visible);
    return json(nullptr);
}

Reply set_entity_subtitle(const States& s, const args::SetEntitySubtitle& a) {
    auto project = lock_project(s);
    db::set_entity_subtitle(*project, a.id, a.subtitle);
    return json(nullptr);
}

Reply set_entity_age(const States& s, const args::SetEntityAge& a) {
    auto project = lock_project(s);
    db::set_entity_age(*project, a.id, a.age);
    return json(nullptr);
}

Reply reorder_entities(const States& s, const args::ReorderEntities& a) {
    auto project = lock_project(s);
    db::reorder_entities(*project, a.ids);
    return json(nullptr);
}

Reply add_alias(const States& s, const args::AddAlias& a) {
    auto project = lock_project(s);
    return with_entity_words(*project, [&] {
        db::add_alias(*project, a.entity_id, a.alias);
        return json(nullptr);
    });
}

Reply remove_alias(const States& s, const args::RemoveAlias& a) {
    auto project = lock_project(s);
    return with_entity_words(*project, [&] {
        db::remove_alias(*project, a.entity_id, a.alias);
        return json(nullptr);
    });
}

Reply update_entity_custom_fields(const States& s, const args::UpdateEntityCustomFields& a) {
    auto project = lock_project(s);
    db::update_entity_custom_fields(*project, a.id, a.fields_json);
    return json(nullptr);
}

Reply prune_entity_custom_field(const States& s, const args::PruneEntityCustomField& a) {
    auto project = lock_project(s);
    return json(db::prune_entity_custom_field(*project, a.field_id));
}

}  // namespace

void register_entities_commands(CommandRegistry& r) {
    r.add("get_entities", get_entities);
    r.add("create_entity", create_entity);
    r.add("update_entity", update_entity);
    r.add("delete_entity", delete_entity);
    r.add("set_entity_visible", set_entity_visible);
    r.add("set_entity_subtitle", set_entity_subtitle);
    r.add("set_entity_age", set_entity_age);
    r.add("reorder_entities", reorder_entities);
    r.add("add_alias", add_alias);
    r.add("remove_alias", remove_alias);
    r.add("update_entity_custom_fields", update_entity_custom_fields);
    r.add("prune_entity_custom_field", prune_entity_custom_field);
}

}  // namespace tlw
