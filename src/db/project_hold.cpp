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
    }
    slot_ = -1;
}

ProjectHold hold_project_file(const std::string& path) {
    std::string name = sqlite_file_name(path);
    std::lock_guard lock(table_mutex);
    struct stat st {};
    int index = ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? find_slot(st) : -1;
    if (index < 0) {
        // Read-only is enough to lock; non-blocking so that a named pipe can never stall the open.
        int fd = ::open(name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
        if (fd < 0) {
            throw DbError("unable to open database file", SQLITE_CANTOPEN);
        }
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return ProjectHold();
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
    return ProjectHold(index);
}

void forget_project_file(const std::string& path) {
    struct stat st {};
    if (::stat(sqlite_file_name(path).c_str(), &st) != 0) {
        return;
    }
    std::lock_guard lock(table_mutex);
    int index = find_slot(st);
    if (index >= 0 && table[static_cast<std::size_t>(index)].holders == 0) {
        ::close(table[static_cast<std::size_t>(index)].fd);
        table[static_cast<std::size_t>(index)] = Slot{};
    }
}

}  // namespace tlw::db
