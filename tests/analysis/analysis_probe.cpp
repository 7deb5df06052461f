// analysis_probe readability | paragraphs | syllables — the analyses as a command line, for the
// Python oracles in oracle_test.py and scripts/corpus/check_analysis.py. Reads a JSON array from
// standard input (texts, or words for `syllables`) and writes a JSON array with one answer each:
// the readability record, the paragraph record, or the syllable count.
#include <iostream>
#include <iterator>
#include <string>

#include "analysis/analysis.hpp"
#include "base/json_io.hpp"

int main(int argc, char** argv) {
    using namespace tlw;
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    json out = json::array();
    for (const auto& item : json::parse(input)) {
        const std::string text = item.get<std::string>();
        if (mode == "readability") {
            out.push_back(analysis::to_json(analysis::readability(text)));
        } else if (mode == "paragraphs") {
            out.push_back(analysis::to_json(analysis::paragraph_lengths(text)));
        } else if (mode == "syllables") {
            out.push_back(analysis::count_syllables(text));
        } else {
            std::cerr << "usage: analysis_probe readability|paragraphs|syllables < input.json\n";
            return 2;
        }
    }
    std::cout << out.dump() << "\n";
    return 0;
}
