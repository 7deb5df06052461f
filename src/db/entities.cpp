/*
 * Stores entities with their aliases, and derives from both the spelling words kept in
 * custom_words under the source 'entity'. Listing joins the entity and alias tables in memory, and
 * the full word rebuild works from that list. Nothing here refreshes the words when a name or
 * alias changes: callers run sync_entity_words or add_entity_words afterwards. Operations that
 * need several writes to hold together use a Transaction, so they can also run inside a caller's
 * transaction.
 */
#include "db/entities.hpp"

#include <unordered_map>

#include "db/positions.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::db {
// Matching is exact and case-sensitive, so "Character" gets the grey fallback like any unknown
// type.
std::string_view default_color(std::string_view entity_type) {
    if (entity_type == "character") {
        return "#2d6a5e";
    }
    if (entity_type == "place") {
        return "#6a4c2d";
    }
    if (entity_type == "thing") {
        return "#4c2d6a";
    }
    if (entity_type == "other") {
        return "#2d4c6a";
    }
    return "#666666";
}

// Reads all entities, then all aliases in a second query, and matches them by id, which avoids one
// alias query per entity. The strict readers make a NULL name, type or timestamp throw; the
// optional columns get a default instead.
std::vector<Entity> list_entities(Connection& conn) {
    std::vector<Entity> out;
    {
        Statement st(conn,
                     "SELECT id, name, entity_type, description, color, visible, subtitle, age, primary_photo_id, "
                     "sort_order, created_at, updated_at, custom_fields FROM entities ORDER BY sort_order ASC, "
                     "name ASC, id ASC");
        while (st.step()) {
            Entity e;
            e.id = st.int64(0);
            e.name = st.text(1);
            e.entity_type = st.text(2);
            e.description = st.opt_text(3).value_or("");
            e.color = st.opt_text(4).value_or("");
            // NULL and empty colours both end up here. The default goes only into the returned
            // value, not the row, so such an entity changes colour with its type.
            if (e.color.empty()) {
                e.color = default_color(e.entity_type);
            }
            e.visible = st.int64(5) != 0;
            e.subtitle = st.opt_text(6).value_or("");
            e.age = st.opt_text(7).value_or("");
            e.primary_photo_id = st.opt_int64(8);
            e.sort_order = st.int64(9);
            e.created_at = st.text(10);
            e.updated_at = st.text(11);
            // A missing value reads as an empty JSON object, so the field never comes back as an
            // empty string for NULL.
            e.custom_fields = st.opt_text(12).value_or("{}");
            out.push_back(std::move(e));
        }
    }
    std::unordered_map<std::int64_t, std::vector<std::string>> aliases;
    Statement st(conn, "SELECT entity_id, alias FROM aliases ORDER BY entity_id, id");
    while (st.step()) {
        aliases[st.int64(0)].push_back(st.text(1));
    }
    // Entities without aliases keep an empty list, and alias rows whose entity is gone are
    // dropped.
    for (Entity& e : out) {
        if (auto it = aliases.find(e.id); it != aliases.end()) {
            e.aliases = std::move(it->second);
        }
    }
    return out;
}

namespace {

void check_name_length(std::string_view name, std::string_view what) {
    // Counts code points rather than bytes, so an accented letter stored as one two-byte code
    // point uses one place. A name of exactly the maximum length passes.
    if (text_utils::code_point_count(name) > max_entity_name_length) {
        throw Error(std::string(what) + " can be at most " + std::to_string(max_entity_name_length) +
                    " characters long.");
    }
}

}  // namespace

std::int64_t create_entity(Connection& conn, std::string_view name, std::string_view entity_type,
                           std::string_view description, std::string_view color) {
    check_name_length(name, "An entity name");
    // New entities go last: an empty table yields -1 and so order 0, a highest order of 7 yields
    // 8.
    const std::int64_t last = query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM entities");
    execute(conn,
            "INSERT INTO entities (name, entity_type, description, color, sort_order) VALUES (?1, ?2, ?3, ?4, ?5)",
            name, entity_type, description, color.empty() ? default_color(entity_type) : color, last + 1);
    return conn.last_insert_rowid();
}

// Unlike create_entity, this stores an empty colour as it is; list_entities then supplies the
// default for the type. An unknown id changes nothing.
void update_entity(Connection& conn, std::int64_t id, std::string_view name, std::string_view entity_type,
                   std::string_view description, std::string_view color) {
    check_name_length(name, "An entity name");
    execute(conn,
            "UPDATE entities SET name = ?1, entity_type = ?2, description = ?3, color = ?4, "
            "updated_at = CURRENT_TIMESTAMP WHERE id = ?5",
            name, entity_type, description, color, id);
}

void delete_entity(Connection& conn, std::int64_t id) {
    // Both deletes stand or fall together: if the second fails, the aliases come back with the
    // rollback.
    Transaction tx(conn);
    execute(conn, "DELETE FROM aliases WHERE entity_id = ?1", id);
    execute(conn, "DELETE FROM entities WHERE id = ?1", id);
    tx.commit();
}

