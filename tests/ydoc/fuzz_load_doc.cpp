// libFuzzer harness for the chapter document reader: any bytes must load or fail with one of the
// two reader error texts, and every reader must then run without fault. Not part of CTest.
//
// Build and run by hand (clang with libFuzzer), seeding the corpus with the generated fixtures:
//   clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc tests/ydoc/fuzz_load_doc.cpp \
//     src/ydoc/*.cpp src/text_utils/*.cpp -licuuc -o /tmp/fuzz_load_doc
//   mkdir -p /tmp/ydoc-corpus && cp tests/fixtures/ydoc/out/*.bin /tmp/ydoc-corpus/
//   /tmp/fuzz_load_doc -max_total_time=300 -max_len=65536 /tmp/ydoc-corpus
// or configure with CC=clang CXX=clang++ -DTLW_FUZZ=ON and build the fuzz_load_doc target.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/errors.hpp"
#include "ydoc/ydoc.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    try {
        tlw::ydoc::Doc doc = tlw::ydoc::load_doc(bytes);
        std::string text = tlw::ydoc::extract_text_with_breaks(doc);
        tlw::ydoc::count_words_in_text(text);
        tlw::ydoc::extract_time_sections(doc);
        tlw::ydoc::locate_state_markers_in_sections(doc);
        if (auto root = doc.root(tlw::ydoc::kRootName)) {
            for (const auto& child : root->children()) {
                child.attributes();
                child.delta();
            }
        }
    } catch (const tlw::Error& e) {
        const std::string what = e.what();
        if (what.rfind("Failed to decode Y.Doc state: ", 0) != 0 &&
            what.rfind("Failed to apply Y.Doc update: ", 0) != 0)
            std::abort();
    }
    tlw::ydoc::extract_chapter_blocks_from_bytes(bytes);
    tlw::ydoc::extract_pdf_blocks_from_bytes(bytes);
    return 0;
}
