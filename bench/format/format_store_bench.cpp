// Every typesetting store command through the dispatcher, on a project file on disk with 10 books,
// each with 5 format profiles and 12 matter pages (the fifth book active). Every write changes its
// rows (see `vary`). Each command is timed with
// the connection's disk flush, as in the application, and without it (PRAGMA synchronous = OFF),
// which is the command's own cost; the difference is the flush. A command that deletes gets a fresh row made
// outside the timing before each call; a command that adds runs on its own project, so the others
// always see the same shape.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/dispatcher.hpp"

namespace {

namespace fs = std::filesystem;

// Times each format command as a full dispatch, from JSON arguments to outcome, against a
// throwaway project on disk. Project builds the database through the same dispatcher and remembers
// the row ids that args_for puts into each command's arguments. run_command then loops over one
// command, calling vary with the clock stopped so that repeated writes keep changing rows, while
// run_delete creates a row to remove before each call. The benchmark library may enter these
// functions more than once per registration, and each entry builds its own Project, so setup stays
// outside the timed loop and no rows carry over.
constexpr int kBooks = 10;
constexpr int kProfilesPerBook = 5;
constexpr int kPagesPerBook = 12;
constexpr std::int64_t kActiveBook = 5;

// Owns the temporary folder, the application states and the command registry for one benchmark
// run. The constructor leaves the project open with the active book set, and the destructor closes
// it and deletes the folder.
class Project {
public:
    Project() {
        std::string pattern = (fs::temp_directory_path() / "tlw-format-bench-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in place and creates the folder, so the
        // buffer must be writable and each Project gets a folder of its own.
        dir_ = ::mkdtemp(pattern.data());
        tlw::register_all_commands(registry_);
        call("open_project", tlw::json{{"filepath", (dir_ / "book.tlw").string()}});
        for (std::int64_t book = 1; book <= kBooks; ++book) {
            // Opening the file is taken to supply book 1, so only books 2 to 10 are created. The
            // loop counter doubles as the book id, which relies on ids being handed out in
            // sequence.
            if (book > 1) {
                call("create_book", tlw::json{{"title", "Book " + std::to_string(book)}});
            }
            // Seeding and the add commands below carry no book id, so the book they fill is the
            // one made active here. This has to come first on every turn.
            call("set_active_book", tlw::json{{"bookId", book}});
            call("seed_format_profiles", tlw::json::object());
            // Counting starts at 3 because seeding is taken to have made three profiles already: i
            // = 3 and 4 add two more, which gives 5.
            for (int i = 3; i < kProfilesPerBook; ++i) {
                add_profile();
            }
            // The same count for pages: i = 3 to 11 adds nine to the three from seeding, which
            // gives 12.
            for (int i = 3; i < kPagesPerBook; ++i) {
                add_page();
            }
        }
        // The loop leaves book 10 active. Switching back to book 5 before reading the lists makes
        // the stored ids belong to the book that the timed commands work on.
        call("set_active_book", tlw::json{{"bookId", kActiveBook}});
        tlw::json profiles = call("get_format_profiles", tlw::json::object());
        profile_ = profiles[0]["id"].get<std::int64_t>();
        other_profile_ = profiles[1]["id"].get<std::int64_t>();
        tlw::json pages = call("get_format_pages", tlw::json::object());
        page_ = pages[0]["id"].get<std::int64_t>();
        for (const auto& page : pages) {
            page_ids_.push_back(page["id"].get<std::int64_t>());
        }
        // Gives list_page_exclusions a row to return. The add and remove benchmarks use
        // other_profile_ instead, so they do not touch this pair.
        call("add_page_exclusion", tlw::json{{"pageId", page_}, {"profileId", profile_}});
    }
    ~Project() {
        // The project is closed before its folder is removed, so the database is no longer in use
        // when its files go. The error_code overload keeps a failed removal from throwing out of
        // the destructor.
        call("close_project", tlw::json::object());
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Untimed dispatch for setup and for work between timed calls. A failure prints the command's
    // error and ends the whole process, since later figures would rest on a project of the wrong
    // shape.
    tlw::json call(std::string_view name, tlw::json args) {
        tlw::Outcome out = tlw::dispatch(registry_, states(), name, tlw::Payload{std::move(args), false});
        if (out.kind != tlw::Outcome::Kind::Ok) {
            std::fprintf(stderr, "%s failed: %s\n", std::string(name).c_str(), out.error.c_str());
            std::exit(1);
        }
        return out.value;
    }
    // Returns the new row's id, which run_delete needs as its target; the constructor ignores it.
    std::int64_t add_profile() {
        return call("add_format_profile",
                    tlw::json{{"name", "Extra"}, {"targetType", "print"}, {"trimWidthIn", 6.0}, {"trimHeightIn", 9.0}})
            .get<std::int64_t>();
    }
    std::int64_t add_page() {
        return call("add_format_page", tlw::json{{"pageRole", "free-form"}, {"title", "Extra"}, {"position", "back"}})
            .get<std::int64_t>();
    }
    tlw::States states() { return owned_.registry(); }
    tlw::db::Connection& conn() { return **owned_.app.db.lock(); }
    const tlw::CommandRegistry& registry() const { return registry_; }

    // Ids from the active book, read once by the constructor: the first two profiles, the first
    // page, and all pages in listed order. Two different profiles are needed so that a paste has a
    // separate source and target.
    std::int64_t profile_ = 0;
    std::int64_t other_profile_ = 0;
    std::int64_t page_ = 0;
    std::vector<std::int64_t> page_ids_;

private:
    fs::path dir_;
    tlw::OwnedStates owned_;
    tlw::CommandRegistry registry_;
};

// The arguments of each command on the project's ids.
tlw::json args_for(std::string_view name, const Project& p) {
    // A full set of profile fields, used whole by the update and as the base of the pasted
    // settings. The id of 0 is a placeholder that is overwritten just below.
    tlw::json profile = tlw::json::parse(R"({"id":0,"name":"6x9","targetType":"print","trimWidthIn":6,
        "trimHeightIn":9,"marginTopIn":0.875,"marginBottomIn":0.875,"marginOutsideIn":0.625,"marginInsideIn":0.875,
        "fontBody":"Liberation Serif","fontSizePt":11,"lineSpacing":1.4})");
    profile["id"] = p.profile_;
    if (name == "get_format_profile") return tlw::json{{"id", p.profile_}};
    if (name == "add_format_profile")
        return tlw::json{{"name", "New"}, {"targetType", "print"}, {"trimWidthIn", 6.0}, {"trimHeightIn", 9.0}};
    if (name == "update_format_profile") return profile;
    if (name == "duplicate_format_profile") return tlw::json{{"sourceId", p.profile_}, {"newName", "Copy"}};
    if (name == "update_profile_category")
        return tlw::json{{"profileId", p.profile_}, {"category", "trim_json"}, {"json", R"({"preset":"6x9"})"}};
    if (name == "paste_format_profile_settings") {
        // The pasted settings still carry the id of profile_, while targetId names other_profile_,
        // so source and target differ.
        tlw::json settings = profile;
        settings["typography_json"] = R"({"ligatures":true})";
        return tlw::json{{"targetId", p.other_profile_}, {"settings", settings}};
    }
    if (name == "add_format_page") return tlw::json{{"pageRole", "free-form"}, {"title", "New"}, {"position", "front"}};
    if (name == "update_format_page")
        return tlw::json{{"id", p.page_},          {"pageRole", "free-form"}, {"title", "Dedication"},
                         {"content", "{}"},        {"position", "front"},     {"includeIn", "both"},
                         {"verticalAlign", "top"}, {"ebookMetadataTag", ""}};
    if (name == "reorder_format_pages") return tlw::json{{"ids", p.page_ids_}};
    // Both commands share one pair, so each can undo the other in vary.
    if (name == "add_page_exclusion" || name == "remove_page_exclusion")
        return tlw::json{{"pageId", p.page_}, {"profileId", p.other_profile_}};
    // Commands not named above, such as the list reads and seeding, get an empty object.
    return tlw::json::object();
}

// Changes what a writing command writes from one call to the next, since SQLite skips writing a row
// that a statement leaves as it was, and puts back what an exclusion command takes away.
void vary(std::string_view name, tlw::json& args, Project& p, std::int64_t turn) {
    // Turns count from 0, so the first call takes the even value: the font size goes 11.0, 11.5,
    // 11.0 and so on.
    bool odd = turn % 2 == 1;
    if (name == "update_format_profile") {
        args["fontSizePt"] = odd ? 11.5 : 11.0;
    } else if (name == "update_profile_category") {
        args["json"] = odd ? R"({"preset":"6x9"})" : R"({"preset":"5x8"})";
    } else if (name == "paste_format_profile_settings") {
        // Both spellings of the key get the same value, so the settings change whichever one is
        // read.
        args["settings"]["fontSizePt"] = odd ? 11.5 : 11.0;
        args["settings"]["font_size_pt"] = odd ? 11.5 : 11.0;
    } else if (name == "update_format_page") {
        args["title"] = odd ? "Dedication" : "For M.";
    } else if (name == "reorder_format_pages") {
        // Reverses the list kept in args, so the order flips on every call: the first sends the
        // pages last to first, the second restores the listed order.
        std::reverse(args["ids"].begin(), args["ids"].end());
    } else if (name == "add_page_exclusion") {
        // Takes the pair away first, so the timed add has a row to insert every time. The branch
        // below does the opposite, so that each timed remove finds its row.
        p.call("remove_page_exclusion", args);
    } else if (name == "remove_page_exclusion") {
        p.call("add_page_exclusion", args);
    }
}

void run_command(benchmark::State& state, const char* name, bool flush) {
    Project project;
    // Set after the project is built, so setup runs with the connection's usual flush and only the
    // later calls go without it.
    if (!flush) {
        project.conn().exec("PRAGMA synchronous = OFF");
    }
    tlw::json args = args_for(name, project);
    // Fetched once before the loop, so that building the states is not part of the timed dispatch.
    auto states = project.states();
    std::int64_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vary(name, args, project, turn++);
        // The payload takes a copy, because args has to survive for the next turn of vary. The
        // copy is made while the clock is stopped.
        tlw::Payload payload{args, false};
        state.ResumeTiming();
        tlw::Outcome out = tlw::dispatch(project.registry(), states, name, payload);
        if (out.kind != tlw::Outcome::Kind::Ok) {
            // Marks only this benchmark as failed and lets the others run, unlike Project::call.
            // The loop must be left by hand after SkipWithError.
            state.SkipWithError(out.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(out.value);
    }
}

// Deleting: each call removes a row made just before it, outside the timing.
void run_delete(benchmark::State& state, const char* name, bool flush) {
    Project project;
    if (!flush) {
        project.conn().exec("PRAGMA synchronous = OFF");
    }
    auto states = project.states();
    // Compares the text, not the pointers. Any name other than delete_format_profile is handled as
    // a page.
    bool profiles = std::string_view(name) == "delete_format_profile";
    for (auto _ : state) {
        state.PauseTiming();
        std::int64_t id = profiles ? project.add_profile() : project.add_page();
        // Links the new row to an exclusion, so the row being deleted is one that another row
        // refers to. A new profile is paired with page_, a new page with profile_.
        project.call("add_page_exclusion", tlw::json{{"pageId", profiles ? project.page_ : id},
                                                     {"profileId", profiles ? id : project.profile_}});
        tlw::Payload payload{tlw::json{{"id", id}}, false};
        state.ResumeTiming();
        tlw::Outcome out = tlw::dispatch(project.registry(), states, name, payload);
        benchmark::DoNotOptimize(out.kind);
    }
}

}  // namespace

// The second argument only labels the result; the name and the flush flag after it are passed on
// to the function. Each command is registered twice, with true and then false.
BENCHMARK_CAPTURE(run_command, get_format_profiles, "get_format_profiles", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, get_format_profiles_without_flush, "get_format_profiles", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, get_format_profile, "get_format_profile", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, get_format_profile_without_flush, "get_format_profile", false)
    ->Unit(benchmark::kMicrosecond);
// Nothing removes the added rows between calls, so the active book grows by one profile per
// iteration within a run. Duplicating a profile and adding a page behave alike.
BENCHMARK_CAPTURE(run_command, add_format_profile, "add_format_profile", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, add_format_profile_without_flush, "add_format_profile", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, update_format_profile, "update_format_profile", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, update_format_profile_without_flush, "update_format_profile", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_delete, delete_format_profile, "delete_format_profile", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_delete, delete_format_profile_without_flush, "delete_format_profile", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, duplicate_format_profile, "duplicate_format_profile", true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, duplicate_format_profile_without_flush, "duplicate_format_profile", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, update_profile_category, "update_profile_category", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, update_profile_category_without_flush, "update_profile_category", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, paste_format_profile_settings, "paste_format_profile_settings", true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, paste_format_profile_settings_without_flush, "paste_format_profile_settings", false)
    ->Unit(benchmark::kMicrosecond);
// The constructor has already seeded the active book, so this times seeding a book that has its
// profiles.
BENCHMARK_CAPTURE(run_command, seed_format_profiles, "seed_format_profiles", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, seed_format_profiles_without_flush, "seed_format_profiles", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, get_format_pages, "get_format_pages", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, get_format_pages_without_flush, "get_format_pages", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, add_format_page, "add_format_page", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, add_format_page_without_flush, "add_format_page", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, update_format_page, "update_format_page", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, update_format_page_without_flush, "update_format_page", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_delete, delete_format_page, "delete_format_page", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_delete, delete_format_page_without_flush, "delete_format_page", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, reorder_format_pages, "reorder_format_pages", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, reorder_format_pages_without_flush, "reorder_format_pages", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, add_page_exclusion, "add_page_exclusion", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, add_page_exclusion_without_flush, "add_page_exclusion", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, remove_page_exclusion, "remove_page_exclusion", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, remove_page_exclusion_without_flush, "remove_page_exclusion", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, list_page_exclusions, "list_page_exclusions", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_command, list_page_exclusions_without_flush, "list_page_exclusions", false)
    ->Unit(benchmark::kMicrosecond);
