#pragma once
// db — every SQLite database of the system goes through this module. `Connection` owns one sqlite3
// handle and closes it with the object.
#include <sqlite3.h>

#include <utility>

namespace tlw::db {

/// Owns one open sqlite3 handle.
class Connection {
public:
    Connection() = default;
    explicit Connection(sqlite3* handle) : handle_(handle) {}
    Connection(Connection&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }

    /// The raw handle (null when closed).
    sqlite3* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    /// Closes the handle; closing twice is harmless.
    void close() {
        if (handle_) {
            sqlite3_close_v2(handle_);
            handle_ = nullptr;
        }
    }

private:
    sqlite3* handle_ = nullptr;
};

}  // namespace tlw::db
