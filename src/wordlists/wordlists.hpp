#pragma once
// Word-type tags in searches: "{verb}", "{adjective}" ("{adj}") and "{adverb}" ("{adv}") stand for any
// word of a built-in list, and a query holding them becomes the same query with each tag replaced by
// a pattern alternation of its words. Verbs are listed as stems; each stem becomes an alternation of
// its forms, made by fixed English inflection rules or taken from a table of irregular verbs.
//
// Records: four constant tables (verb stems, adjectives, adverbs, irregular verbs), kept exactly as
// listed, duplicates included; the adverb table is also the manner-adverb list of the adverb analysis.
//
// Invariants: every table word is lower-case ASCII letters only, so expansions are inserted without
// escaping. Tags are exact, case-sensitive substrings; any other text in braces stays as it is.
//
// Never: keeps state between calls, reads anything but the tables, or fails.
#include <span>
#include <string>
#include <string_view>

namespace tlw::wordlists {

/// The verb stems in table order (524, duplicates kept).
std::span<const std::string_view> verbs();
/// The adjectives in table order (271, duplicates kept).
std::span<const std::string_view> adjectives();
/// The adverbs in table order (363, duplicates kept).
std::span<const std::string_view> adverbs();

/// `query` with every "{verb}", "{adjective}", "{adj}", "{adverb}" and "{adv}" replaced by the
/// alternation of its table; a query without tags comes back unchanged.
std::string expand_pos_tags(std::string_view query);

/// The same replacement with each tag's words grouped by their first letter, in their order:
/// "(?:w(?:alk|alks|...|ander|...)|r(?:un|...)|...)". It matches exactly what the text of
/// `expand_pos_tags` matches (words with different first letters can never both match at one
/// place, even ignoring case, and the words of a group are tried in the order of the list), but
/// the engine tries a handful of groups at each word instead of thousands of words.
std::string expand_pos_tags_grouped(std::string_view query);

/// The pattern of one verb's forms, "(?:stem|...)": the irregular table's forms when the stem is
/// there, else the regular rules (applied mechanically: "visit" gives "visitted").
std::string verb_stem_to_pattern(std::string_view stem);

}  // namespace tlw::wordlists
