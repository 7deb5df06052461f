// Timed backups with a fixed clock: time stamp texts, the rough calendar, the due rule of the
// schedule, the copy job (names, errors, sqlite3's integrity check on every copy) and thinning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <thread>

#include "db/backup.hpp"
#include "db/project_files.hpp"
#include "db/settings.hpp"
#include "support.hpp"
#include "support/expect_error.hpp"

namespace tlw::db {
namespace {

using testing::LogCapture;
using testing::sqlite_lines;
using testing::TempDir;
using Lines = std::vector<std::string>;

// The tests' two moments in Unix seconds, handed to the code through fixed(), so that file names,
// stored times and ages in days can be written below as literals. The March 20 value serves the
// thinning tests; the others count forwards or backwards from March 5, as in `kMar05_140709 -
// 3600` for 13:07:09.
constexpr std::int64_t kMar05_140709 = 1772719629;  // 2026-03-05 14:07:09 UTC
constexpr std::int64_t kMar20_120000 = 1774008000;  // 2026-03-20 12:00:00 UTC
// The answer time_diff_minutes gives when either stamp cannot be read. It is at least as large as
// any interval, so an unreadable time compares as long past.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The number is captured by value, so the clock outlives this call and gives the same second at
// each reading, however long the test takes.
Clock fixed(std::int64_t seconds) {
    return [seconds] { return seconds; };
}

TEST(BackupTime, StampTexts) {
    struct Row {
        std::int64_t seconds;
        const char* stamp;
    };
    // The edges of the conversion: a time before 1970 is held at the epoch instead of giving a
    // negative year, February 29 exists in 2024 and also in 2000, a century divisible by 400, and
    // the year may grow to five digits, which shifts the length of the text.
    const Row rows[] = {
        {0, "1970-01-01-00-00-00"},
        {-5, "1970-01-01-00-00-00"},
        {kMar05_140709, "2026-03-05-14-07-09"},
        {1709251199, "2024-02-29-23-59-59"},
        {951782400, "2000-02-29-00-00-00"},
        {253402300799, "9999-12-31-23-59-59"},
        {253402300800, "10000-01-01-00-00-00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(format_time_stamp(row.seconds), row.stamp);
    }
    EXPECT_EQ(chrono_now(fixed(kMar05_140709)), "2026-03-05-14-07-09");
}

TEST(BackupTime, RoughMinutesBetweenStamps) {
    struct Row {
        const char* a;
        const char* b;
        std::int64_t minutes;
    };
    // A day's rough number is year * 365 + month * 30 + day, and hours and minutes are added to
    // it. From 2025-12-31 to 2026-01-01 the day parts are 12 * 30 + 31 = 391 and 365 + 30 + 1 =
    // 396, five days apart; going from 23:00 to 00:00 takes 23 hours off again, which leaves 5820
    // minutes.
    const Row rows[] = {
        {"2026-03-05-14-07-59", "2026-03-05-14-08-00", 1},  // seconds do not count
        {"2026-03-05-14-08-00", "2026-03-05-14-07-59", 1},  // absolute
        {"2026-01-31-10-00-00", "2026-02-01-10-00-00", 0},  // 30 + 31 = 60 + 1
        {"2026-02-28-10-00-00", "2026-03-01-10-00-00", 3 * 1440},
        {"2025-12-31-23-00-00", "2026-01-01-00-00-00", 5 * 1440 - 23 * 60},  // five rough days apart
        {"2026-03-05-13-07-00", "2026-03-05-14-07-00", 60},
        {"+2026-+03-+05-+14-+07-x", "2026-03-05-14-08-00", 1},  // the sixth piece is not read
        {"2026-03-05-14-07-09-extra", "2026-03-05-14-07-09", 0},
        {"", "2026-03-05-14-07-09", kMax},
        {"2026-03-05-14-07", "2026-03-05-14-07-09", kMax},  // five pieces
        {"2026-03-05-1a-07-09", "2026-03-05-14-07-09", kMax},
        {"2026--03-05-14-07", "2026-03-05-14-07-09", kMax},  // an empty piece
        {"-2026-03-05-14-07-09", "2026-03-05-14-07-09", kMax},
        {"99999999999999999999-01-01-00-00-00", "2026-03-05-14-07-09", kMax},
        {"9223372036854775807-01-01-00-00-00", "2026-03-05-14-07-09", kMax},  // overflows the rough number
        {"2026-03-05-14-07-09", "never", kMax},
    };
    for (const Row& row : rows) {
        // The first operand is made a std::string because two C strings cannot be joined with +.
        SCOPED_TRACE(std::string(row.a) + " / " + row.b);
        EXPECT_EQ(time_diff_minutes(row.a, row.b), row.minutes);
    }
    // 739490 + 90 + 20 = 739600. Only the first three pieces matter for the day, and a missing or
    // unreadable one gives no value instead of a partial sum.
    EXPECT_EQ(parse_date("2026-03-20-12-00-00"), 2026 * 365 + 3 * 30 + 20);
    EXPECT_EQ(parse_date("2026-03"), std::nullopt);
    EXPECT_EQ(parse_date("2026-03-x"), std::nullopt);
}

// Drives maybe_start_backup against a real project file while the jobs it starts are only
// recorded. The members depend on their order: path needs dir, and conn needs path. They are
// destroyed in reverse, so the connection closes before its folder object goes.
class Schedule : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("Winter.tlw");
    Connection conn = open_project_file(path);
    std::vector<std::string> started;

    // One save at the given second; answers whether a backup was started. Without a project_path
    // the save uses the fixture's own file; tests pass another function to make the path absent or
    // make asking for it fail.
    bool save_at(std::int64_t seconds, std::function<std::optional<std::string>()> project_path = nullptr) {
        if (!project_path) {
            project_path = [this]() -> std::optional<std::string> { return path; };
        }
        BackupEnv env;
        env.clock = fixed(seconds);
        // The job itself is dropped, so no copy is made and a test can call this many times. What
        // stays is the stamp of the save that started it.
        env.start = [this, seconds](std::function<void()>) { started.push_back(format_time_stamp(seconds)); };
        return maybe_start_backup(conn, project_path, env);
    }
    // Read from the database at each call, so the tests see what was really stored and not a
    // remembered value.
    std::string last() { return get_backup_settings(conn).last_backup_at; }
};

TEST_F(Schedule, DueRule) {
    // Interval 60, never backed up: the first save starts one and records its time.
    EXPECT_TRUE(save_at(kMar05_140709));
    EXPECT_EQ(last(), "2026-03-05-14-07-09");
    // This save falls at 15:06:09, 59 rough minutes after 14:07, and is refused. It must also
    // leave the stored time alone, or the next save would be measured from 15:06 and not be due.
    EXPECT_FALSE(save_at(kMar05_140709 + 59 * 60));
    EXPECT_TRUE(save_at(kMar05_140709 + 60 * 60 - 9));  // 15:07:00 is 60 rough minutes after 14:07
    EXPECT_EQ(last(), "2026-03-05-15-07-00");
    // A clock set back by at least the interval makes a backup due as well.
    EXPECT_TRUE(save_at(kMar05_140709 - 3600));
    // The last entry is 13:07:09, 120 minutes from the stored 15:07:00 when the sign is ignored.
    // The refused save has no entry.
    EXPECT_EQ(started, (Lines{"2026-03-05-14-07-09", "2026-03-05-15-07-00", "2026-03-05-13-07-09"}));
}

TEST_F(Schedule, IntervalOfZeroOrLessNeverStartsOne) {
    // The stored time is still empty, which makes a backup due under a positive interval, as the
    // first save in DueRule shows. The interval therefore has to decide first, and a switched-off
    // schedule must not record a time either.
    for (std::int64_t interval : {0, -1}) {
        set_backup_interval(conn, interval);
        EXPECT_FALSE(save_at(kMar05_140709));
        EXPECT_EQ(last(), "");
    }
    EXPECT_TRUE(started.empty());
}

TEST_F(Schedule, UnreadableLastBackupIsReplaced) {
    // Each text fails in its own way: no pieces, one piece too few, and a letter inside a number.
    // The time is stored anew in each round because the save before has replaced it with a good
    // one.
    for (const char* stored : {"yesterday", "2026-03-05-14-07", "2026-0x-05-14-07-00"}) {
        SCOPED_TRACE(stored);
        set_last_backup_at(conn, stored);
        EXPECT_TRUE(save_at(kMar05_140709));
        EXPECT_EQ(last(), "2026-03-05-14-07-09");
    }
}

TEST_F(Schedule, NoPathOrPoisonedPathKeepsTheNewTimeButStartsNothing) {
    // The new time is stored before the path is asked for, so a project without a path waits a
    // whole interval before the next try instead of trying at each save.
    EXPECT_FALSE(save_at(kMar05_140709, [] { return std::optional<std::string>(); }));
    EXPECT_EQ(last(), "2026-03-05-14-07-09");
    // Two hours later, so that the backup is due again and the path is really asked for. The
    // exception must end inside maybe_start_backup, since a backup problem may not fail the save
    // that triggered it.
    EXPECT_FALSE(save_at(kMar05_140709 + 7200, []() -> std::optional<std::string> {
        throw Error("poisoned lock: another task failed inside");
    }));
    EXPECT_EQ(last(), "2026-03-05-16-07-09");
    EXPECT_TRUE(started.empty());
}

TEST_F(Schedule, MissingSettingsRowSkipsTheSchedule) {
    // Without the row there is neither an interval nor a last time. The save has to go on with a
    // plain false, not an exception.
    conn.exec("DELETE FROM writing_settings");
    EXPECT_FALSE(save_at(kMar05_140709));
    EXPECT_TRUE(started.empty());
}

TEST_F(Schedule, TheStartedJobWritesTheCopy) {
    std::function<void()> job;
    BackupEnv env;
    env.clock = fixed(kMar05_140709);
    // Keeps the job instead of running it, so the test decides when it runs and can finish it on
    // its own thread before looking at the copy.
    env.start = [&](std::function<void()> j) { job = std::move(j); };
    ASSERT_TRUE(maybe_start_backup(
        conn, [this]() -> std::optional<std::string> { return path; }, env));
    // Created after the start, so the lines compared below come from the job alone.
    LogCapture log;
    job();
    std::string copy = dir.file("backups/Winter/Winter-2026-03-05-14-07-09.tlw");
    EXPECT_EQ(log.lines(), Lines{"INFO [backup] created: " + copy});
    EXPECT_EQ(sqlite_lines(copy, "PRAGMA integrity_check"), Lines{"ok"});
}

TEST_F(Schedule, AFailingJobOnlyLogsAWarning) {
    std::function<void()> job;
    BackupEnv env;
    env.clock = fixed(kMar05_140709);
    env.start = [&](std::function<void()> j) { job = std::move(j); };
    std::string gone = dir.file("Gone.tlw");
    // The start succeeds although the file does not exist: nothing looks at the source until the
    // job runs. By then the save has returned, so the log is the only place left for the error.
    ASSERT_TRUE(maybe_start_backup(
        conn, [&]() -> std::optional<std::string> { return gone; }, env));
    LogCapture log;
    job();
    EXPECT_EQ(log.lines(), Lines{"WARN [backup] failed: open source: unable to open database file"});
    // Opening the source must not create it, or a deleted project would come back as an empty
    // file.
    EXPECT_FALSE(std::filesystem::exists(gone));
}

// Runs the copy job directly, on a project that has free pages and exactly one chapter, 'Two',
// with two bytes of content. The tests below rely on both.
class Job : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("Winter.tlw");

