// Chapter saves while a backup of a 200 MB project is written with VACUUM INTO, with the project in
// its rollback journal (the file as it rests) and with write-ahead logging (the file while the
// application has it open): every save is an UPDATE of one chapter's 100 KB document on a connection
// with the project's 5,000 ms busy timeout, one every 20 ms for as long as the copy runs. Reported:
// saves made, saves failed, the slowest and the median save, and how long the copy took, over all
// iterations. A baseline runs the same saves with no backup. The whole backup job of the same project
// is timed against a bare VACUUM INTO under the backup name: the job writes under a temporary name,
// syncs and renames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "db/backup.hpp"
#include "db/connection.hpp"
#include "project_builder.hpp"

namespace {

using namespace tlw::db;
using Clock = std::chrono::steady_clock;

std::string big_project() {
    bench::Shape shape;
    shape.images = 95;  // 95 x 2 MB images + 60 x 100 KB chapters: about 200 MB
    return bench::project("backup-200mb", shape);
}

struct SaveStats {
    std::vector<double> ms;
    int failures = 0;
};

// Saves until `stop` says so.
SaveStats save_loop(const std::string& path, bool wal, const std::function<bool()>& stop) {
    Connection saver = open_database(path, OpenMode::Existing);
    if (wal) {
        saver.use_wal_while_open();
    }
    std::vector<std::uint8_t> document(100'000, 7);
    SaveStats stats;
    for (int i = 0; !stop(); ++i) {
        document[i % document.size()] = static_cast<std::uint8_t>(i);
        auto t0 = Clock::now();
        try {
            execute(saver, "UPDATE chapters SET content = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2", document,
                    1 + i % 60);
        } catch (const DbError&) {
            ++stats.failures;
        }
        stats.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return stats;
}

struct Totals {
    SaveStats all;
    double slowest_copy = 0;
};

void report(benchmark::State& state, Totals& totals) {
    auto& ms = totals.all.ms;
    std::sort(ms.begin(), ms.end());
    state.counters["saves"] = static_cast<double>(ms.size());
    state.counters["failed"] = totals.all.failures;
    state.counters["max_save_ms"] = ms.empty() ? 0 : ms.back();
    state.counters["median_save_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["slowest_copy_s"] = totals.slowest_copy;
}

void add(Totals& totals, const SaveStats& stats, double copy_seconds) {
    totals.all.ms.insert(totals.all.ms.end(), stats.ms.begin(), stats.ms.end());
    totals.all.failures += stats.failures;
    totals.slowest_copy = std::max(totals.slowest_copy, copy_seconds);
}

void BM_SavesDuringBackup(benchmark::State& state, bool wal) {
    std::string path = big_project();
    auto target = std::filesystem::path(path).parent_path() / "copy.tlw";
    Totals totals;
    for (auto _ : state) {
        std::filesystem::remove(target);
        std::atomic<bool> started{false};
        std::atomic<bool> done{false};
        double copy_seconds = 0;
        std::string copy_error;
        SaveStats stats;
        {
            Connection holder = open_database(path, OpenMode::Existing);
            if (wal) {
                holder.use_wal_while_open();
            }
            std::thread job([&] {
                auto t0 = Clock::now();
                try {
                    Connection source = open_database(path, OpenMode::Existing, 10000);
                    Statement vacuum(source, "VACUUM INTO ?1");
                    vacuum.bind(1, target.string());
                    started = true;
                    vacuum.run();
                } catch (const DbError& e) {
                    copy_error = e.what();
                }
                copy_seconds = std::chrono::duration<double>(Clock::now() - t0).count();
                done = true;
            });
            while (!started && !done) {
                std::this_thread::yield();
            }
            stats = save_loop(path, wal, [&] { return done.load(); });
            job.join();
        }
        if (!copy_error.empty()) {
            state.SkipWithError(copy_error.c_str());
            return;
        }
        add(totals, stats, copy_seconds);
    }
    report(state, totals);
    std::filesystem::remove(target);
}
BENCHMARK_CAPTURE(BM_SavesDuringBackup, rollback_journal, false)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_SavesDuringBackup, write_ahead_log, true)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(5);

void BM_SavesWithoutBackup(benchmark::State& state, bool wal) {
    std::string path = big_project();
    Totals totals;
    for (auto _ : state) {
        Connection holder = open_database(path, OpenMode::Existing);
        if (wal) {
            holder.use_wal_while_open();
        }
        int n = 0;
        add(totals, save_loop(path, wal, [&] { return n++ >= 100; }), 0);
    }
    report(state, totals);
}
BENCHMARK_CAPTURE(BM_SavesWithoutBackup, rollback_journal, false)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_SavesWithoutBackup, write_ahead_log, true)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_BackupJob(benchmark::State& state, bool job) {
    std::string path = big_project();
    std::filesystem::path folder = std::filesystem::path(path).parent_path() / "backups";
    std::int64_t second = 1772719629;
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        if (job) {
            run_backup(path, [&] { return second++; });
        } else {
            std::filesystem::create_directories(folder);
            Connection source = open_database(path, OpenMode::Existing);
            execute(source, "VACUUM INTO ?1", (folder / "copy.tlw").string());
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK_CAPTURE(BM_BackupJob, bare_vacuum_into, false)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_BackupJob, run_backup, true)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace
