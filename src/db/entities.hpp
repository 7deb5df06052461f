#pragma once
// The story bible's entities (`entities`), their aliases (`aliases`) and the entity words that
// spelling accepts (`custom_words` rows of source "entity").
//
// Records: `Entity`, one row with its aliases and the custom field values as unparsed JSON text.
// Invariants: every query names its columns (upgraded files hold the columns in another order); an
// empty or null colour reads as the default colour of the entity's type; a new entity goes after all
// others. The entity words are derived data: `sync_entity_words` replaces them whole, in one
// transaction (a savepoint inside a caller's), so a failure keeps the previous words. Words the author
// added (source "user") are never touched. Nothing here checks that an id names a row: updates and
// deletes of a missing id change nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// One entity, fields in the order they go out.
struct Entity {
    std::int64_t id = 0;
    std::string name;
    std::string entity_type;
    std::string description;
    std::string color;  // the type's default colour when the row holds none
    bool visible = true;
    std::vector<std::string> aliases;  // in the order they were added
    std::string subtitle;
    std::string age;
    std::optional<std::int64_t> primary_photo_id;  // an image id, not a photo id
    std::int64_t sort_order = 0;
    std::string created_at;
    std::string updated_at;
    std::string custom_fields = "{}";  // JSON object text, never parsed here
};

json to_json(const Entity& entity);

/// The default colour of an entity type: the four known types have their own, any other text
/// (compared exactly) "#666666".
std::string_view default_color(std::string_view entity_type);

/// Every entity, hidden ones included, by sort order and then name (byte order), with its aliases.
std::vector<Entity> list_entities(Connection& conn);

/// The longest entity name or alias, in characters (code points, as the message says): far past
/// any real name. The name's words become entity words, one insert each into the unique index
/// of the custom words, so a name of a megabyte cost minutes.
inline constexpr std::size_t max_entity_name_length = 200;

/// Appends an entity after all others; an empty colour stores the type's default. Answers the id.
/// Throws Error "An entity name can be at most 200 characters long." past `max_entity_name_length`.
std::int64_t create_entity(Connection& conn, std::string_view name, std::string_view entity_type,
                           std::string_view description, std::string_view color);

/// Sets name, type, description and colour as sent, and `updated_at`; refuses a name as
/// `create_entity` does.
void update_entity(Connection& conn, std::int64_t id, std::string_view name, std::string_view entity_type,
                   std::string_view description, std::string_view color);

/// Deletes the entity with its aliases in one transaction; the schema's cascades take its notes,
/// free notes, photos and state markers, and clear other markers' references to it.
void delete_entity(Connection& conn, std::int64_t id);

void set_entity_visible(Connection& conn, std::int64_t id, bool visible);
void set_entity_subtitle(Connection& conn, std::int64_t id, std::string_view subtitle);
void set_entity_age(Connection& conn, std::int64_t id, std::string_view age);

/// Gives each listed entity its position in `ids`, one update each, stopping at the first failure.
void reorder_entities(Connection& conn, const std::vector<std::int64_t>& ids);

/// Stores `fields_json` as sent and sets `updated_at`.
void update_entity_custom_fields(Connection& conn, std::int64_t id, std::string_view fields_json);

/// Removes the key `field_id` (double quotes taken out) from every entity's custom fields where it
/// holds a value that is not JSON null; answers the number of entities changed. One statement: a
/// single malformed `custom_fields` fails it whole ("malformed JSON") and nothing changes.
std::int64_t prune_entity_custom_field(Connection& conn, std::string_view field_id);

/// Stores `alias` trimmed of White_Space; a blank alias stores nothing. Answers whether a row was added.
/// Throws Error "An alias can be at most 200 characters long." when the trimmed alias is longer than
/// `max_entity_name_length`.
bool add_alias(Connection& conn, std::int64_t entity_id, std::string_view alias);

/// Deletes every alias of the entity whose text equals `alias` exactly.
void remove_alias(Connection& conn, std::int64_t entity_id, std::string_view alias);

/// Replaces the entity words with the words of every entity name and alias, in one transaction.
/// Words already stored (under either source) are kept as they are.
void sync_entity_words(Connection& conn);

/// Adds the words of one entity's name and aliases to the entity words, in one transaction: what
/// `sync_entity_words` gives after an entity was added, without rebuilding everyone's words.
/// Words already stored (under either source) are kept as they are.
void add_entity_words(Connection& conn, std::int64_t entity_id);

}  // namespace tlw::db
