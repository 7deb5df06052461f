// Building the model: the line, token and number rules of the database files, the data and index
// line readers, the exception lists and the supplementary list.
#include <algorithm>

#include "text_utils/unicode.hpp"
#include "wordnet/wordnet.hpp"

// The arrays are declared without bounds, so sizeof cannot measure them and each length comes from
// a symbol of its own.
extern "C" const unsigned char tlw_wordnet_data_noun[], tlw_wordnet_index_noun[], tlw_wordnet_noun_exc[];
extern "C" const unsigned char tlw_wordnet_data_verb[], tlw_wordnet_index_verb[], tlw_wordnet_verb_exc[];
extern "C" const unsigned char tlw_wordnet_data_adj[], tlw_wordnet_index_adj[], tlw_wordnet_adj_exc[];
extern "C" const unsigned char tlw_wordnet_data_adv[], tlw_wordnet_index_adv[], tlw_wordnet_adv_exc[];
extern "C" const unsigned char tlw_wordnet_extras_csv[];
extern "C" const std::size_t tlw_wordnet_data_noun_size, tlw_wordnet_index_noun_size, tlw_wordnet_noun_exc_size;
extern "C" const std::size_t tlw_wordnet_data_verb_size, tlw_wordnet_index_verb_size, tlw_wordnet_verb_exc_size;
extern "C" const std::size_t tlw_wordnet_data_adj_size, tlw_wordnet_index_adj_size, tlw_wordnet_adj_exc_size;
extern "C" const std::size_t tlw_wordnet_data_adv_size, tlw_wordnet_index_adv_size, tlw_wordnet_adv_exc_size;
extern "C" const std::size_t tlw_wordnet_extras_csv_size;