void set_entity_visible(Connection& conn, std::int64_t id, bool visible) {
    // Leaves updated_at alone, unlike the setters for subtitle and age, so showing or hiding an
    // entity does not count as an edit.
    execute(conn, "UPDATE entities SET visible = ?1 WHERE id = ?2", visible ? 1 : 0, id);
}

void set_entity_subtitle(Connection& conn, std::int64_t id, std::string_view subtitle) {
    execute(conn, "UPDATE entities SET subtitle = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2", subtitle, id);
}

void set_entity_age(Connection& conn, std::int64_t id, std::string_view age) {
    execute(conn, "UPDATE entities SET age = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2", age, id);
}

void reorder_entities(Connection& conn, const std::vector<std::int64_t>& ids) {
    write_positions(conn, OrderedTable::Entities, ids);
}

void update_entity_custom_fields(Connection& conn, std::int64_t id, std::string_view fields_json) {
    execute(conn, "UPDATE entities SET custom_fields = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2", fields_json,
            id);
}

std::int64_t prune_entity_custom_field(Connection& conn, std::string_view field_id) {
    // The id becomes a quoted key in a JSON path, so a dot in it is not read as a step: a.b gives
    // $."a.b". Double quotes are left out because one would end the key early.
    std::string path = "$.\"";
    for (char c : field_id) {
        if (c != '"') {
            path += c;
        }
    }
    path += '"';
    // The WHERE clause keeps entities without a value for the field out of the update, so the
    // returned count covers only those that lost one.
    return execute(conn,
                   "UPDATE entities SET custom_fields = json_remove(custom_fields, ?1) "
                   "WHERE json_extract(custom_fields, ?1) IS NOT NULL",
                   path);
}

bool add_alias(Connection& conn, std::int64_t entity_id, std::string_view alias) {
    // Trimming comes before both checks: a blank alias is turned down with false, and surrounding
    // white space does not count towards the length.
    const std::string_view trimmed = text_utils::trim_white(alias);
    if (trimmed.empty()) {
        return false;
    }
    check_name_length(trimmed, "An alias");
    execute(conn, "INSERT INTO aliases (entity_id, alias) VALUES (?1, ?2)", entity_id, trimmed);
    return true;
}

void remove_alias(Connection& conn, std::int64_t entity_id, std::string_view alias) {
    // The alias is compared as given, without trimming, so pass it as add_alias stored it.
    execute(conn, "DELETE FROM aliases WHERE entity_id = ?1 AND alias = ?2", entity_id, alias);
}

namespace {

// Stores the words of `text` as entity words; a word already stored (under either source) stays as
// it is, and one that cannot be stored is skipped while the others still go in.
void add_words(Statement& insert, std::string_view text) {
    for (const std::string& word : text_utils::split_words(text)) {
        try {
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the reset must come before the bind for every word after the first.
            insert.reset();
            insert.bind(1, word);
            insert.run();
        } catch (const DbError&) {
        }
    }
}

// The source is what sync_entity_words deletes by, so a word already held under another source is
// ignored here and outlives the rebuild.
constexpr std::string_view kInsertEntityWord =
    "INSERT OR IGNORE INTO custom_words (word, source) VALUES (?1, 'entity')";

}  // namespace

void sync_entity_words(Connection& conn) {
    // One transaction for the whole rebuild: thousands of single-statement commits would each wait
    // for the disk, and a failure part-way would leave the list short of words.
    Transaction tx(conn);
    // Clearing first is what drops words of deleted or renamed entities. An error here or in
    // list_entities rolls the deletion back, while a single word that fails is only skipped.
    execute(conn, "DELETE FROM custom_words WHERE source = 'entity'");
    const std::vector<Entity> entities = list_entities(conn);
    Statement insert(conn, kInsertEntityWord);
    for (const Entity& e : entities) {
        add_words(insert, e.name);
        for (const std::string& alias : e.aliases) {
            add_words(insert, alias);
        }
    }
    tx.commit();
}

// Only adds: words of a former name or removed alias stay until the next sync_entity_words. An
// unknown id finds no texts and adds nothing.
void add_entity_words(Connection& conn, std::int64_t entity_id) {
    Transaction tx(conn);
    Statement insert(conn, kInsertEntityWord);
    Statement texts(conn,
                    "SELECT name FROM entities WHERE id = ?1 "
                    "UNION ALL SELECT alias FROM aliases WHERE entity_id = ?1");
    texts.bind(1, entity_id);
    // The texts are collected before any insert, so the query has run to its end when writing
    // starts.
    std::vector<std::string> found;
    while (texts.step()) {
        found.push_back(texts.text(0));
    }
    for (const std::string& text : found) {
        add_words(insert, text);
    }
    tx.commit();
}

}  // namespace tlw::db
