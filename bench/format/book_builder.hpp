#pragma once
// The 300-page book that the typesetting and e-book benchmarks share, built once per run as a
// project file under the temporary directory: 40 chapters of the generated manuscript fixture
// (about 100,000 words), 10 of them with a chapter image, a cover, and the default profiles and
// matter pages. Fixtures: scripts/gen-fixtures.sh.
#include <string>

namespace tlw::format::bench {

/// The path of the book's project file, built on first use; with TLW_BENCH_NOVEL set, the project
/// of that corpus novel instead ("emma": 55 chapters, about 160,000 words).
std::string book_project();

}  // namespace tlw::format::bench
