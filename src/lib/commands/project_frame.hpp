#pragma once
// The command frame of every command that uses the project database: take AppState's connection
// lock for the whole command, fail with the poisoned-lock text, "No project open" or the refusal of a
// project whose file was taken away, and let storage errors pass through as their text (db::DbError
// is a tlw::Error).
//
//   Reply get_thing(const States& s, const args::GetThing& a) {
//       auto project = lock_project(s);          // held until the command returns
//       return db::to_json(db::get_thing(*project, a.id));  // the SQL lives in src/db
//   }
#include <optional>
#include <string>

#include "base/errors.hpp"
#include "base/json_io.hpp"
#include "base/locked.hpp"
#include "db/connection.hpp"
#include "lib/states.hpp"

namespace tlw {

inline constexpr const char* kNoProjectOpen = "No project open";

/// The refusal when the open project's file was taken away under it.
inline constexpr const char* kProjectFileMoved = db::kFileChangedOutside;

/// The refusal of a project whose file was changed outside, naming the copy that keeps the changes
/// its log alone held when one was made.
inline std::string project_file_moved_text(const db::Connection& conn) {
    const db::FileWatch* watch = conn.watch();
    if (watch && !watch->kept_changes.empty()) {
        return std::string(kProjectFileMoved) + "; its last changes were kept in " + watch->kept_changes;
    }
    return kProjectFileMoved;
}

/// The open project's connection, with AppState's connection lock held for this object's life.
class ProjectLock {
public:
    explicit ProjectLock(Locked<std::optional<db::Connection>>::Guard guard) : guard_(std::move(guard)) {
        if (!*guard_) {
            throw Error(kNoProjectOpen);
        }
        // A file deleted or replaced under the open project would still take every write, into a
        // file no one can open again; one overwritten, truncated or written in place by another
        // program would be corrupted by them: the author is told at the next command instead, and
        // the connection lets go of the file so nothing of it is ever paired with the file now there.
        if ((*guard_)->file_changed_outside()) {
            (*guard_)->retire();
            throw Error(project_file_moved_text(**guard_));
        }
    }
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;
    // What the command wrote is the file's state from here on; a change from outside that its
    // commits met is let go of at once.
    ~ProjectLock() {
        if (*guard_) {
            (*guard_)->note_own_writes();
            const db::FileWatch* watch = (*guard_)->watch();
            if (watch && watch->changed) {
                (*guard_)->retire();
            }
        }
    }
    db::Connection& operator*() const { return **guard_; }
    db::Connection* operator->() const { return &**guard_; }
    db::Connection& connection() const { return **guard_; }

private:
    Locked<std::optional<db::Connection>>::Guard guard_;
};

/// Locks the open project; throws Error("poisoned lock: ..."), Error("No project open") or
/// Error(kProjectFileMoved).
/// The open project's other locks are taken after this one, in the order AppState states.
inline ProjectLock lock_project(const States& s) { return ProjectLock(s.app->db.lock()); }

/// A copy of the open project's path (none when no project is open); throws on a poisoned lock.
inline std::optional<std::string> copy_project_path(const States& s) {
    auto path = s.app->path.lock();
    return *path;
}

/// A list of stored records as the JSON array a command answers: each through its `to_json`.
template <class Rows>
json rows_to_json(const Rows& rows) {
    json out = json::array();
    for (const auto& row : rows) {
        out.push_back(to_json(row));
    }
    return out;
}

}  // namespace tlw
