#pragma once
// The corpus projects that every benchmark of the scanner, the searches and the analyses reads: one
// project per novel of the corpus (../shared/corpus beside the repository, or TLW_CORPUS_DIR), its
// chapters as documents written by the real yjs (tests/fixtures/ydoc/corpus-chapters.mjs) and a
// story bible of 500 entities with 1,500 names and aliases, all stored through the dispatcher as
// the application stores them. Built once per machine in the temporary folder; a missing corpus
// ends the benchmark with a message.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/chapter_texts.hpp"
#include "lib/dispatcher.hpp"
#include "lib/states.hpp"

namespace tlw::bench {

/// The folder of a novel's chapter documents (NN.bin, NN.txt, bible.json), written on first use.
std::filesystem::path corpus_chapters(const std::string& novel);

/// The path of the novel's project ("emma", "persuasion", ...), built on first use.
std::string corpus_project(const std::string& novel);

/// A novel's corpus project opened through the dispatcher with every command registered, closed at
/// the end. A failing command ends the benchmark with its error.
class CorpusSession {
public:
    explicit CorpusSession(const std::string& novel);
    ~CorpusSession();
    CorpusSession(const CorpusSession&) = delete;
    CorpusSession& operator=(const CorpusSession&) = delete;

    json call(std::string_view name, json args);
    /// Empties the open project's cache of decoded texts, for the cold figures.
    void forget_texts() { owned_.app.texts.lock()->clear(); }
    db::Connection& conn() { return **owned_.app.db.lock(); }
    std::vector<db::ChapterText> texts() {
        return db::live_chapter_texts(**owned_.app.db.lock(), *owned_.app.texts.lock());
    }

private:
    OwnedStates owned_;
    CommandRegistry registry_;
};

}  // namespace tlw::bench
