// The story bible's stores through the dispatcher, on a project file on disk (the temporary folder
// must not be a RAM disk for the figures to mean anything).
//
// Entities: 500 entities with 1,500 aliases. get_entities; create_entity, update_entity and
// add_alias with their rebuild of the entity words (one transaction), and the rebuild alone beside
// the same rebuild run statement by statement, each word committing by itself.
// Custom fields: prune_entity_custom_field over 500 entities of 20 fields.
// Diagrams: update_flowchart_data and get_flowchart of a 1 MB diagram, without the disk flush
// (PRAGMA synchronous = OFF), so the figure is the command's own cost.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/diagrams.hpp"
#include "db/entities.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "lib/states.hpp"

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
                for (const auto& word : tlw::db::split_words(text)) {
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

}  // namespace
