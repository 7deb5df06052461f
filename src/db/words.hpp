#pragma once
// The project's own word lists: custom words (accepted by spelling; added by the author, source
// "user", or taken from entity names and aliases, source "entity") and ignored words (passed over by
// spelling and entity detection). Lists come back whole, in byte order of the word (upper case before
// lower case), or not at all. Words are stored exactly as received (not trimmed, not lower-cased);
// a word counts as present only in exactly that spelling.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// One custom word with its row id and source ("user" or "entity").
struct CustomWord {
    std::int64_t id = 0;
    std::string word;
    std::string source;
};

/// {"id", "word", "source"}
json to_json(const CustomWord& word);

/// Every custom word, in byte order.
std::vector<std::string> list_custom_words(Connection& conn);
/// Every ignored word, in byte order.
std::vector<std::string> list_ignored_words(Connection& conn);
/// Every custom word with its id and source, in byte order of the word.
std::vector<CustomWord> get_custom_words_full(Connection& conn);

/// The longest word the author can add to the dictionary, in characters (code points, so an emoji
/// or a CJK extension character is one, as the message says): far past any real word. Words are the key of a unique
/// index, and one too long for an index page is read whole at every comparison that passes it, so a long one made every
/// later insert slow.
inline constexpr std::size_t max_custom_word_length = 100;

/// Adds an author's word with the source "user". A word already stored from an entity name becomes
/// the author's ("user"), so the next rebuild of the entity words keeps it; a "user" row is left alone.
/// Throws Error "A dictionary word can be at most 100 characters long." past
/// `max_custom_word_length`, storing nothing.
void add_custom_word(Connection& conn, std::string_view word);
/// Removes the word whatever its source; a word not stored changes nothing.
void remove_custom_word(Connection& conn, std::string_view word);
/// Adds an ignored word; one already stored changes nothing.
void add_ignored_word(Connection& conn, std::string_view word);
/// Removes an ignored word; a word not stored changes nothing.
void remove_ignored_word(Connection& conn, std::string_view word);

}  // namespace tlw::db
