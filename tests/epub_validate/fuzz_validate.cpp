// libFuzzer harness for the EPUB check: any bytes must give a list of issues, never an exception
// or a fault, within the ZIP layer's caps. Not part of CTest.
//
// Build and run by hand (clang with libFuzzer), seeding the corpus with the EPUB fixtures:
//   clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc \
//     tests/epub_validate/fuzz_validate.cpp src/epub_validate/epub_validate.cpp src/zip/zip.cpp \
//     src/xml/reader.cpp src/text_utils/utf8.cpp -lzip -o /tmp/fuzz_epub_validate
//   sh tests/fixtures/epub/make.sh /tmp/epub-corpus
//   /tmp/fuzz_epub_validate -max_total_time=300 -rss_limit_mb=2048 /tmp/epub-corpus
// or configure with CC=clang CXX=clang++ -DTLW_FUZZ=ON and build the fuzz_epub_validate target.
#include <cstdint>
#include <cstdlib>

#include "epub_validate/epub_validate.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto issues = tlw::epub_validate::validate(std::span<const uint8_t>(data, size));
    for (const auto& issue : issues)
        if (issue.level != "error" && issue.level != "warning") std::abort();
    return 0;
}