    void SetUp() override {
        // Local to SetUp, so the project is closed again before a test starts.
        Connection conn = open_project_file(path);
        // Deleting the 300000-byte chapter hands its pages to SQLite's free list without shrinking
        // the file. Without them the compactness check would have nothing to show.
        conn.exec(
            "INSERT INTO chapters (title, content, sort_order, book_id) VALUES ('One', randomblob(300000), 0, 1);"
            "INSERT INTO chapters (title, content, sort_order, book_id) VALUES ('Two', x'0102', 1, 1);"
            "DELETE FROM chapters WHERE title = 'One';");  // leaves free pages
    }
};

TEST_F(Job, CopyIsNamedStampedCompactAndComplete) {
    LogCapture log;
    auto copy = run_backup(path, fixed(kMar05_140709));
    EXPECT_EQ(copy, dir.path() / "backups" / "Winter" / "Winter-2026-03-05-14-07-09.tlw");
    EXPECT_EQ(log.lines(), Lines{"INFO [backup] created: " + copy.string()});
    EXPECT_EQ(sqlite_lines(copy.string(), "PRAGMA integrity_check"), Lines{"ok"});
    EXPECT_EQ(sqlite_lines(copy.string(), "PRAGMA freelist_count"), Lines{"0"});
    // Compared as text, which works here because any positive count printed in decimal sorts after
    // "0".
    EXPECT_GT(sqlite_lines(path, "PRAGMA freelist_count").at(0), "0");
    // The two files differ in their pages, so they are compared by the SQL that would rebuild
    // them, which covers schema and rows.
    EXPECT_EQ(testing::shell("sqlite3 '" + copy.string() + "' .dump"), testing::shell("sqlite3 '" + path + "' .dump"));
    // The copy is written under this temporary name and gets its final one only when complete, so
    // nothing may be left under it after a success.
    EXPECT_FALSE(std::filesystem::exists(copy.string() + ".partial"));
}

TEST_F(Job, ASaveDuringTheCopysReadNeverWaits) {
    // The copy holds one read of the file for its whole length. The open project runs with
    // write-ahead logging, so a save commits at once even with no busy timeout at all; under a
    // rollback journal the same save fails with "database is locked".
    Connection project = open_project_file(path);
    // With no timeout a blocked write fails immediately, so a save that would have had to wait
    // shows up as an error and not as a slow pass.
    sqlite3_busy_timeout(project.get(), 0);
    Connection copy_reader = open_database(path, OpenMode::Existing);
    Transaction read(copy_reader);
    // More than a check: SQLite takes the snapshot at the transaction's first read, not at its
    // BEGIN. Without this query the read below would see the update.
    EXPECT_EQ(query_int64(copy_reader, "SELECT COUNT(*) FROM chapters"), 1);
    execute(project, "UPDATE chapters SET content = x'07', updated_at = CURRENT_TIMESTAMP WHERE title = 'Two'");
    // The save made the content one byte long, but this reader still gets the two bytes from
    // SetUp.
    EXPECT_EQ(query_int64(copy_reader, "SELECT length(content) FROM chapters"), 2);  // its own snapshot
    read.commit();

    Connection rollback = open_database(dir.file("plain.tlw"), OpenMode::Create, 0);
    rollback.exec("CREATE TABLE t (x)");
    Connection reader = open_database(dir.file("plain.tlw"), OpenMode::Existing);
    Transaction hold(reader);
    // This read takes the shared lock, and the open transaction keeps it. In rollback journal mode
    // the writer cannot commit past it.
    query_int64(reader, "SELECT COUNT(*) FROM t");
    EXPECT_ERROR_TEXT(execute(rollback, "INSERT INTO t VALUES (1)"), "database is locked") << "the write went through";
}

TEST_F(Job, SameStampTwiceFailsAndKeepsTheFirstCopy) {
    auto first = run_backup(path, fixed(kMar05_140709));
    auto size = std::filesystem::file_size(first);
    // The same second gives the same file name. The second run has to fail and not overwrite,
    // because the existing file may be a good copy.
    EXPECT_ERROR_TEXT(run_backup(path, fixed(kMar05_140709)), "vacuum into failed: output file already exists");
    EXPECT_EQ(std::filesystem::file_size(first), size);
    EXPECT_EQ(sqlite_lines(first.string(), "PRAGMA integrity_check"), Lines{"ok"});
}

// Sorted, because a directory iterator promises no order. Subfolders are listed by name but not
// entered.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Job, ACopyCutShortNeverBearsABackupNameAndTheNextBackupRemovesIt) {
    // What a killed backup leaves: its temporary copy with a hot journal beside it, on an older day,
    // where thinning would otherwise keep it as the day's earliest copy.
    auto folder = dir.path() / "backups" / "Winter";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Winter-2026-01-01-00-00-00.tlw.partial") << "half a copy";
    std::ofstream(folder / "Winter-2026-01-01-00-00-00.tlw.partial-journal") << "hot";
    // 63 days before March 5 is January 1, the day of the leftovers. Were the leftover counted as
    // a copy, its 00:00:00 would beat 14:07:09 as the earliest of that day, and the March run
    // would delete the good copy.
    run_backup(path, fixed(kMar05_140709 - 63 * 86400));  // 2026-01-01 14:07:09
    auto copy = run_backup(path, fixed(kMar05_140709));
    EXPECT_EQ(names_in(folder), (Lines{"Winter-2026-01-01-14-07-09.tlw", "Winter-2026-03-05-14-07-09.tlw"}));
    EXPECT_EQ(sqlite_lines(copy.string(), "PRAGMA integrity_check"), Lines{"ok"});
}

