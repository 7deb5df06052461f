#pragma once
// One process holds a project: while a project is open here, an exclusive flock(2) on its `.tlw`
// file keeps every other process from opening it, so two windows never save their chapter documents
// over each other's. The system drops the lock when the process ends, however it ends.
//
// The lock is on the file itself, so it is seen by every copy of the application whatever name it
// opens the file by, and it is taken before SQLite opens the file, so a refused open changes nothing.
// flock locks belong to an open file description and are independent of the POSIX record locks SQLite
// takes on the same file (its default VFS never uses flock). Closing any descriptor of a file drops
// every POSIX record lock the process holds on that file, SQLite's included, so the descriptor opened
// here is never closed while the process may still have the file open: letting go of a hold unlocks
// the descriptor and keeps it for the next hold on that file (one descriptor per project file opened
// in this process; `forget_project_file` closes it when the file is deleted).
//
// Project cards and backups read the file through SQLite alone and never take this lock. A file
// system that cannot lock (flock fails for a reason other than a holder) opens the project unguarded.
#include <string>

namespace tlw::db {

/// The refusal when another process holds the project file.
inline constexpr const char* kProjectOpenElsewhere = "This project is open in another window of Tallowby";

/// This process's hold on one project file; holds nothing when default-made or moved from. Holds on
/// the same file (by any of its names) share one lock, which is let go with the last of them.
class ProjectHold {
public:
    ProjectHold() = default;
    ProjectHold(ProjectHold&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
    ProjectHold& operator=(ProjectHold&& other) noexcept;
    ProjectHold(const ProjectHold&) = delete;
    ProjectHold& operator=(const ProjectHold&) = delete;
    ~ProjectHold() { release(); }

    /// True while this object holds a file.
    explicit operator bool() const { return slot_ >= 0; }
    /// Lets go of the file now; the lock goes when no other hold on it is left. Harmless when empty.
    void release() noexcept;

private:
    friend ProjectHold hold_project_file(const std::string& path);
    friend ProjectHold hold_project_file_to_delete(const std::string& path);
    explicit ProjectHold(int slot) : slot_(slot) {}
    int slot_ = -1;  // index into this process's table of project file descriptors
};

/// The refusal of a project name that is a link to a file that does not exist, followed by the path.
inline constexpr const char* kProjectLinkMissing = "The project file is a link to a file that does not exist: ";

/// Holds the project file at `path` (read as SQLite reads it, see `sqlite_file_name`), creating an
/// empty file when none is there, as opening a new project would; a link is followed to a file that
/// exists, and a file is never made through one. Throws Error(kProjectOpenElsewhere) when another
/// process holds it, Error(kProjectLinkMissing + path) for a link to a missing file,
/// DbError("unable to open database file") when it cannot be opened or made. A path that names no
/// regular file gives an empty hold and leaves the refusal to SQLite.
ProjectHold hold_project_file(const std::string& path);

/// Holds the project file at `path` while it is deleted, so that no other process opens it meanwhile;
/// throws Error(kProjectOpenElsewhere) when another process holds it. Never creates the file: one
/// that is missing, cannot be opened or is no regular file gives an empty hold.
ProjectHold hold_project_file_to_delete(const std::string& path);

}  // namespace tlw::db