namespace tlw::wordnet {
namespace {

// The order must agree with pos_slot and with the parts array in build: 'v' is 1 in all three, and
// a mismatch would file verbs under another letter.
constexpr char kLetters[4] = {'n', 'v', 'a', 'r'};

// Pointer targets take their letter straight from the text, so an unknown letter can arrive here;
// the -1 makes the lookups answer "not found" instead of indexing outside the four tables.
int pos_slot(char pos) {
    switch (pos) {
        case 'n': return 0;
        case 'v': return 1;
        case 'a': return 2;
        case 'r': return 3;
        default: return -1;
    }
}

// The view covers static storage, so whatever the model keeps of it stays valid for the whole run.
std::string_view embedded(const unsigned char* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

/// Calls `each` with every line: cut at LF, a CR before the LF removed, no line after a final LF.
template <class F>
void for_each_line(std::string_view text, F&& each) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // A CR at the very end of the text stays: "a\r\nb\r" gives "a" and "b\r". Empty lines are
        // passed on too, so callers filter them.
        if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        each(line);
        start = end + 1;
    }
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

/// The runs of characters between ASCII white space, one at a time.
struct Tokens {
    // What is still unread of the line. Tokens are views into the same text and live only as long
    // as it does.
    std::string_view rest;
    // A returned token has at least one character, which is why parse_data_line may call front()
    // on the target letter. Once the text is used up, every further call gives none.
    std::optional<std::string_view> next() {
        std::size_t i = 0;
        while (i < rest.size() && is_space(rest[i])) ++i;
        if (i == rest.size()) {
            rest = {};
            return std::nullopt;
        }
        std::size_t j = i;
        while (j < rest.size() && !is_space(rest[j])) ++j;
        std::string_view token = rest.substr(i, j - i);
        rest.remove_prefix(j);
        return token;
    }
};

// Gives -1 for a character that is no digit in the base; letters count only in base 16.
int digit_value(char c, unsigned base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v;
}

/// An unsigned 64-bit number: an optional "+", then digits only, without overflow.
std::optional<std::uint64_t> read_number(std::optional<std::string_view> token, unsigned base = 10) {
    // A missing token is a failed number, so callers can pass the result of next() without testing
    // it first.
    if (!token) return std::nullopt;
    std::string_view t = *token;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : t) {
        const int d = digit_value(c, base);
        if (d < 0) return std::nullopt;
        // Tests before multiplying, since unsigned arithmetic would wrap silently. In base 10,
        // after 1844674407370955161 a digit 5 still fits, giving the largest 64-bit value, but a 6
        // lowers the limit to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - static_cast<std::uint64_t>(d)) / base) return std::nullopt;
        value = value * base + static_cast<std::uint64_t>(d);
    }
    return value;
}

// The licence text at the head of the WordNet files is indented by two spaces; entries start in
// the first column.
bool skipped_line(std::string_view line) { return line.empty() || line.starts_with("  "); }

/// The synset of one data line of the part of speech, or none when the line does not parse.
std::optional<Synset> parse_data_line(std::string_view line) {
    // For example "00000100 03 n 02 big_cat 0 lion 0 001 @ 00000200 n 0000 | a cat" gives the
    // words "big_cat" and "lion", one hypernym {'n', 200} and the gloss "a cat". Underscores and
    // case are kept here; the lookup normalises them.
    Synset synset;
    std::string_view fields = line;
    // The gloss is cut off first so that its words cannot be read as fields. Only the first bar
    // splits; later ones belong to the gloss. A line without a bar has an empty gloss.
    if (std::size_t bar = line.find(" | "); bar != std::string_view::npos) {
        fields = line.substr(0, bar);
        synset.gloss = std::string(text_utils::trim_white(line.substr(bar + 3)));
    }
    Tokens tokens{fields};
    const auto offset = read_number(tokens.next());
    const auto lex_file = tokens.next();
    const auto type = tokens.next();
    // The word count is hexadecimal, unlike the other numbers of the line: "10" means sixteen
    // words. Read as decimal, it would leave the pointer count to be taken from the middle of the
    // words.
    const auto word_count = read_number(tokens.next(), 16);
    if (!offset || !lex_file || !type || !word_count) return std::nullopt;
    for (std::uint64_t i = 0; i < *word_count; ++i) {
        const auto word = tokens.next();
        // Each word is followed by a number that is read only to step over it. Running out of
        // tokens here rejects the whole line.
        if (!word || !tokens.next()) return std::nullopt;
        // Cuts a syntactic marker such as "(p)" from an adjective. Without a bracket, find gives
        // npos and the whole word is kept.
        synset.words.emplace_back(word->substr(0, word->find('(')));
    }
    const auto pointer_count = read_number(tokens.next());
    if (!pointer_count) return std::nullopt;
    for (std::uint64_t i = 0; i < *pointer_count; ++i) {
        const auto symbol = tokens.next();
        const auto target = tokens.next();
        const auto target_pos = tokens.next();
        // A pointer cut short ends the list but keeps the synset and the pointers already read,
        // unlike a word list cut short.
        if (!symbol || !target || !target_pos || !tokens.next()) break;
        const auto target_offset = read_number(target);
        // All four tokens of the pointer are consumed by now, so skipping a bad offset leaves the
        // next pointer aligned.
        if (!target_offset) continue;
        const SynsetKey key{target_pos->front(), *target_offset};
        // Instance links ("@i", "~i") count as ordinary hypernyms and hyponyms. Other relations,
        // antonyms for example, are passed over.
        if (*symbol == "@" || *symbol == "@i")
            synset.hypernyms.push_back(key);
        else if (*symbol == "~" || *symbol == "~i")
            synset.hyponyms.push_back(key);
        else if (*symbol == "&")
            synset.similar.push_back(key);
    }
    return synset;
}

/// Calls `each` with every offset of an index line; false when the line's head does not parse.
template <class F>
bool read_index_line(std::string_view line, F&& each) {
    // For example "cat n 2 1 @ 2 1 00000100 00000300" announces two synsets and one pointer
    // symbol; after the symbol and two more counts come the offsets 100 and 300.
    Tokens tokens{line};
    const auto lemma = tokens.next();
    const auto pos = tokens.next();
    const auto synset_count = read_number(tokens.next());
    const auto pointer_count = read_number(tokens.next());
    if (!lemma || !pos || !synset_count || !pointer_count) return false;
    // A count larger than the line ends at the line's end (it stops here, not after 2^64 steps).
    for (std::uint64_t i = 0; i < *pointer_count; ++i) {
        if (!tokens.next()) return false;
    }
    // Steps over the sense count and the tagged-sense count, which stand between the pointer
    // symbols and the offsets.
    if (!tokens.next() || !tokens.next()) return false;
    for (std::uint64_t i = 0; i < *synset_count; ++i) {
        const auto token = tokens.next();
        // Fewer offsets than announced are accepted. One that is not a number is left out but
        // still uses up a step of the count.
        if (!token) break;
        if (const auto offset = read_number(token)) each(*offset);
    }
    return true;
}

bool is_ascii(std::string_view text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
    // the cast.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The data lines that start with a number, by offset; their fields are read when asked for.
void read_data(std::string_view text, std::vector<WordNet::DataLine>& lines) {
    // Data lines run to about 180 bytes; room reserved and never touched costs nothing.
    lines.reserve(text.size() / 96);
    // Only the offset is parsed here; the rest of the line is kept as a view, so the text must
    // outlive the model.
    for_each_line(text, [&](std::string_view line) {
        if (skipped_line(line)) return;
        Tokens tokens{line};
        if (const auto offset = read_number(tokens.next())) lines.push_back({*offset, line});
    });
    const auto by_offset = [](const WordNet::DataLine& a, const WordNet::DataLine& b) { return a.offset < b.offset; };
    // The binary search in synset needs this order. Files normally have it already, and then one
    // linear pass replaces the sort.
    if (!std::is_sorted(lines.begin(), lines.end(), by_offset)) {
        // Lines with equal offsets must keep their file order, because synset prefers the last of
        // them.
        std::stable_sort(lines.begin(), lines.end(), by_offset);
    }
}
}  // namespace

// Data lines, index lines and unchanged lemmas stay views into the sources, so the caller must
// keep those texts alive as long as the model. The exception and supplementary lists are copied
// into strings.
WordNet build(const Sources& sources) {
    WordNet model;
    const PartTexts* parts[4] = {&sources.noun, &sources.verb, &sources.adj, &sources.adv};
    // Adds up all four index texts because their keys share one buffer. The tables hold views into
    // it, and a reallocation halfway would leave the earlier keys dangling.
    std::size_t index_bytes = 0;
    for (const PartTexts* part : parts) index_bytes += part->index.size();
    // Every ASCII key is at most as long as its lemma, so the keys never outgrow this.
    model.key_text_.reserve(index_bytes);
    // The key form of a lemma: "_" as space, lower case.
    const auto key_of = [&](std::string_view lemma) -> std::string_view {
        // Lower-casing can change the byte length of such a lemma, so it would break the size
        // bound of the shared buffer. It gets a string of its own, and odd_keys_ must not move its
        // strings as it grows.
        if (!is_ascii(lemma)) {
            std::string key = text_utils::lower_full(lemma);
            std::replace(key.begin(), key.end(), '_', ' ');
            return model.odd_keys_.emplace_back(std::move(key));
        }
        // A lemma already in key form needs no copy: the key is a view into the index text itself.
        if (std::none_of(lemma.begin(), lemma.end(), [](char c) { return c == '_' || (c >= 'A' && c <= 'Z'); })) {
            return lemma;
        }
        const std::size_t start = model.key_text_.size();
        for (char c : lemma) {
            model.key_text_.push_back(c == '_' ? ' ' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
        }
        return {model.key_text_.data() + start, lemma.size()};
    };
    for (int p = 0; p < 4; ++p) {
        read_data(parts[p]->data, model.data_[p]);
        // One entry per line at most: counting them keeps the table no larger than it needs to be.
        model.index_[p].reserve(
            static_cast<std::size_t>(std::count(parts[p]->index.begin(), parts[p]->index.end(), '\n')) + 1);
        for_each_line(parts[p]->index, [&](std::string_view line) {
            if (skipped_line(line)) return;
            // The line is read once just to see that it has an offset. A lemma without one is not
            // stored, so has_lemma implies that offsets returns something.
            bool any = false;
            if (!read_index_line(line, [&](std::uint64_t) { any = true; }) || !any) return;
            // If a lemma occurs on two lines of one part of speech, the later line replaces the
            // earlier.
            model.index_[p].assign(key_of(*Tokens{line}.next()), line);
        });
        const char letter = kLetters[p];
        for_each_line(parts[p]->exceptions, [&](std::string_view line) {
            Tokens tokens{line};
            const auto form = tokens.next();
            if (!form) return;
            std::vector<BaseForm>* list = nullptr;
            while (const auto base = tokens.next()) {
                // The map entry is made at the first base, so a form without bases leaves no empty
                // list. All four parts share the map: bases of a form found in several files
                // follow one another as noun, verb, adjective, adverb.
                if (!list) list = &model.exceptions_[text_utils::lower_full(*form)];
                list->emplace_back(letter, text_utils::lower_full(*base));
            }
        });
    }
    model.extras_ = parse_extras(sources.extras);
    return model;
}

// The line "Car, auto, , Motor car" gives the headword "car" with "auto" and "Motor car": the
// empty piece is dropped, and synonyms keep their case until the lookup lowers them.
std::unordered_map<std::string, std::vector<std::string>> parse_extras(std::string_view text) {
    std::unordered_map<std::string, std::vector<std::string>> extras;
    for_each_line(text, [&](std::string_view raw) {
        const std::string_view line = text_utils::trim_white(raw);
        if (line.empty() || line.front() == '#') return;
        std::vector<std::string_view> pieces;
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = line.find(',', start);
            // Runs at least once, so pieces.front() below exists even for a line without a comma.
            pieces.push_back(
                line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        std::string headword = text_utils::lower_full(text_utils::trim_white(pieces.front()));
        if (headword.empty()) return;
        std::vector<std::string> synonyms;
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            const std::string_view piece = text_utils::trim_white(pieces[i]);
            if (!piece.empty()) synonyms.emplace_back(piece);
        }
        if (synonyms.empty()) return;
        // A repeated headword replaces its earlier list rather than adding to it; a repeat without
        // synonyms has returned above and changes nothing.
        extras[std::move(headword)] = std::move(synonyms);
    });
    return extras;
}

WordNet load_bundled() {
    Sources sources;
    // Each group is in the order data, index, exceptions. All three are plain views, so the
    // compiler would not notice a swap.
    sources.noun = {embedded(tlw_wordnet_data_noun, tlw_wordnet_data_noun_size),
                    embedded(tlw_wordnet_index_noun, tlw_wordnet_index_noun_size),
                    embedded(tlw_wordnet_noun_exc, tlw_wordnet_noun_exc_size)};
    sources.verb = {embedded(tlw_wordnet_data_verb, tlw_wordnet_data_verb_size),
                    embedded(tlw_wordnet_index_verb, tlw_wordnet_index_verb_size),
                    embedded(tlw_wordnet_verb_exc, tlw_wordnet_verb_exc_size)};
    sources.adj = {embedded(tlw_wordnet_data_adj, tlw_wordnet_data_adj_size),
                   embedded(tlw_wordnet_index_adj, tlw_wordnet_index_adj_size),
                   embedded(tlw_wordnet_adj_exc, tlw_wordnet_adj_exc_size)};
    sources.adv = {embedded(tlw_wordnet_data_adv, tlw_wordnet_data_adv_size),
                   embedded(tlw_wordnet_index_adv, tlw_wordnet_index_adv_size),
                   embedded(tlw_wordnet_adv_exc, tlw_wordnet_adv_exc_size)};
    sources.extras = embedded(tlw_wordnet_extras_csv, tlw_wordnet_extras_csv_size);
    return build(sources);
}

// Parses the line anew on each call and caches nothing, so callers should hold on to the result
// while they need it.
std::optional<Synset> WordNet::synset(SynsetKey key) const {
    const int slot = pos_slot(key.pos);
    if (slot < 0) return std::nullopt;
    const std::vector<DataLine>& lines = data_[slot];
    const auto [first, last] =
        std::equal_range(lines.begin(), lines.end(), DataLine{key.offset, {}},
                         [](const DataLine& a, const DataLine& b) { return a.offset < b.offset; });
    // The last line of the key that parses is the one a full parse would have kept.
    for (auto it = last; it != first;) {
        --it;
        if (auto synset = parse_data_line(it->line)) return synset;
    }
    return std::nullopt;
}

// The offsets keep the order of the index line, which is the ranking of senses when no context
// reorders them. An unknown letter or lemma gives an empty list.
std::vector<std::uint64_t> WordNet::offsets(char pos, std::string_view lemma) const {
    std::vector<std::uint64_t> out;
    const int slot = pos_slot(pos);
    if (slot < 0) return out;
    if (const auto line = index_[slot].find(lemma)) {
        // The result can be ignored: build stored only lines that this same reader accepted.
        read_index_line(*line, [&](std::uint64_t offset) { out.push_back(offset); });
    }
    return out;
}

bool WordNet::has_lemma(char pos, std::string_view lemma) const {
    const int slot = pos_slot(pos);
    // The slot is tested first, since -1 must not reach the array.
    return slot >= 0 && index_[slot].find(lemma).has_value();
}

// Counts per part of speech: a lemma that is both noun and verb counts twice.
std::size_t WordNet::index_count() const {
    std::size_t count = 0;
    for (const LemmaTable& table : index_) count += table.size();
    return count;
}

// The form must already be lower case, as the stored ones are. The pointer leads into the map and
// is valid only while the model is.
const std::vector<BaseForm>* WordNet::exceptions(std::string_view form) const {
    const auto it = exceptions_.find(std::string(form));
    return it == exceptions_.end() ? nullptr : &it->second;
}

const std::vector<std::string>* WordNet::extras(std::string_view headword) const {
    const auto it = extras_.find(std::string(headword));
    return it == extras_.end() ? nullptr : &it->second;
}

// Counts synsets that really parse, so it reads every distinct offset's line in full and costs far
// more than a size query.
std::size_t WordNet::synset_count() const {
    std::size_t count = 0;
    for (int p = 0; p < 4; ++p) {
        const std::vector<DataLine>& lines = data_[p];
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Only the last line of a run of equal offsets is asked, because synset tries the
            // whole run itself: offsets 5, 5, 9 count as two at most.
            if (i + 1 < lines.size() && lines[i + 1].offset == lines[i].offset) continue;
            if (synset({kLetters[p], lines[i].offset})) ++count;
        }
    }
    return count;
}

// A form with two bases counts as two pairs, so the total can exceed the number of forms.
std::size_t WordNet::exception_pair_count() const {
    std::size_t count = 0;
    for (const auto& [form, bases] : exceptions_) count += bases.size();
    return count;
}

}  // namespace tlw::wordnet
