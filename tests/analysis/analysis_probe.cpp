// analysis_probe readability | paragraphs | syllables | word_frequency | similar_phrases | wordlists — the
// analyses as a command line, for the Python oracles in oracle_test.py and word_oracle_test.py.
// Reads a JSON array from standard input (texts, words for `syllables`, or books for the last two)
// and writes a JSON array with one answer each: the readability record, the paragraph record, the
// syllable count, or the list of records of the book. A book is {"texts": [...], and the options:
// "min_length", "min_count", "window" (null for none), or "min_words", "min_similarity"}; its
// chapters have the ids 1, 2, ... and the titles "C1", "C2", ... `wordlists` reads nothing and writes
// the compiled word lists of the weak-word and adverb analyses as one object.
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "analysis/analysis.hpp"
#include "base/json_io.hpp"
#include "wordlists/wordlists.hpp"

int main(int argc, char** argv) {
    using namespace tlw;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "wordlists") {
        const auto words = [](std::span<const std::string_view> list) {
            json out = json::array();
            for (std::string_view w : list) out.push_back(std::string(w));
            return out;
        };
        json rows = json::array();
        for (const analysis::RedundancyRow& row : analysis::redundancy_table()) {
            rows.push_back(json::array({words(row.verbs), words(row.adverbs)}));
        }
        std::cout << json{{"speech_verbs", words(analysis::speech_verbs())},
                          {"manner_adverbs", words(wordlists::adverbs())},
                          {"ly_exceptions", words(analysis::ly_exceptions())},
                          {"non_manner", words(analysis::non_manner_words())},
                          {"redundancy", std::move(rows)},
                          {"weak_words", words(analysis::weak_words())}}
                         .dump()
                  << "\n";
        return 0;
    }
    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    json out = json::array();
    for (const auto& item : json::parse(input)) {
        if (mode == "word_frequency" || mode == "similar_phrases") {
            std::vector<db::ChapterText> chapters;
            for (const auto& text : item.at("texts")) {
                db::ChapterText c;
                c.chapter.id = static_cast<std::int64_t>(chapters.size() + 1);
                c.chapter.title = "C" + std::to_string(chapters.size() + 1);
                c.text = std::make_shared<db::DecodedText>(db::DecodedText{text.get<std::string>(), 0});
                chapters.push_back(std::move(c));
            }
            json records = json::array();
            if (mode == "word_frequency") {
                analysis::WordFrequencyOptions options;
                options.min_length = item.at("min_length").get<std::uint64_t>();
                options.min_count = item.at("min_count").get<std::uint64_t>();
                if (!item.at("window").is_null()) options.window_size = item.at("window").get<std::uint64_t>();
                for (const auto& w : analysis::word_frequency(chapters, options))
                    records.push_back(analysis::to_json(w));
            } else {
                for (const auto& g : analysis::find_similar_phrases(chapters, item.at("min_words").get<std::uint64_t>(),
                                                                    item.at("min_similarity").get<double>())) {
                    records.push_back(analysis::to_json(g));
                }
            }
            out.push_back(std::move(records));
            continue;
        }
        const std::string text = item.get<std::string>();
        if (mode == "readability") {
            out.push_back(analysis::to_json(analysis::readability(text)));
        } else if (mode == "paragraphs") {
            out.push_back(analysis::to_json(analysis::paragraph_lengths(text)));
        } else if (mode == "syllables") {
            out.push_back(analysis::count_syllables(text));
        } else {
            std::cerr << "usage: analysis_probe readability|paragraphs|syllables|word_frequency|similar_phrases < "
                         "input.json\n";
            return 2;
        }
    }
    std::cout << out.dump() << "\n";
    return 0;
}
