#include "format/line_counting.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "format/depth.hpp"

namespace tlw::format {

LineCountStarts tail_line_count_starts(const GeneratedMarkup& markup, const std::set<std::size_t>& whole,
                                       std::uint64_t lines) {
    const double wanted = markup.line_chars * static_cast<double>(lines);
    LineCountStarts out;
    for (std::size_t c = 0; c < markup.chapters.size(); ++c) {
        const ChapterParagraphs& chapter = markup.chapters[c];
        std::uint64_t start = chapter.first;
        if (!whole.count(c)) {
            // The distances shrink towards the end: the last one still long enough wins.
            for (std::size_t k = chapter.chars_to_end.size(); k-- > 0;) {
                if (static_cast<double>(chapter.chars_to_end[k]) >= wanted) {
                    start = chapter.first + k;
                    break;
                }
            }
        }
        out.insert(start);
    }
    return out;
}

std::set<std::size_t> chapters_counted_short(const CompiledDocument& doc, const GeneratedMarkup& markup,
                                             const LineCountStarts& starts, std::uint64_t widow_max_lines) {
    // The page on which each chapter starts, in chapter order.
    std::vector<std::optional<std::uint64_t>> chapter_pages;
    for (std::size_t i = 0; i < doc.labels.size(); ++i) {
        if (std::string_view(doc.labels[i]).substr(0, 7) != "tlw-ch-") continue;
        chapter_pages.push_back(i < doc.label_pages.size() ? doc.label_pages[i] : std::nullopt);
    }
    // Counted lines by page, one per baseline as the report counts them.
    const std::vector<std::vector<Line>> lines = counted_lines_by_page(doc);
    auto lines_on = [&](std::uint64_t page) { return page < lines.size() ? lines[page].size() : 0; };

    std::set<std::size_t> out;
    for (std::size_t c = 0; c < markup.chapters.size(); ++c) {
        const ChapterParagraphs& chapter = markup.chapters[c];
        const std::uint64_t end_number = chapter.first + chapter.chars_to_end.size();
        const auto counted_from = starts.lower_bound(chapter.first);
        if (counted_from != starts.end() && *counted_from == chapter.first) continue;  // counted whole
        const bool counted = counted_from != starts.end() && *counted_from < end_number;
        const std::optional<std::uint64_t> from_page =
            counted && *counted_from < doc.paragraph_pages.size() ? doc.paragraph_pages[*counted_from] : std::nullopt;
        const std::optional<std::uint64_t> first_page = c < chapter_pages.size() ? chapter_pages[c] : std::nullopt;
        if (!from_page || !first_page) {
            out.insert(c);
            continue;
        }
        // The chapter's pages run to the next chapter's start (or the document's end).
        std::uint64_t end_page = doc.page_count;
        for (std::size_t n = c + 1; n < chapter_pages.size(); ++n) {
            if (chapter_pages[n]) {
                end_page = std::min<std::uint64_t>(*chapter_pages[n], doc.page_count);
                break;
            }
        }
        std::optional<std::uint64_t> last_line_page;
        for (std::uint64_t p = end_page; p-- > *first_page;) {
            if (lines_on(p) > 0) {
                last_line_page = p;
                break;
            }
        }
        if (!last_line_page) {
            out.insert(c);
            continue;
        }
        // Lines left uncounted above the first counted one cannot turn a last page past the limit
        // into a widow.
        if (*from_page >= *last_line_page && lines_on(*last_line_page) <= widow_max_lines) out.insert(c);
    }
    return out;
}

}  // namespace tlw::format
