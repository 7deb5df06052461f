// search_probe — the text search's pattern and matching as a command line, for the ripgrep
// comparisons (search_oracle_test.py and scripts/check-corpus.sh).
//   search_probe count QUERY FLAGS FILE...  the number of matches in each file (searched as one
//       text), one per line; FLAGS holds c (case sensitive), w (whole word), r (regular
//       expression) and f (fuzzy), or "-" for none
//   search_probe expand QUERY               the query with its word-type tags expanded
//   search_probe fuzzy WORD                 the fuzzy pattern of one word
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "base/errors.hpp"
#include "scanner/text_search.hpp"
#include "wordlists/wordlists.hpp"

int main(int argc, char** argv) {
    using namespace tlw;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "expand" && argc == 3) {
        std::cout << wordlists::expand_pos_tags(argv[2]) << "\n";
        return 0;
    }
    if (mode == "fuzzy" && argc == 3) {
        std::cout << scanner::fuzzy_pattern(argv[2]) << "\n";
        return 0;
    }
    if (mode != "count" || argc < 4) {
        std::cerr
            << "usage: search_probe count QUERY FLAGS FILE... | search_probe expand QUERY | search_probe fuzzy WORD\n";
        return 2;
    }
    const std::string flags = argv[3];
    const auto has = [&](char f) { return flags.find(f) != std::string::npos; };
    try {
        auto regex = scanner::build_search_regex(argv[2], has('c'), has('w'), has('r'), has('f'));
        for (int i = 4; i < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::cout << scanner::search_matches(regex, text).size() << "\n";
        }
    } catch (const Error& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
