#pragma once
// The project's own word lists: custom words (accepted by spelling; added by the author, source
// "user", or taken from entity names and aliases, source "entity") and ignored words (passed over by
// spelling and entity detection). Only the readers live here; lists come back whole, in byte order
// of the word (upper case before lower case), or not at all.
#include <cstdint>
#include <string>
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

}  // namespace tlw::db