TEST_F(Job, AnExitDuringACopyLeavesACompleteCopyOrNone) {
    Connection conn = open_database(path, OpenMode::Existing);
    // Twenty megabytes make the copy long enough for the stop to have a chance of landing in the
    // middle of it.
    conn.exec("INSERT INTO chapters (title, content, sort_order, book_id) VALUES ('Big', randomblob(20000000), 2, 1)");
    conn.close();
    std::thread job([&] {
        // An exception that leaves a thread's function ends the whole process, so the error of a
        // stopped copy has to be caught in here.
        try {
            run_backup(path, fixed(kMar05_140709));
        } catch (const Error&) {
            // stopped at exit
        }
    });
    // Depending on how the threads are scheduled, this comes before, during or after the copy. The
    // checks below therefore accept an empty folder as well as a finished copy, but no temporary
    // file.
    finish_backups(std::chrono::milliseconds(0));
    // Joined before the folder is listed, so no file appears or vanishes while it is being
    // checked.
    job.join();
    auto folder = dir.path() / "backups" / "Winter";
    for (const auto& name : names_in(folder)) {
        EXPECT_EQ(name, "Winter-2026-03-05-14-07-09.tlw");
        EXPECT_EQ(sqlite_lines((folder / name).string(), "PRAGMA integrity_check"), Lines{"ok"});
    }
}

