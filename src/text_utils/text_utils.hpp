#pragma once
// text_utils — one notion of a word, of a piece of dialogue and of a sentence for the whole
// system. Input is UTF-8 plain text (normally a chapter's text); every position counts Unicode
// scalar values from 0 and every end is exclusive. Each function converts the text to code points
// once and scans it linearly. Pure functions: no state, no I/O, never throws on any input.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tlw::text_utils {

/// One piece of quoted dialogue.
struct DialogueSpan {
    std::string text;    // the quotation with its opening and closing marks
    std::string inner;   // the characters between the marks, untrimmed
    uint64_t start = 0;  // position of the opening mark
    uint64_t end = 0;    // position just after the closing mark
};

/// One sentence of a text.
struct Sentence {
    std::string text;         // trimmed of white space at both ends
    uint64_t start = 0;       // position of its first character
    uint64_t end = 0;         // just after its last end mark or closing quote, or the text's length
    uint64_t word_count = 0;  // count_words(text); never 0
};

/// Number of maximal runs of letters, digits and apostrophes (U+0027).
uint64_t count_words(std::string_view text);
/// The quotations of the text in order, never overlapping or nested.
std::vector<DialogueSpan> extract_dialogue(std::string_view text);
/// The sentences of the text in order; sentences without words are left out.
std::vector<Sentence> extract_sentences(std::string_view text);

/// JSON form with the fields in table order.
void to_json(nlohmann::ordered_json& j, const DialogueSpan& d);
/// JSON form with the fields in table order.
void to_json(nlohmann::ordered_json& j, const Sentence& s);

}  // namespace tlw::text_utils
