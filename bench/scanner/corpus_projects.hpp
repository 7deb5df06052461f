#pragma once
// The corpus projects that every benchmark of the scanner, the searches and the analyses reads: one
// project per novel of the corpus (../shared/corpus beside the repository, or TLW_CORPUS_DIR), its
// chapters as documents written by the real yjs (tests/fixtures/ydoc/corpus-chapters.mjs) and a
// story bible of 500 entities with 1,500 names and aliases, all stored through the dispatcher as
// the application stores them. Built once per machine in the temporary folder; a missing corpus
// ends the benchmark with a message.
#include <filesystem>
#include <string>

namespace tlw::bench {

/// The folder of a novel's chapter documents (NN.bin, NN.txt, bible.json), written on first use.
std::filesystem::path corpus_chapters(const std::string& novel);

/// The path of the novel's project ("emma", "persuasion", ...), built on first use.
std::string corpus_project(const std::string& novel);

}  // namespace tlw::bench
