// The entity heat map: mentions of chosen entities per chapter and, sentence by sentence through the
// book, which sentences mention each. Every entity is scanned alone with its own terms, so the terms
// of different entities never compete for the same text (Ann and Ann Smith both count in "Ann Smith").
#include <memory>
#include <unordered_map>

#include "analysis/analysis.hpp"
#include "base/errors.hpp"
#include "scanner/scanner.hpp"
#include "text_utils/numbers.hpp"
#include "text_utils/text_utils.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::analysis {

void check_heatmap_ids(const std::vector<std::int64_t>& ids) {
    if (ids.size() > max_heatmap_ids)
        throw Error("A heat map shows at most " + text_utils::grouped_digits(max_heatmap_ids) + " entities; " +
                    text_utils::grouped_digits(ids.size()) + " were chosen.");
}

HeatmapData heatmap(const std::vector<db::Entity>& entities, const std::vector<std::int64_t>& ids,
                    const std::vector<db::ChapterText>& chapters) {
    check_heatmap_ids(ids);
    HeatmapData out;
    std::unordered_map<std::int64_t, std::size_t> listed;  // id -> first listed entity with it
    for (std::size_t i = entities.size(); i-- > 0;) listed[entities[i].id] = i;
    // One matcher per distinct chosen entity; `source[row]` names the matcher of each row.
    std::vector<std::unique_ptr<scanner::TermMatcher>> matchers;
    std::unordered_map<std::int64_t, std::size_t> matcher_of;
    std::vector<std::size_t> source;
    for (std::int64_t id : ids) {
        const auto found = listed.find(id);
        if (found == listed.end()) continue;
        const db::Entity& entity = entities[found->second];
        out.entities.push_back({entity.id, entity.name, entity.color, entity.entity_type});
        const auto [at, fresh] = matcher_of.try_emplace(id, matchers.size());
        if (fresh) {
            matchers.push_back(std::make_unique<scanner::TermMatcher>(scanner::build_terms_filtered({entity}, false)));
        }
        source.push_back(at->second);
    }
    // Rows of the distinct entities first; the rows of the chosen list are made from them at the end.
    std::vector<std::vector<std::uint64_t>> chapter_rows(matchers.size(),
                                                         std::vector<std::uint64_t>(chapters.size(), 0));
    std::vector<std::vector<std::uint8_t>> sentence_rows(matchers.size());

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
            chapter_rows[e][c] = mentions.size();
            // Mentions and sentences both come in text order and sentences never overlap: one walk
            // over the two lists marks each sentence in which some mention starts.
            auto& row = sentence_rows[e];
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
    for (auto& row : sentence_rows) row.resize(book_sentences, 0);
    out.chapter_grid.reserve(source.size());
    out.sentence_grid.reserve(source.size());
    for (std::size_t row = 0; row < source.size(); ++row) {
        out.chapter_grid.push_back(chapter_rows[source[row]]);
        out.sentence_grid.push_back(sentence_rows[source[row]]);
    }
    out.total_sentences = book_sentences;
    return out;
}

}  // namespace tlw::analysis
