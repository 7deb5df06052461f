// libFuzzer harness for the import readers: any bytes, read as an archive of each format or fed
// straight to one reader's XML pass, must give blocks or a tlw::Error, never another exception or
// a fault, and the blocks must keep their invariants. Not part of CTest.
//
// The first byte picks the road: 0 the archive read as DOCX, ODT and EPUB; 1 a DOCX main part;
// 2 an ODT content document with its own styles; 3 an XHTML content document, a package document
// and a container; the rest is the input.
//
// Build and run by hand (clang with libFuzzer):
//   clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc tests/import/fuzz_import.cpp \
//     src/import/*.cpp src/zip/zip.cpp src/xml/reader.cpp src/text_utils/utf8.cpp \
//     src/text_utils/unicode.cpp src/text_utils/numbers.cpp \
//     $(pkg-config --cflags --libs libzip libpcre2-8 icu-uc icu-i18n) -o /tmp/fuzz_import
//   /tmp/fuzz_import -max_total_time=300 -rss_limit_mb=2048 /tmp/import-corpus
// or configure with CC=clang CXX=clang++ -DTLW_FUZZ=ON and build the fuzz_import target. Seed the
// corpus with the files of tests/fixtures/import/make.sh and craft.py, each prefixed with a 0 byte.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "import/detect.hpp"
#include "import/docx.hpp"
#include "import/epub.hpp"
#include "import/import.hpp"
#include "import/odt.hpp"

namespace {

namespace imp = tlw::import;

void check(const std::vector<imp::ImportBlock>& blocks) {
    for (const auto& block : blocks) {
        std::string joined;
        for (const auto& run : block.runs) {
            if (run.text.empty()) std::abort();
            joined += run.text;
        }
        if (!block.runs.empty() && joined != block.text) std::abort();
        if (!block.text.empty() && (block.text.front() == ' ' || block.text.back() == ' ')) std::abort();
    }
    for (const char* method : {"auto", "heading", "page_break", "pattern", "blank_lines"}) {
        imp::Proposal proposal = imp::propose_breaks(blocks, std::string(method));
        for (std::size_t i = 0; i < proposal.breaks.size(); ++i) {
            if (!blocks.empty() && proposal.breaks[i].block_index >= blocks.size()) std::abort();
            if (i > 0 && proposal.breaks[i].block_index <= proposal.breaks[i - 1].block_index) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 4) {
            case 0: {
                std::span<const uint8_t> bytes(data + 1, size - 1);
                for (const char* format : {"docx", "odt", "epub"}) {
                    try {
                        tlw::zip::Reader archive = tlw::zip::Reader::open_memory(bytes);
                        check(imp::read_blocks(archive, format));
                    } catch (const tlw::zip::Error&) {
                    } catch (const tlw::Error&) {
                    }
                }
                break;
            }
            case 1: check(imp::parse_docx_document(text)); break;
            case 2: check(imp::parse_odt_content(text, imp::parse_odt_styles(text))); break;
            default: {
                std::vector<imp::ImportBlock> blocks;
                imp::ImportBudget budget;
                imp::parse_xhtml_into_blocks(text, blocks, budget);
                check(blocks);
                try {
                    imp::opf_path_from_container(text);
                } catch (const tlw::Error&) {
                }
                imp::parse_opf_spine(text);
                break;
            }
        }
    } catch (const tlw::Error&) {
    }
    return 0;
}
