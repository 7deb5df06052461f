// The entity heat map: mentions of chosen entities per chapter and, sentence by sentence through the
// book, which sentences mention each. Every entity is scanned alone with its own terms, so the terms
// of different entities never compete for the same text (Ann and Ann Smith both count in "Ann Smith").
#include <algorithm>
#include <memory>

#include "analysis/analysis.hpp"
#include "scanner/scanner.hpp"
#include "text_utils/text_utils.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::analysis {

HeatmapData heatmap(const std::vector<db::Entity>& entities, const std::vector<std::int64_t>& ids,
                    const std::vector<db::ChapterText>& chapters) {
    HeatmapData out;
    std::vector<std::unique_ptr<scanner::TermMatcher>> matchers;
    for (std::int64_t id : ids) {
        const auto found =
            std::find_if(entities.begin(), entities.end(), [&](const db::Entity& e) { return e.id == id; });
        if (found == entities.end()) continue;
        out.entities.push_back({found->id, found->name, found->color, found->entity_type});
        matchers.push_back(std::make_unique<scanner::TermMatcher>(scanner::build_terms_filtered({*found}, false)));
    }
    out.chapter_grid.assign(matchers.size(), std::vector<std::uint64_t>(chapters.size(), 0));
    out.sentence_grid.assign(matchers.size(), {});

    std::uint64_t book_sentences = 0;
    for (std::size_t c = 0; c < chapters.size(); ++c) {
        out.chapters.push_back({chapters[c].chapter.id, chapters[c].chapter.title});
        const std::string& text = chapters[c].text->text;
        const auto sentences = text_utils::extract_sentences(text);
        out.sentence_chapter_breaks.push_back(book_sentences);
        book_sentences += sentences.size();
        if (matchers.empty()) continue;

        const std::u32string chars = text_utils::to_chars(text);
        const text_utils::LoweredText lowered = text_utils::lower_full_mapped(chars);
        for (std::size_t e = 0; e < matchers.size(); ++e) {
            const auto mentions = matchers[e]->mentions(chars, lowered);
            out.chapter_grid[e][c] = mentions.size();
            // Mentions and sentences both come in text order and sentences never overlap: one walk
            // over the two lists marks each sentence in which some mention starts.
            auto& row = out.sentence_grid[e];
            row.resize(book_sentences, 0);
            std::size_t m = 0;
            for (std::size_t k = 0; k < sentences.size(); ++k) {
                while (m < mentions.size() && mentions[m].start < sentences[k].start) ++m;
                if (m < mentions.size() && mentions[m].start < sentences[k].end) {
                    row[book_sentences - sentences.size() + k] = 1;
                }
            }
        }
    }
    for (auto& row : out.sentence_grid) row.resize(book_sentences, 0);
    out.total_sentences = book_sentences;
    return out;
}

}  // namespace tlw::analysis