TEST_F(Job, ErrorTexts) {
    std::filesystem::create_directories(dir.path() / "plain");
    // A plain file occupies the name of the backups folder, so creating a folder beneath it fails.
    std::ofstream(dir.file("plain/backups")) << "a file where the folder should be";
    struct Row {
        std::string project;
        std::string text;
    };
    // "plain/Winter.tlw" does not exist either, yet its error is the one from mkdir: the backup
    // folder is made before the source is opened. The first two rows fail earlier still, as they
    // have no parent folder to put backups in.
    const Row rows[] = {
        {"", "No parent directory"},
        {"/", "No parent directory"},
        {dir.file("Deleted.tlw"), "open source: unable to open database file"},
        {dir.file("plain/Winter.tlw"), "mkdir failed: Not a directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.project);
        EXPECT_ERROR_TEXT(run_backup(row.project, fixed(kMar05_140709)), row.text);
    }
    // The job never creates the project it backs up.
    EXPECT_FALSE(std::filesystem::exists(dir.file("Deleted.tlw")));
}

TEST_F(Job, StemsThatNameNoFolderOfTheirOwnNeverShareOne) {
    // A stem that is not text, or "." or ".." ("..tlw", "...tlw"), would name no folder of its own
    // ("backups/.." is the projects folder). Each such project gets a folder of its own, apart from
    // the others and from a real "project.tlw", so no project's thinning deletes another's copies.
    const std::int64_t day = 24 * 3600;
    // The two names with a byte that is not valid UTF-8 differ only in that byte, so replacing it
    // with one common placeholder would send both projects to the same folder.
    const std::vector<std::string> names = {"project.tlw", "\xff.tlw", "\xfe.tlw", "..tlw", "...tlw"};
    std::map<std::string, std::filesystem::path> first_copies;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::filesystem::copy_file(path, dir.file(name));
        // Two copies on one old day: a later run of this project thins them to one.
        first_copies[name] = run_backup(dir.file(name), fixed(kMar05_140709 - 30 * day));
        // A minute after the first copy and on the same day, so this run is too early to thin
        // anything and both copies stay.
        run_backup(dir.file(name), fixed(kMar05_140709 - 30 * day + 60));
    }
    std::set<std::filesystem::path> folders;
    for (const auto& [name, copy] : first_copies) {
        SCOPED_TRACE(name);
        // Collected in a set, so two projects sharing a folder would make it smaller than the list
        // of names.
        folders.insert(copy.parent_path());
        EXPECT_EQ(copy.parent_path().parent_path(), dir.path() / "backups");
        std::string stem = copy.parent_path().filename().string();
        // Folder and file carry the same replacement stem, so a copy can still be matched to its
        // folder by name.
        EXPECT_EQ(copy.filename().string(), stem + "-" + format_time_stamp(kMar05_140709 - 30 * day) + ".tlw");
        if (name != "project.tlw") {
            EXPECT_TRUE(stem.starts_with("project-")) << stem;
        }
    }
    EXPECT_EQ(folders.size(), names.size());
    // Today's run of "project.tlw" thins its own old day to one copy and adds today's; every other
    // folder keeps both of its copies.
    run_backup(dir.file("project.tlw"), fixed(kMar05_140709));
    for (const auto& [name, copy] : first_copies) {
        SCOPED_TRACE(name);
        // Two for different reasons: "project.tlw" has one old copy left plus today's, the others
        // still have both old ones. The first copy survives in each folder, being the earliest of
        // its day.
        EXPECT_EQ(names_in(copy.parent_path()).size(), 2u);
        EXPECT_TRUE(std::filesystem::exists(copy));
    }
}

