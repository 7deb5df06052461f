/*
 * Turns a novel of the corpus into a project file and opens it for the benchmarks. A Node script
 * first writes the chapter documents and the story bible; corpus_project then feeds them through
 * the dispatcher, command by command, into a new project, which a CorpusSession opens and closes.
 * Both stages keep their results in one folder with a fixed name, and later runs use what they
 * find there without comparing it with the corpus. A change to the corpus or to the building steps
 * therefore shows only once that folder is deleted.
 */
#include "corpus_projects.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/json_io.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "lib/states.hpp"

namespace tlw::bench {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "corpus projects: %s\n", message.c_str());
    std::exit(1);
}

fs::path folder() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return fs::path(base && *base ? base : "/tmp") / "tlw-corpus-bench";
}

fs::path corpus_dir() {
    const char* given = std::getenv("TLW_CORPUS_DIR");
    fs::path dir = given && *given ? fs::path(given) : fs::path(TLW_DEFAULT_SOURCE_DIR) / ".." / "shared" / "corpus";
    if (!fs::exists(dir / "austen" / "index.json")) {
        fail("no corpus at " + dir.string() + " (set TLW_CORPUS_DIR to the folder holding austen/)");
    }
    return dir;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

fs::path corpus_chapters(const std::string& novel) {
    const fs::path out = folder() / "chapters";
    // bible.json stands for the whole novel: if it is there, the script does not run.
    if (!fs::exists(out / novel / "bible.json")) {
        const fs::path script =
            fs::path(TLW_DEFAULT_SOURCE_DIR) / "tests" / "fixtures" / "ydoc" / "corpus-chapters.mjs";
        const std::string command =
            "node '" + script.string() + "' '" + corpus_dir().string() + "' '" + out.string() + "'";
        if (std::system(command.c_str()) != 0) fail("failed: " + command);
    }
    // The script is not told which novel is wanted, so it can succeed and still leave no folder
    // for a misspelt name.
    if (!fs::exists(out / novel / "bible.json")) fail("no novel named " + novel + " in the corpus");
    return out / novel;
}

std::string corpus_project(const std::string& novel) {
    const fs::path path = folder() / (novel + ".tlw");
    if (fs::exists(path)) return path.string();
    const fs::path chapters = corpus_chapters(novel);
    const fs::path building = folder() / (novel + ".building.tlw");
    // A run that ended halfway leaves this file behind; opened again, it would receive its
    // chapters a second time.
    fs::remove(building);

    OwnedStates owned;
    CommandRegistry registry;
    register_all_commands(registry);
    auto call = [&](std::string_view name, json args) {
        Outcome out = dispatch(registry, owned.registry(), name, Payload{std::move(args), false});
        if (out.kind != Outcome::Kind::Ok) fail(std::string(name) + ": " + out.error);
        return out.value;
    };
    call("open_project", json{{"filepath", building.string()}});
    std::vector<fs::path> docs;
    for (const auto& entry : fs::directory_iterator(chapters)) {
        if (entry.path().extension() == ".bin") docs.push_back(entry.path());
    }
    // A directory is listed in no fixed order. Sorting by path gives the chapter order because the
    // numbers in the names have leading zeros.
    std::sort(docs.begin(), docs.end());
    for (const fs::path& doc : docs) {
        const json id = call("add_chapter", json{{"title", "Chapter " + doc.stem().string()}});
        call("update_chapter_content", json{{"id", id}, {"content", read_bytes(doc)}});
    }
    const json bible = json::parse(std::ifstream(chapters / "bible.json"));
    for (const json& e : bible) {
        const json id =
            call("create_entity",
                 json{{"name", e["name"]}, {"entityType", e["entity_type"]}, {"description", ""}, {"color", nullptr}});
        for (const json& alias : e["aliases"]) call("add_alias", json{{"entityId", id}, {"alias", alias}});
    }
    call("close_project", json::object());
    // Renamed only when complete and closed, since the check at the top takes any file of the
    // final name for a finished project.
    fs::rename(building, path);
    return path.string();
}

CorpusSession::CorpusSession(const std::string& novel) {
    register_all_commands(registry_);
    // corpus_project may first build the file with states of its own; it has closed the project
    // there before this command opens it.
    call("open_project", json{{"filepath", corpus_project(novel)}});
}

CorpusSession::~CorpusSession() { call("close_project", json::object()); }

json CorpusSession::call(std::string_view name, json args) {
    Outcome out = dispatch(registry_, owned_.registry(), name, Payload{std::move(args), false});
    // Ends the process here, so callers can use the returned value without checking for an error.
    if (out.kind != Outcome::Kind::Ok) {
        std::fprintf(stderr, "%s failed: %s\n", std::string(name).c_str(), out.error.c_str());
        std::exit(1);
    }
    return std::move(out.value);  // a member of a local is not moved on its own
}

}  // namespace tlw::bench
