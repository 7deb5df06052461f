// The story bible's stores through the dispatcher, on a project file on disk (the temporary folder
// must not be a RAM disk for the figures to mean anything).
//
// Entities: 500 entities with 1,500 aliases. get_entities; create_entity, update_entity and
// add_alias with their rebuild of the entity words (one transaction), and the rebuild alone beside
// the same rebuild run statement by statement, each word committing by itself.
// Custom fields: prune_entity_custom_field over 500 entities of 20 fields.
// Diagrams: update_flowchart_data and get_flowchart of a 1 MB diagram, without the disk flush
// (PRAGMA synchronous = OFF), so the figure is the command's own cost.
// Story time: get_all_time_sections over the 60-chapter fixture manuscript (its baseline, decoding
// and cutting the same chapters, is BM_Manuscript60ChaptersSections in bench/ydoc);
// resolve_entity_state_at for an entity with 200 markers over 40 chapters, in the default order and
// in a saved one, each beside the decoding of the chapters it must read; get_entity_markers for 500
// markers of 5 values each.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "db/active_book.hpp"
#include "db/diagrams.hpp"
#include "db/entities.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "lib/states.hpp"
#include "text_utils/unicode.hpp"
#include "ydoc/ydoc.hpp"

namespace {

namespace fs = std::filesystem;

// An open project in a fresh folder of the temporary directory, with the real commands registered.
class Project {
public:
    Project() {
        std::string pattern = (fs::temp_directory_path() / "tlw-story-bench-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        tlw::register_all_commands(registry_);
        call("open_project", tlw::json{{"filepath", (dir_ / "story.tlw").string()}});
    }
    ~Project() {
        call("close_project", tlw::json::object());
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    tlw::json call(std::string_view name, tlw::json args) {
        tlw::Outcome out = tlw::dispatch(registry_, owned_.registry(), name, tlw::Payload{std::move(args), false});
        if (out.kind != tlw::Outcome::Kind::Ok) {
            std::fprintf(stderr, "%s failed: %s\n", std::string(name).c_str(), out.error.c_str());
            std::exit(1);
        }
        return out.value;
    }
    tlw::db::Connection& conn() { return **owned_.app.db.lock(); }

private:
    fs::path dir_;
    tlw::OwnedStates owned_;
    tlw::CommandRegistry registry_;
};

// 500 entities of three-word names, three two-word aliases each, all inserted in one transaction.
void fill_entities(Project& project, int fields_per_entity = 0) {
    auto& conn = project.conn();
    tlw::db::Transaction tx(conn);
    for (int i = 0; i < 500; ++i) {
        std::string fields = "{";
        for (int f = 0; f < fields_per_entity; ++f) {
            fields += (f ? ",\"f" : "\"f") + std::to_string(f) + "\":\"value " + std::to_string(i) + "\"";
        }
        fields += "}";
        tlw::db::execute(
            conn, "INSERT INTO entities (name, entity_type, sort_order, custom_fields) VALUES (?1, ?2, ?3, ?4)",
            "Name" + std::to_string(i) + " Middle" + std::to_string(i % 37) + " Family" + std::to_string(i % 101),
            "character", i, fields);
        const std::int64_t id = conn.last_insert_rowid();
        for (int a = 0; a < 3; ++a) {
            tlw::db::execute(conn, "INSERT INTO aliases (entity_id, alias) VALUES (?1, ?2)", id,
                             "Alias" + std::to_string(i) + "x" + std::to_string(a) + " the" + std::to_string(a));
        }
    }
    tx.commit();
    tlw::db::sync_entity_words(conn);
}

void BM_GetEntities(benchmark::State& state) {
    Project project;
    fill_entities(project);
    for (auto _ : state) {
        benchmark::DoNotOptimize(project.call("get_entities", tlw::json::object()));
    }
}
BENCHMARK(BM_GetEntities)->Unit(benchmark::kMillisecond);

void BM_CreateEntity(benchmark::State& state) {
    Project project;
    fill_entities(project);
    int n = 0;
    for (auto _ : state) {
        project.call("create_entity", tlw::json{{"name", "New Person " + std::to_string(n++)},
                                                {"entityType", "character"},
                                                {"description", ""},
                                                {"color", nullptr}});
    }
}
BENCHMARK(BM_CreateEntity)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_UpdateEntity(benchmark::State& state) {
    Project project;
    fill_entities(project);
    int n = 0;
    for (auto _ : state) {
        project.call("update_entity", tlw::json{{"id", 250},
                                                {"name", "Renamed " + std::to_string(n++)},
                                                {"entityType", "character"},
                                                {"description", ""},
                                                {"color", ""}});
    }
}
BENCHMARK(BM_UpdateEntity)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_AddAlias(benchmark::State& state) {
    Project project;
    fill_entities(project);
    int n = 0;
    for (auto _ : state) {
        project.call("add_alias", tlw::json{{"entityId", 250}, {"alias", "Nick" + std::to_string(n++)}});
    }
}
BENCHMARK(BM_AddAlias)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_RebuildEntityWordsOneTransaction(benchmark::State& state) {
    Project project;
    fill_entities(project);
    for (auto _ : state) {
        tlw::db::sync_entity_words(project.conn());
    }
}
BENCHMARK(BM_RebuildEntityWordsOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(20);

// The rebuild as first described: the delete and every word's insert each commit by themselves.
void BM_RebuildEntityWordsStatementByStatement(benchmark::State& state) {
    Project project;
    fill_entities(project);
    auto& conn = project.conn();
    for (auto _ : state) {
        tlw::db::execute(conn, "DELETE FROM custom_words WHERE source = 'entity'");
        for (const auto& entity : tlw::db::list_entities(conn)) {
            auto insert = [&conn](const std::string& text) {
                for (const auto& word : tlw::text_utils::split_words(text)) {
                    tlw::db::execute(conn, "INSERT OR IGNORE INTO custom_words (word, source) VALUES (?1, 'entity')",
                                     word);
                }
            };
            insert(entity.name);
            for (const auto& alias : entity.aliases) {
                insert(alias);
            }
        }
    }
}
BENCHMARK(BM_RebuildEntityWordsStatementByStatement)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PruneCustomField(benchmark::State& state) {
    Project project;
    fill_entities(project, 20);
    auto& conn = project.conn();
    for (auto _ : state) {
        const tlw::json changed = project.call("prune_entity_custom_field", tlw::json{{"fieldId", "f7"}});
        state.PauseTiming();
        if (changed.get<int>() != 500) {
            state.SkipWithError("prune did not change every entity");
        }
        tlw::db::execute(conn, "UPDATE entities SET custom_fields = json_set(custom_fields, '$.f7', 'again')");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PruneCustomField)->Unit(benchmark::kMillisecond)->Iterations(30);

// A diagram text of about 1 MB: 4,000 cards with their notes.
std::string large_diagram(int turn) {
    std::string text = "{\"nodes\":[";
    for (int i = 0; i < 4000; ++i) {
        text += (i ? ",{" : "{");
        text += "\"id\":\"n_" + std::to_string(i) +
                "\",\"type\":\"card\",\"position\":{\"x\":" + std::to_string(i * 7 + turn) +
                ",\"y\":" + std::to_string(i * 3) + "},\"data\":{\"title\":\"Card " + std::to_string(i) +
                "\",\"notes\":\"" + std::string(180, 'x') + "\"}}";
    }
    text += "],\"edges\":[],\"viewport\":{\"x\":0,\"y\":0,\"zoom\":1}}";
    return text;
}

void BM_UpdateFlowchartData1MB(benchmark::State& state) {
    Project project;
    project.conn().exec("PRAGMA synchronous = OFF");
    project.call("create_flowchart", tlw::json{{"name", "Plot"}});
    const std::string texts[2] = {large_diagram(0), large_diagram(1)};
    int turn = 0;
    for (auto _ : state) {
        project.call("update_flowchart_data", tlw::json{{"id", 1}, {"data", texts[turn++ % 2]}});
    }
    state.counters["data_MB"] = static_cast<double>(texts[0].size()) / 1e6;
}
BENCHMARK(BM_UpdateFlowchartData1MB)->Unit(benchmark::kMillisecond);

// The same save below the dispatcher: the storage function alone, so the difference is the cost of
// the argument's JSON crossing the command boundary.
void BM_UpdateFlowchartData1MBStorageOnly(benchmark::State& state) {
    Project project;
    project.conn().exec("PRAGMA synchronous = OFF");
    project.call("create_flowchart", tlw::json{{"name", "Plot"}});
    const std::string texts[2] = {large_diagram(0), large_diagram(1)};
    auto& conn = project.conn();
    int turn = 0;
    for (auto _ : state) {
        tlw::db::update_diagram_data(conn, tlw::db::DiagramKind::Flowchart, 1, texts[turn++ % 2]);
    }
}
BENCHMARK(BM_UpdateFlowchartData1MBStorageOnly)->Unit(benchmark::kMillisecond);

void BM_GetFlowchart1MB(benchmark::State& state) {
    Project project;
    project.call("create_flowchart", tlw::json{{"name", "Plot"}});
    project.call("update_flowchart_data", tlw::json{{"id", 1}, {"data", large_diagram(0)}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(project.call("get_flowchart", tlw::json{{"id", 1}}));
    }
}
BENCHMARK(BM_GetFlowchart1MB)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- story time

std::vector<std::uint8_t> fixture(const std::string& name) {
    const char* source = std::getenv("TLW_SOURCE_DIR");
    const fs::path path = fs::path(source ? source : TLW_DEFAULT_SOURCE_DIR) / "tests/fixtures/ydoc/out" / name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "missing %s: run scripts/gen-fixtures.sh\n", path.c_str());
        std::exit(1);
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 60 chapters of the fixture manuscript; with `marked`, the first 40 carry a time break and five
// marker nodes each (ids 1 to 200).
std::vector<std::vector<std::uint8_t>> manuscript(bool marked) {
    std::vector<std::vector<std::uint8_t>> out;
    for (int k = 0; k < 60; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/chapter_%02d.bin", marked && k < 40 ? "manuscript-markers" : "manuscript",
                      k);
        out.push_back(fixture(name));
    }
    return out;
}

// The chapters as chapters 1 to 60 of the active book; with `marked`, entity 1 and its 200 marker
// rows (marker i in chapter (i - 1) / 5 + 1, facts "mood" and "place").
void fill_manuscript(Project& project, const std::vector<std::vector<std::uint8_t>>& chapters, bool marked) {
    auto& conn = project.conn();
    tlw::db::Transaction tx(conn);
    const std::int64_t book = tlw::db::active_book_id(conn);
    for (std::size_t k = 0; k < chapters.size(); ++k) {
        tlw::db::execute(conn,
                         "INSERT INTO chapters (id, title, content, sort_order, book_id) VALUES (?1, ?2, ?3, ?4, ?5)",
                         static_cast<std::int64_t>(k + 1), "Chapter " + std::to_string(k + 1), chapters[k],
                         static_cast<std::int64_t>(k), book);
    }
    if (marked) {
        tlw::db::execute(conn, "INSERT INTO entities (id, name, entity_type) VALUES (1, 'Mara', 'character')");
        for (int id = 1; id <= 200; ++id) {
            tlw::db::execute(conn, "INSERT INTO state_markers (id, entity_id, chapter_id) VALUES (?1, 1, ?2)", id,
                             (id - 1) / 5 + 1);
            tlw::db::execute(conn,
                             "INSERT INTO state_marker_values (marker_id, fact_key, fact_value) VALUES "
                             "(?1, 'mood', ?2), (?1, 'place', ?3)",
                             id, "mood " + std::to_string(id), "place " + std::to_string(id % 7));
        }
    }
    tx.commit();
}

void BM_GetAllTimeSections60Chapters(benchmark::State& state) {
    Project project;
    fill_manuscript(project, manuscript(false), false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(project.call("get_all_time_sections", tlw::json::object()));
    }
}
BENCHMARK(BM_GetAllTimeSections60Chapters)->Unit(benchmark::kMillisecond);

// Resolution at the last chapter: every marker counts. Argument 0: default order (all 60 chapters
// decoded); 1: a saved order with a row for every section (only the 40 marked chapters decoded).
void BM_ResolveEntityState200Markers(benchmark::State& state) {
    Project project;
    const auto chapters = manuscript(true);
    fill_manuscript(project, chapters, true);
    if (state.range(0) == 1) {
        tlw::json entries = tlw::json::array();
        std::int64_t order = 0;
        for (std::size_t k = 0; k < chapters.size(); ++k) {
            const auto sections = tlw::ydoc::extract_time_sections(tlw::ydoc::load_doc(chapters[k]));
            for (const auto& section : sections) {
                entries.push_back(
                    tlw::json::array({static_cast<std::int64_t>(k + 1), section.section_index, "", order++}));
            }
        }
        project.call("save_time_section_order", tlw::json{{"entries", entries}});
    }
    const tlw::json args{{"entityId", 1}, {"targetChapterId", 60}, {"targetSectionIndex", 0}};
    const tlw::json answer = project.call("resolve_entity_state_at", args);
    if (answer["facts"].size() != 2 || answer["facts"][0]["value"] != "mood 200") {
        state.SkipWithError("the last marker's facts do not hold");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(project.call("resolve_entity_state_at", args));
    }
    state.SetLabel(state.range(0) == 1 ? "saved order" : "default order");
}
BENCHMARK(BM_ResolveEntityState200Markers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The baseline of the resolution: decoding the chapters it must read (60, or the 40 marked ones).
void BM_DecodeMarkedManuscript(benchmark::State& state) {
    const auto chapters = manuscript(true);
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        for (std::size_t k = 0; k < count; ++k) {
            benchmark::DoNotOptimize(tlw::ydoc::load_doc(chapters[k]));
        }
    }
}
BENCHMARK(BM_DecodeMarkedManuscript)->Arg(60)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_GetEntityMarkers500x5(benchmark::State& state) {
    Project project;
    auto& conn = project.conn();
    {
        tlw::db::Transaction tx(conn);
        const std::int64_t book = tlw::db::active_book_id(conn);
        for (int c = 1; c <= 10; ++c) {
            tlw::db::execute(
                conn, "INSERT INTO chapters (id, title, content, sort_order, book_id) VALUES (?1, 'c', x'', ?1, ?2)", c,
                book);
        }
        tlw::db::execute(
            conn, "INSERT INTO entities (id, name, entity_type) VALUES (1, 'Mara', 'character'), (2, 'Port', 'place')");
        for (int id = 1; id <= 500; ++id) {
            tlw::db::execute(conn, "INSERT INTO state_markers (id, entity_id, chapter_id) VALUES (?1, 1, ?2)", id,
                             id % 10 + 1);
            for (int v = 0; v < 4; ++v) {
                tlw::db::execute(
                    conn, "INSERT INTO state_marker_values (marker_id, fact_key, fact_value) VALUES (?1, ?2, ?3)", id,
                    "key " + std::to_string(v), "value " + std::to_string(id));
            }
            tlw::db::execute(
                conn,
                "INSERT INTO state_marker_values (marker_id, value_type, ref_entity_id) VALUES (?1, 'entity_ref', 2)",
                id);
        }
        tx.commit();
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(project.call("get_entity_markers", tlw::json{{"entityId", 1}}));
    }
}
BENCHMARK(BM_GetEntityMarkers500x5)->Unit(benchmark::kMillisecond);

}  // namespace
