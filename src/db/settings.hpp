#pragma once
// Project settings: the key/value rows of `project_settings`, per-book settings stored in the same
// table under "book:<book id>:<name>" for the active book (falling back to the project-wide key), and
// the timed-backup fields of the single `writing_settings` row. Values are opaque text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace tlw::db {

/// The value stored under `key`, or none when no row has it.
std::optional<std::string> get_project_setting(Connection& conn, std::string_view key);
/// Stores `value` under `key`, replacing an earlier value.
void set_project_setting(Connection& conn, std::string_view key, std::string_view value);
/// Removes `key`; a missing key is no error.
void delete_project_setting(Connection& conn, std::string_view key);

/// The key of the active book's setting `name`: "book:<id>:<name>". Throws as `active_book_id`.
std::string book_setting_key(Connection& conn, std::string_view name);
/// The active book's value of `name`, else the project-wide value of `name`, else none.
std::optional<std::string> book_setting(Connection& conn, std::string_view name);
/// Stores the active book's value of `name`.
void set_book_setting(Connection& conn, std::string_view name, std::string_view value);
/// Removes the active book's `name` and the project-wide `name`, so no fallback brings it back.
void delete_book_setting(Connection& conn, std::string_view name);

/// The timed-backup fields of `writing_settings`.
struct BackupSettings {
    std::int64_t interval_minutes = 60;  // 0 or less: no timed backups
    std::string last_backup_at;          // time stamp text of the last backup start, "" = never
};

/// Reads row 1 of `writing_settings`; throws DbError("Query returned no rows") when it is missing.
BackupSettings get_backup_settings(Connection& conn);
/// Stores the time stamp text of the last backup start.
void set_last_backup_at(Connection& conn, std::string_view stamp);
/// Stores the backup interval in minutes, unchecked.
void set_backup_interval(Connection& conn, std::int64_t minutes);

}  // namespace tlw::db
