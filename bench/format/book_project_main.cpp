// Builds the shared 300-page book (book_builder.hpp) under $TMPDIR/tlw-format-bench and prints its
// path, for the benchmarks that open it in the window (bench/format-page).
#include <cstdio>

#include "book_builder.hpp"

int main() {
    std::puts(tlw::format::bench::book_project().c_str());
    return 0;
}
