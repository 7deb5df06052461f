// libFuzzer harness for the XML pull reader: any bytes must read to the end or stop with an
// xml::Error inside the text, and unescaping any text or attribute value must not fault. Not part
// of CTest.
//
// Build and run by hand (clang with libFuzzer), seeding the corpus with the EPUB fixtures' XML:
//   clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc tests/xml/fuzz_reader.cpp \
//     src/xml/reader.cpp src/text_utils/utf8.cpp -o /tmp/fuzz_xml_reader
//   sh tests/fixtures/epub/make.sh /tmp/epub && mkdir -p /tmp/xml-corpus &&
//     (cd /tmp/xml-corpus && for f in /tmp/epub/*.epub; do unzip -qo "$f" -d "$(basename "$f")"; done)
//   /tmp/fuzz_xml_reader -max_total_time=300 /tmp/xml-corpus
// or configure with CC=clang CXX=clang++ -DTLW_FUZZ=ON and build the fuzz_xml_reader target.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "xml/reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        tlw::xml::Reader reader(text);
        for (tlw::xml::Event e = reader.next(); e.kind != tlw::xml::Kind::eof; e = reader.next()) {
            if (e.kind == tlw::xml::Kind::text) tlw::xml::unescape(e.text);
            for (const auto& a : e.attributes) tlw::xml::unescape(a.value);
        }
    } catch (const tlw::xml::Error& e) {
        if (e.position > size) std::abort();
        tlw::xml::line_at(text, e.position);
    }
    return 0;
}
