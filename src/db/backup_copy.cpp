#include "db/backup_copy.hpp"

#include <filesystem>
#include <system_error>

namespace tlw::db {
namespace {

void vacuum_into(Connection& from, const std::string& destination) {
    Statement st(from, "VACUUM INTO ?1");
    st.bind(1, sqlite_file_name(destination));
    st.run();
}

void remove_partial(const std::string& partial) {
    std::error_code ec;
    std::filesystem::remove(partial, ec);
    std::filesystem::remove(partial + "-journal", ec);
}

void snapshot_into(Connection& source, const std::string& partial) {
    Connection snapshot = open_database(partial, OpenMode::Create);
    // The partial file is thrown away after a crash, so it needs no durability.
    snapshot.exec("PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;");
    // The read transaction waits through the source's busy timeout for a writer to finish, and keeps
    // the file unchanged while the pages are copied in one step.
    Transaction read(source);
    query_int64(source, "SELECT COUNT(*) FROM sqlite_master");
    sqlite3_backup* backup = sqlite3_backup_init(snapshot.get(), "main", source.get(), "main");
    if (!backup) {
        throw_last_error(snapshot.get());
    }
    int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        // The step's error is recorded on the destination handle when it has one.
        if (sqlite3_errcode(snapshot.get()) != SQLITE_OK) {
            throw_last_error(snapshot.get());
        }
        throw DbError(sqlite3_errstr(rc), rc);
    }
    read.commit();
}

}  // namespace

void copy_compacted(Connection& source, const std::string& destination, CopyForm form) {
    if (form == CopyForm::Direct) {
        vacuum_into(source, destination);
        return;
    }
    std::string partial = destination + ".partial";
    remove_partial(partial);
    try {
        snapshot_into(source, partial);
        Connection snapshot = open_database(partial, OpenMode::Existing);
        vacuum_into(snapshot, destination);
    } catch (...) {
        remove_partial(partial);
        throw;
    }
    remove_partial(partial);
}

}  // namespace tlw::db
