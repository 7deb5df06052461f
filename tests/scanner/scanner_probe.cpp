// scanner_probe lower | match — the scanner's lowering and matcher as a command line, for the
// Python oracles in oracle_test.py.
//   lower: one line "CODE LOWERED..." (hexadecimal) for every code point whose full lower case
//          differs from itself, each lowered alone.
//   match: reads a JSON array of {"terms": [...], "text": "..."} from standard input and writes a
//          JSON array with, per case, the matcher's matches before the whole-word test as
//          [term index, start, end], positions in the lowered text.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "base/json_io.hpp"
#include "scanner/aho_corasick.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

int main(int argc, char** argv) {
    using namespace tlw;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "lower") {
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            const auto lowered = text_utils::lower_full_mapped(std::u32string(1, c)).chars;
            if (lowered == std::u32string(1, c)) continue;
            std::printf("%X", static_cast<unsigned>(c));
            for (char32_t l : lowered) std::printf(" %X", static_cast<unsigned>(l));
            std::printf("\n");
        }
        return 0;
    }
    if (mode == "match") {
        const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        json out = json::array();
        for (const auto& c : json::parse(input)) {
            std::vector<std::u32string> patterns;
            for (const auto& t : c["terms"]) {
                patterns.push_back(text_utils::lower_full_mapped(text_utils::to_chars(t.get<std::string>())).chars);
            }
            const auto text = text_utils::lower_full_mapped(text_utils::to_chars(c["text"].get<std::string>())).chars;
            json found = json::array();
            for (const auto& m : scanner::LeftmostLongestMatcher(patterns).find_all(text)) {
                found.push_back(json::array({m.pattern, m.start, m.end}));
            }
            out.push_back(std::move(found));
        }
        std::cout << out.dump() << "\n";
        return 0;
    }
    std::fprintf(stderr, "usage: scanner_probe lower | match\n");
    return 2;
}
