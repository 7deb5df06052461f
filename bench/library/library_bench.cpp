// The comparative library through the dispatcher, on the seed library the build makes: reading the
// largest seed book (its stored analyses whole) and listing every book, each including the writing
// of the answer line as the shell sends it. The user library is a fresh empty file under TMPDIR.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/connection.hpp"
#include "famous_books/library_db.hpp"
#include "lib/dispatcher.hpp"
#include "lib/states.hpp"

namespace {

using namespace tlw;

struct Library {
    LibraryState state;
    CommandRegistry registry;
    States states;
    std::string largest_id;
    double largest_bytes = 0;

    Library() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tlw-library-bench-XXXXXX").string();
        std::string dir = ::mkdtemp(tmpl.data());
        *state.seed.lock() = famous_books::open_seed_library(TLW_SEED_LIBRARY);
        *state.user.lock() = famous_books::init_library_db(dir + "/famous_books_user.db");
        register_all_commands(registry);
        states.library = &state;
        auto seed = state.seed.lock();
        db::Statement st(**seed,
                         "SELECT id, length(CAST(analyses_json AS BLOB)) FROM famous_books ORDER BY 2 DESC LIMIT 1");
        st.step_one();
        largest_id = "seed:" + std::to_string(st.int64(0));
        largest_bytes = static_cast<double>(st.int64(1));
    }
};

Library& library() {
    static Library lib;
    return lib;
}

std::string answer(std::string_view command, const json& args) {
    Outcome o = dispatch(library().registry, library().states, command, Payload{args, false});
    if (o.kind != Outcome::Kind::Ok) {
        throw Error(o.error);
    }
    std::string line = "{\"ok\":";
    append_json_text(line, o.value);
    line += "}";
    return line;
}

void GetLargestSeedBook(benchmark::State& state) {
    json args = {{"id", library().largest_id}};
    std::size_t size = 0;
    for (auto _ : state) {
        std::string line = answer("get_library_book", args);
        size = line.size();
        benchmark::DoNotOptimize(line.data());
    }
    state.counters["analyses_kB"] = library().largest_bytes / 1e3;
    state.counters["answer_kB"] = static_cast<double>(size) / 1e3;
}
BENCHMARK(GetLargestSeedBook)->Unit(benchmark::kMillisecond);

void ListBooks(benchmark::State& state) {
    for (auto _ : state) {
        std::string line = answer("list_library_books", json::object());
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(ListBooks)->Unit(benchmark::kMicrosecond);

}  // namespace
