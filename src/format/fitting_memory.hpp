#pragma once
// What widow fitting settled for each chapter, kept from one typesetting to the next. Every chapter
// starts on a page of its own and nothing before it changes how its lines break, so fitting walks a
// chapter through the same steps whenever its markup and the book's settings are the same. A
// typesetting after a small edit therefore starts every unchanged chapter where fitting left it and
// walks only the changed ones, which saves most of the passes. The typesetting checks what it
// finds against what was kept and fits the whole book afresh on any difference.
//
// A chapter is found by its markup itself (its paragraph numbers counted from its own first), not
// by a digest, so that no two chapters can be taken for each other.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "format/generator.hpp"

namespace tlw::format {

/// Where widow fitting left one chapter.
struct SettledChapter {
    std::vector<double> tracking;  // by paragraph from the chapter's first; 0 where not tightened
    bool widow = false;            // still ends in a widow (tightened as far as fitting goes)
    /// How it was laid out: the baselines of the counted lines of each page, from the chapter's
    /// first page to its last counted line (so the last holds the lines of its last page), and the
    /// page of each numbered paragraph, from the chapter's first.
    std::vector<std::vector<double>> baselines;
    std::vector<std::uint64_t> paragraph_pages;
    friend bool operator==(const SettledChapter&, const SettledChapter&) = default;
};

/// The chapters settled under one context (`fitting_context`).
struct SettledBook {
    std::string context;
    std::unordered_map<std::string, SettledChapter> chapters;
    std::size_t bytes = 0;  // of the chapters' markup kept as keys
};

/// The books settled lately, the last used first.
struct FittingMemory {
    std::deque<SettledBook> books;
};

/// What every chapter's fitting depends on beside its own markup: the markup before the first
/// chapter (definitions, page set-up, front matter) and the widow limit.
std::string fitting_context(const GeneratedMarkup& markup, std::uint64_t widow_max_lines);

/// Each chapter's markup from its page break to its body's end, its paragraph numbers counted from
/// the chapter's first. `markup` is written without tracking and without line counting.
std::vector<std::string> chapter_fitting_keys(const GeneratedMarkup& markup);

/// The book settled under `context`, made the first; a new one is made when none is kept, and the
/// oldest is let go past four.
SettledBook& settled_book(FittingMemory& memory, const std::string& context);

/// Keeps `chapter` under `key`; a book whose keys would pass 16 MB is emptied first.
void remember_chapter(SettledBook& book, const std::string& key, const SettledChapter& chapter);

}  // namespace tlw::format