TEST(Thinning, KeepsRecentCopiesAndTheEarliestOfEachOldDay) {
    TempDir dir;
    auto folder = dir.path() / "backups" / "My-Novel";
    std::filesystem::create_directories(folder);
    // With March 20 as rough day 110, March 13 is 103 and exactly 7 days old, still recent; March
    // 12 is 102 and gets thinned. The distance has no sign, so March 28, day 118, is thinned as
    // well. January 31 and February 1 both come to 61, yet each keeps its copy, so days are
    // grouped by date and not by rough number.
    const Lines names = {
        "My-Novel-2026-03-13-08-00-00.tlw",
        "My-Novel-2026-03-13-09-00-00.tlw",  // 7 rough days old: stay
        "My-Novel-2026-03-20-10-00-00.tlw",
        "My-Novel-2026-03-20-11-00-00.tlw",
        "My-Novel-2026-03-05-18-30-00.tlw",
        "My-Novel-2026-03-05-09-00-00.tlw",
        "My-Novel-2026-03-05-14-07-09.tlw",
        "My-Novel-2026-03-12-23-59-59.tlw",  // 8 days, alone: stays
        "My-Novel-2026-03-28-01-00-00.tlw",
        "My-Novel-2026-03-28-00-30-00.tlw",  // 8 days ahead
        "My-Novel-2026-01-31-12-00-00.tlw",
        "My-Novel-2026-02-01-09-00-00.tlw",  // same rough day, other dates
        "My-Novel.tlw",
        "notes.txt",
        "My-Novel-a-b-c-d-e.tlw",
        "x.tlw.tlw",
        "My-Novel-2026-03-01-10-00-00.tlw.tlw",
        "My-Novel-2026-03-01-09-00-00.tlw",
    };
    for (const auto& name : names) {
        // Four bytes that are no database: thinning judges a file by its name and never needs to
        // open it.
        std::ofstream(folder / name) << "copy";
    }
    LogCapture log;
    cleanup_old_backups(folder, fixed(kMar20_120000));
    Lines left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    // Fourteen of the eighteen names stay. Those without a readable stamp, such as "notes.txt" and
    // "My-Novel-a-b-c-d-e.tlw", are left alone, so files a user puts in the folder are not
    // deleted.
    EXPECT_EQ(left, (Lines{
                        "My-Novel-2026-01-31-12-00-00.tlw",
                        "My-Novel-2026-02-01-09-00-00.tlw",
                        "My-Novel-2026-03-01-09-00-00.tlw",
                        "My-Novel-2026-03-05-09-00-00.tlw",
                        "My-Novel-2026-03-12-23-59-59.tlw",
                        "My-Novel-2026-03-13-08-00-00.tlw",
                        "My-Novel-2026-03-13-09-00-00.tlw",
                        "My-Novel-2026-03-20-10-00-00.tlw",
                        "My-Novel-2026-03-20-11-00-00.tlw",
                        "My-Novel-2026-03-28-00-30-00.tlw",
                        "My-Novel-a-b-c-d-e.tlw",
                        "My-Novel.tlw",
                        "notes.txt",
                        "x.tlw.tlw",
                    }));
    auto lines = log.lines();
    // The deletions follow the order in which the folder is read, which is not fixed.
    std::sort(lines.begin(), lines.end());
    auto p = [&](const char* name) { return (folder / name).string(); };
    EXPECT_EQ(lines, (Lines{
                         "INFO [backup] cleaned up old backup: " + p("My-Novel-2026-03-01-10-00-00.tlw.tlw"),
                         "INFO [backup] cleaned up old backup: " + p("My-Novel-2026-03-05-14-07-09.tlw"),
                         "INFO [backup] cleaned up old backup: " + p("My-Novel-2026-03-05-18-30-00.tlw"),
                         "INFO [backup] cleaned up old backup: " + p("My-Novel-2026-03-28-01-00-00.tlw"),
                     }));
}

