/*
 * Runs each setting operation as a small SQL statement on the caller's connection and holds no
 * state between calls. The book-scoped functions build a key from the active book's id and then go
 * through the plain key functions, so the book is looked up anew on each call and a change of
 * active book changes which rows they touch. The backup functions work on the row with id 1 of
 * another table, which they update but never insert.
 */
#include "db/settings.hpp"

#include "db/active_book.hpp"

namespace tlw::db {

std::optional<std::string> get_project_setting(Connection& conn, std::string_view key) {
    Statement st(conn, "SELECT value FROM project_settings WHERE key = ?1");
    st.bind(1, key);
    if (!st.step()) {
        return std::nullopt;
    }
    return st.text(0);
}

void set_project_setting(Connection& conn, std::string_view key, std::string_view value) {
    execute(conn,
            "INSERT INTO project_settings (key, value) VALUES (?1, ?2) "
            "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
            key, value);
}

void delete_project_setting(Connection& conn, std::string_view key) {
    execute(conn, "DELETE FROM project_settings WHERE key = ?1", key);
}

std::string book_setting_key(Connection& conn, std::string_view name) {
    return "book:" + std::to_string(active_book_id(conn)) + ":" + std::string(name);
}

std::optional<std::string> book_setting(Connection& conn, std::string_view name) {
    // The test is on the row's presence, not on its text: a book row holding "" answers "" and
    // hides the project-wide value.
    if (auto own = get_project_setting(conn, book_setting_key(conn, name))) {
        return own;
    }
    return get_project_setting(conn, name);
}

void set_book_setting(Connection& conn, std::string_view name, std::string_view value) {
    set_project_setting(conn, book_setting_key(conn, name), value);
}

void delete_book_setting(Connection& conn, std::string_view name) {
    delete_project_setting(conn, book_setting_key(conn, name));
    // This row is the fallback of the other books too, so they lose it as well.
    delete_project_setting(conn, name);
}

BackupSettings get_backup_settings(Connection& conn) {
    Statement st(conn,
                 "SELECT COALESCE(backup_interval_minutes, 60), COALESCE(last_backup_at, '') "
                 "FROM writing_settings WHERE id = 1");
    // COALESCE covers null columns only: a null interval reads as 60, but a missing row still
    // throws here.
    st.step_one();
    return BackupSettings{st.int64(0), st.text(1)};
}

void set_last_backup_at(Connection& conn, std::string_view stamp) {
    execute(conn, "UPDATE writing_settings SET last_backup_at = ?1 WHERE id = 1", stamp);
}

void set_backup_interval(Connection& conn, std::int64_t minutes) {
    execute(conn, "UPDATE writing_settings SET backup_interval_minutes = ?1 WHERE id = 1", minutes);
}

}  // namespace tlw::db
