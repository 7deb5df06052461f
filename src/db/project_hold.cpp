#include "db/project_hold.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "db/connection.hpp"

namespace tlw::db {
namespace {

// One descriptor per project file this process has held, by device and inode; a slot whose
// descriptor is -1 is free for another file.
struct Slot {
    dev_t device = 0;
    ino_t inode = 0;
    int fd = -1;
    int holders = 0;
};

std::mutex table_mutex;
std::vector<Slot> table;

int find_slot(const struct stat& st) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].fd >= 0 && table[i].device == st.st_dev && table[i].inode == st.st_ino) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int add_slot(const struct stat& st, int fd) {
    Slot slot{st.st_dev, st.st_ino, fd, 0};
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].fd < 0) {
            table[i] = slot;
            return static_cast<int>(i);
        }
    }
    table.push_back(slot);
    return static_cast<int>(table.size() - 1);
}

}  // namespace

ProjectHold& ProjectHold::operator=(ProjectHold&& other) noexcept {
    if (this != &other) {
        release();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void ProjectHold::release() noexcept {
    if (slot_ < 0) {
        return;
    }
    std::lock_guard lock(table_mutex);
    Slot& slot = table[static_cast<std::size_t>(slot_)];
    if (--slot.holders == 0) {
        ::flock(slot.fd, LOCK_UN);
        // A file deleted or renamed over is never opened again by its name, and its inode number may
        // be given to a new file that would then be mistaken for it: its descriptor goes now.
        struct stat st {};
        if (::fstat(slot.fd, &st) != 0 || st.st_nlink == 0) {
            ::close(slot.fd);
            slot = Slot{};
        }
    }
    slot_ = -1;
}

namespace {

// The slot of a new hold on `path` (-1: nothing to hold); `create` makes an empty file when none is
// there, otherwise a file that cannot be opened holds nothing (its deletion decides what follows).
int hold_file(const std::string& path, bool create) {
    std::string name = sqlite_file_name(path);
    std::lock_guard lock(table_mutex);
    struct stat st {};
    int index = ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? find_slot(st) : -1;
    if (index < 0) {
        // Read-only is enough to lock; non-blocking so that a named pipe can never stall the open.
        constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        int fd = ::open(name.c_str(), kFlags);
        if (fd < 0 && errno == ENOENT && create) {
            // A new file is made only at the name itself, never through a link: a link whose file
            // is missing would otherwise have it made wherever it points.
            fd = ::open(name.c_str(), kFlags | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
            struct stat link {};
            if (fd < 0 && errno == EEXIST && ::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
                throw Error(kProjectLinkMissing + path);
            }
            if (fd < 0 && errno == EEXIST) {
                fd = ::open(name.c_str(), kFlags);  // made by someone else between the two opens
            }
        }
        if (fd < 0 && !create) {
            return -1;
        }
        if (fd < 0) {
            throw DbError("unable to open database file", SQLITE_CANTOPEN);
        }
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            // A folder can never be made a project (creating one there fails as SQLite's open would).
            if (create && S_ISDIR(st.st_mode)) {
                throw DbError("unable to open database file", SQLITE_CANTOPEN);
            }
            return -1;
        }
        index = find_slot(st);
        if (index < 0) {
            index = add_slot(st, fd);
        } else {
            // The file was renamed into place between the two looks; the kept descriptor serves.
            ::close(fd);
        }
    }
    Slot& slot = table[static_cast<std::size_t>(index)];
    if (slot.holders == 0 && ::flock(slot.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        throw Error(kProjectOpenElsewhere);
    }
    ++slot.holders;
    return index;
}

}  // namespace

ProjectHold hold_project_file(const std::string& path) { return ProjectHold(hold_file(path, true)); }

ProjectHold hold_project_file_to_delete(const std::string& path) { return ProjectHold(hold_file(path, false)); }

}  // namespace tlw::db
