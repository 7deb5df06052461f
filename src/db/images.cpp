/*
 * Stores and fetches picture bytes, previews and hashes in `image_blobs`, mostly with one
 * statement per call. Lookups by id or hash step once and answer an empty optional when no row
 * comes. Inserting is the special case: it binds its two byte buffers in place, so they must stay
 * alive until the statement has run.
 */
#include "db/images.hpp"

namespace tlw::db {
namespace {

// Binds bytes that stay alive and unchanged until the statement has run, without SQLite's copy.
void bind_blob_in_place(Statement& st, int index, const std::vector<std::uint8_t>& bytes) {
    // Static, because SQLite keeps the address after this function has returned.
    static const std::uint8_t empty = 0;  // a null pointer would bind NULL, not an empty BLOB
    const void* data = bytes.empty() ? &empty : bytes.data();
    // SQLITE_STATIC promises that the bytes outlive their use, so SQLite stores just the pointer.
    if (sqlite3_bind_blob64(st.get(), index, data, bytes.size(), SQLITE_STATIC) != SQLITE_OK) {
        throw_last_error(sqlite3_db_handle(st.get()));
    }
}

}  // namespace

std::optional<std::int64_t> find_image_by_hash(Connection& conn, const std::string& hash) {
    Statement st(conn, "SELECT id FROM image_blobs WHERE hash = ?1");
    st.bind(1, hash);
    if (!st.step()) {
        return std::nullopt;
    }
    return st.int64(0);
}

// The test is for NULL, not for length: a preview stored as an empty BLOB counts as present.
bool image_has_preview(Connection& conn, std::int64_t id) {
    return query_int64(conn, "SELECT preview_data IS NOT NULL FROM image_blobs WHERE id = ?1", id) != 0;
}

// Bytes and MIME type change in one statement, so a reader does not meet new bytes under the old
// type.
void set_image_preview(Connection& conn, std::int64_t id, const std::vector<std::uint8_t>& preview,
                       const std::string& preview_mime) {
    execute(conn, "UPDATE image_blobs SET preview_data = ?1, preview_mime = ?2 WHERE id = ?3", Blob{preview},
            preview_mime, id);
}

std::int64_t insert_image(Connection& conn, const std::vector<std::uint8_t>& data, const std::string& mime,
                          const std::string& hash, const std::vector<std::uint8_t>& preview,
                          const std::string& preview_mime) {
    Statement st(conn,
                 "INSERT INTO image_blobs (data, mime, byte_size, hash, preview_data, preview_mime) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // The NULLs hold places 1 and 5 for the two calls below. The order matters: run later, this
    // line would overwrite the bound bytes with NULL.
    st.bind_all(nullptr, mime, static_cast<std::int64_t>(data.size()), hash, nullptr, preview_mime);
    bind_blob_in_place(st, 1, data);
    bind_blob_in_place(st, 5, preview);
    // Both buffers are the caller's and outlive `st`, which keeps the in-place binding valid here.
    st.run();
    return conn.last_insert_rowid();
}

std::optional<ImageBlobData> get_image_blob(Connection& conn, std::int64_t id) {
    Statement st(conn, "SELECT data, mime FROM image_blobs WHERE id = ?1");
    st.bind(1, id);
    if (!st.step()) {
        return std::nullopt;
    }
    return ImageBlobData{st.blob(0), st.text(1)};
}

std::optional<std::int64_t> image_byte_length(Connection& conn, std::int64_t id) {
    // typeof() and length() of a column take its size from the record's header: a large value is
    // not read.
    Statement st(conn, "SELECT length(data) FROM image_blobs WHERE id = ?1 AND typeof(data) = 'blob'");
    st.bind(1, id);
    if (!st.step()) {
        return std::nullopt;
    }
    return st.int64(0);
}

std::optional<std::string> get_image_hash(Connection& conn, std::int64_t id) {
    Statement st(conn, "SELECT hash FROM image_blobs WHERE id = ?1");
    st.bind(1, id);
    if (!st.step()) {
        return std::nullopt;
    }
    return st.text(0);
}

std::optional<ImageBlobData> get_image_preview_or_original(Connection& conn, std::int64_t id) {
    Statement st(conn, "SELECT preview_data, preview_mime, data, mime FROM image_blobs WHERE id = ?1");
    st.bind(1, id);
    if (!st.step()) {
        return std::nullopt;
    }
    auto preview = st.opt_blob(0);
    auto preview_mime = st.opt_text(1);
    // A preview without its MIME type could not be labelled, so both must be set; otherwise the
    // original's bytes and type are returned as a pair. One query fetches both candidates, so the
    // choice needs no second lookup.
    if (preview && preview_mime) {
        return ImageBlobData{std::move(*preview), std::move(*preview_mime)};
    }
    return ImageBlobData{st.blob(2), st.text(3)};
}

void delete_image_blob(Connection& conn, std::int64_t id) {
    execute(conn, "DELETE FROM image_blobs WHERE id = ?1", id);
}

}  // namespace tlw::db
