#pragma once
// The two searches of the active palettes: word groups ranked against a query (name, a crude stem
// of name and query, description, then the group's words) and the words that contain the query as
// SQLite's LIKE compares. The query is lower-cased in full (ICU) and bound as a parameter, never put
// into SQL text; its own "%" and "_" stay LIKE wildcards. LOWER and LIKE are SQLite's built-ins, so
// the database folds only A-Z. Lengths count UTF-8 bytes. Neither search writes anything.
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "palettes/store.hpp"

namespace tlw::palettes {

/// Lower-cases `word` in full and cuts at most one of a fixed list of English suffixes (the first in
/// list order that leaves at least 3 bytes), else a final "s" (not "ss") from a word of 4+ bytes.
std::string rough_stem(std::string_view word);

/// Groups of the active palettes scored 5 (name equals the query) down to 1 (a word contains it),
/// best first, then by name bytes; groups that score nothing are left out. No limit.
std::vector<WordGroup> search_word_groups(db::Connection& conn, const std::string& query);

/// At most 50 words of the active palettes that contain the query, by group name, section order
/// (words without a section first) and word order.
std::vector<SearchHit> search_palette_entries(db::Connection& conn, const std::string& query);

/// The entry search's statement; ?1 is the lower-cased LIKE pattern. Exposed for its benchmark.
extern const char* const kEntrySearchSql;

}  // namespace tlw::palettes
