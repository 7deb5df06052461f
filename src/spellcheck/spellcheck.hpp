#pragma once
// spellcheck — the spelling service: the US and GB English dictionaries embedded in the executable
// (built together on first use, US first, and read-only afterwards), the rules that decide whether
// a word of the manuscript is misspelt, and the word forms those rules compare.
//
// A word passes without a dictionary when its lower case is shorter than two bytes, holds an ASCII
// digit, or is in the project's known-word set (custom words, ignored words and the pieces of entity
// names and aliases, all lower-cased, apostrophes not folded). Otherwise the dictionary is asked
// about four forms in turn: the word as written, its lower case, that lower case with typographic
// apostrophes folded, and the word with its first character upper-cased. This module reads no
// database and keeps no language: callers bring the known words and choose the dictionary.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "spellcheck/dictionary.hpp"

namespace tlw::spellcheck {

/// The two dictionaries, in this order.
struct SpellInner {
    Dictionary us;
    Dictionary gb;

    /// The GB dictionary for exactly "en_GB", the US dictionary for anything else.
    const Dictionary& for_language(std::string_view language) const;
};

/// Builds both embedded dictionaries, US then GB. A dictionary that does not build is a fatal
/// internal error: panics with "Failed to load en_US dictionary" (or en_GB).
std::shared_ptr<SpellInner> build_embedded();

/// The embedded affix file and word list of "en_US" or "en_GB".
std::string_view embedded_affix(std::string_view language);
std::string_view embedded_words(std::string_view language);

/// The text with U+2019 and then U+2018 replaced by the plain apostrophe U+0027; nothing else changes.
std::string normalise(std::string_view text);
/// The word with its first character replaced by that character's full upper case; the rest as written.
std::string capitalise(std::string_view word);
/// The text in double quotes: backslash before a double quote or a backslash, \t \n \r for tab, line
/// feed and carriage return, and \u{hex} (lower-case hex) for every other character that does not
/// print: controls, format characters, separators other than the space, private-use and unassigned
/// code points, and combining marks that extend a grapheme.
std::string quoted_form(std::string_view text);

/// Lower-cased texts that spelling accepts without a dictionary.
using KnownWords = std::unordered_set<std::string>;
/// Adds each piece of a name (the runs between Unicode white space, punctuation kept), lower-cased.
void add_name_pieces(KnownWords& known, std::string_view name);

/// The forms of a word that the dictionary is asked about beside the word itself.
struct Candidate {
    std::string lower;
    std::string normalised;  // of `lower`
};
/// The forms to test, or none when the word passes without a dictionary (short, with a digit, known).
std::optional<Candidate> needs_dictionary(std::string_view word, const KnownWords& known);
/// True when the dictionary accepts the word as written, its lower case, its normalised lower case
/// or (for a word longer than one byte) its capitalised form; stops at the first that passes.
bool dictionary_accepts(const Dictionary& dictionary, const std::string& word, const Candidate& forms);

/// Suggestions are not searched for a normalised word of this many bytes or more.
inline constexpr std::size_t kSuggestionByteLimit = 360;
/// At most this many suggestions are answered.
inline constexpr std::size_t kMaxSuggestions = 10;
/// The first suggestions for the normalised word (not lower-cased); none for a word past the limit.
std::vector<std::string> suggestions(const Dictionary& dictionary, std::string_view word);

/// The one-line diagnostic of how both dictionaries judge a word, for the language shown.
std::string diagnose(const SpellInner& inner, const std::string& word, std::string_view language);

}  // namespace tlw::spellcheck
