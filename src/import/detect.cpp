/*
 * Each method walks the blocks once in order and returns breaks holding a block index, the name of
 * the rule and a ready title. run_detection picks the method by name, and propose_breaks sits
 * above it, either trying the methods in turn or running the one asked for, then filling in a
 * single break when needed. The methods share no state; a break's default number comes from how
 * many breaks were found before it.
 */
#include "import/detect.hpp"

// Must stand before the include: pcre2.h needs the width to map its generic names to the 8-bit
// functions, which take UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::import {

namespace {

// Words that open a chapter label, a Roman numeral alone, or a number of up to three digits.
constexpr std::string_view chapter_label_pattern =
    R"((?i)^\s*(chapter|prologue|epilogue|part|book)\b|^\s*[ivxlcdm]+\s*$|^\s*\d{1,3}\s*$)";

// Texts at least this long (in bytes, trimmed) are never read as a label and never titled by
// themselves.
constexpr std::size_t short_text_limit = 80;
// Both title limits count characters, unlike short_text_limit. A title of 80 stays whole, while
// one of 81 becomes 77 plus the ellipsis, 78 in all.
constexpr std::size_t title_max_chars = 80;
constexpr std::size_t title_cut_chars = 77;

struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// The chapter-label expression with Unicode-aware classes (\s, \d and \b know every script).
class LabelMatcher {
public:
    // A failed compile or allocation does not throw; it leaves a pointer null, and matches() then
    // answers false for every text.
    LabelMatcher() {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(chapter_label_pattern.data()),
                                  chapter_label_pattern.size(), PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr));
        if (code_) data_.reset(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
    }

    // The match data is scratch space written on each call despite the const, so one matcher must
    // not be used from two threads at once.
    bool matches(std::string_view text) const {
        if (!code_ || !data_) return false;
        int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data_.get(),
                             nullptr);
        // PCRE2 reports both "no match" and errors, such as invalid UTF-8 in the text, as negative
        // numbers, so an error counts as no label.
        return rc >= 0;
    }

private:
    std::unique_ptr<pcre2_code, CodeFree> code_;
    std::unique_ptr<pcre2_match_data, MatchDataFree> data_;
};

// The size is in bytes: 26 three-byte characters (78) are short, 27 (81) are not.
bool is_short(std::string_view trimmed) { return !trimmed.empty() && trimmed.size() < short_text_limit; }

// n is zero-based, so the first break is "Chapter 1".
std::string chapter_title(std::size_t n) { return "Chapter " + std::to_string(n + 1); }

// The title of a break found by any method but "heading": the short trimmed text, else "Chapter {n + 1}".
std::string short_title(std::string_view text, std::size_t n) {
    std::string_view trimmed = text_utils::trim_white(text);
    return is_short(trimmed) ? std::string(trimmed) : chapter_title(n);
}

std::vector<DetectedBreak> by_heading(const std::vector<ImportBlock>& blocks) {
    std::vector<DetectedBreak> breaks;
    // breaks.size() is read before the push, so an empty heading found third is titled "Chapter
    // 3".
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].is_heading) breaks.push_back({i, "heading", trim_title(blocks[i].text, breaks.size())});
    return breaks;
}

std::vector<DetectedBreak> by_page_break(const std::vector<ImportBlock>& blocks) {
    std::vector<DetectedBreak> breaks;
    if (blocks.empty()) return breaks;
    // Block 0 opens a break even without a page break, so the text ahead of the first one belongs
    // to a chapter. With no page breaks at all this single break falls below auto_min_breaks, and
    // "auto" moves on.
    breaks.push_back({0, blocks[0].page_break_before ? "page_break" : "manual", short_title(blocks[0].text, 0)});
    for (std::size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i].page_break_before)
            breaks.push_back({i, "page_break", short_title(blocks[i].text, breaks.size())});
    return breaks;
}

std::vector<DetectedBreak> by_pattern(const std::vector<ImportBlock>& blocks) {
    std::vector<DetectedBreak> breaks;
    LabelMatcher matcher;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        std::string_view trimmed = text_utils::trim_white(blocks[i].text);
        // The label itself is the title, so no default number is needed here.
        if (is_short(trimmed) && matcher.matches(trimmed)) breaks.push_back({i, "pattern", std::string(trimmed)});
    }
    return breaks;
}

std::vector<DetectedBreak> by_blank_lines(const std::vector<ImportBlock>& blocks) {
    std::vector<DetectedBreak> breaks;
    if (blocks.empty()) return breaks;
    auto blank = [&](std::size_t i) { return text_utils::trim_white(blocks[i].text).empty(); };
    // Counts the empty blocks just before the current one; it starts at 1 for an empty block 0,
    // which the loop below skips.
    std::size_t blanks = 1;
    if (!blank(0)) {
        breaks.push_back({0, "manual", short_title(blocks[0].text, 0)});
        blanks = 0;
    }
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        if (blank(i)) {
            ++blanks;
            continue;
        }
        // Blocks "A", "", "", "", "B" give breaks at 0 and 4; with only two empty blocks between
        // them, B would stay in the first chapter.
        if (blanks >= 3) breaks.push_back({i, "blank_lines", short_title(blocks[i].text, breaks.size())});
        blanks = 0;
    }
    return breaks;
}

DetectedBreak fallback_break() { return {0, "manual", chapter_title(0)}; }

}  // namespace

std::string trim_title(std::string_view text, std::size_t n) {
    std::string_view trimmed = text_utils::trim_white(text);
    if (trimmed.empty()) return chapter_title(n);
    // Cutting is done on decoded characters, so a multi-byte UTF-8 sequence is never split.
    std::u32string chars = text_utils::to_chars(trimmed);
    if (chars.size() <= title_max_chars) return std::string(trimmed);
    return text_utils::to_utf8(std::u32string_view(chars).substr(0, title_cut_chars)) + "\u2026";
}

std::vector<DetectedBreak> run_detection(const std::vector<ImportBlock>& blocks, std::string_view method) {
    if (method == "heading") return by_heading(blocks);
    if (method == "page_break") return by_page_break(blocks);
    if (method == "pattern") return by_pattern(blocks);
    if (method == "blank_lines") return by_blank_lines(blocks);
    return {};
}

Proposal propose_breaks(const std::vector<ImportBlock>& blocks, const std::optional<std::string>& method) {
    std::string name = method.value_or("auto");
    if (name == "auto") {
        for (const char* candidate : {"heading", "page_break", "pattern", "blank_lines"}) {
            std::vector<DetectedBreak> breaks = run_detection(blocks, candidate);
            // Too many breaks reject a method just as too few do, and the next candidate gets its
            // turn.
            if (breaks.size() >= auto_min_breaks && breaks.size() <= auto_max_breaks)
                return Proposal{std::move(breaks), candidate};
        }
        return Proposal{{fallback_break()}, "none"};
    }
    // A named method is not held to the 2 to 500 range, and the proposal keeps the requested name
    // even when the break below is the fallback. With no blocks the list stays empty.
    Proposal proposal{name == "none" ? std::vector<DetectedBreak>{} : run_detection(blocks, name), name};
    if (!blocks.empty() && proposal.breaks.empty()) proposal.breaks.push_back(fallback_break());
    return proposal;
}

}  // namespace tlw::import