TEST(Thinning, AFailedDeletionIsOneWarningAndThinningGoesOn) {
    TempDir dir;
    auto folder = dir.path() / "f";
    // A folder bearing a copy's name, later than the 09:00 file of its day and so picked for
    // deletion. The file put inside makes its removal fail.
    std::filesystem::create_directories(folder / "W-2026-01-01-10-00-00.tlw");
    std::ofstream(folder / "W-2026-01-01-10-00-00.tlw" / "inside") << "x";
    std::ofstream(folder / "W-2026-01-01-09-00-00.tlw") << "x";
    // A second old day with one copy to delete. It has to go whether the failure comes before or
    // after it.
    std::ofstream(folder / "W-2026-01-02-09-00-00.tlw") << "x";
    std::ofstream(folder / "W-2026-01-02-10-00-00.tlw") << "x";
    LogCapture log;
    cleanup_old_backups(folder, fixed(kMar20_120000));
    auto lines = log.lines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{
                         "INFO [backup] cleaned up old backup: " + (folder / "W-2026-01-02-10-00-00.tlw").string(),
                         "WARN [backup] cleanup failed for " + (folder / "W-2026-01-01-10-00-00.tlw").string() +
                             ": Directory not empty",
                     }));
    // A project that has no backup folder yet must not make thinning throw.
    cleanup_old_backups(dir.path() / "missing", fixed(kMar20_120000));  // silently nothing
}

TEST(RealClock, StampsAreUtc) {
    // The expected stamp comes from whoever starts the test under a faked time. In an ordinary run
    // the variable is absent and the test is skipped, since the real time cannot be known
    // beforehand.
    const char* expected = std::getenv("TLW_EXPECT_STAMP");
    if (!expected) {
        GTEST_SKIP() << "runs under faketime only";
    }
    EXPECT_EQ(chrono_now(), expected);
    TempDir dir;
    std::string path = dir.file("Winter.tlw");
    { Connection conn = open_project_file(path); }
    // No clock is passed, here or to chrono_now above, so both use the default one. Both are
    // compared with the same text, so the faked time must not move on by a second between them.
    auto copy = run_backup(path);
    EXPECT_EQ(copy.filename().string(), std::string("Winter-") + expected + ".tlw");
    EXPECT_EQ(sqlite_lines(copy.string(), "PRAGMA integrity_check"), Lines{"ok"});
}

}  // namespace
}  // namespace tlw::db
