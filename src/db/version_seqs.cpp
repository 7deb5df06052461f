#include "db/version_seqs.hpp"

#include <vector>

namespace tlw::db {

void normalize_version_seqs(Connection& conn, std::int64_t live_id) {
    std::vector<std::int64_t> ids;
    {
        Statement st(conn,
                     "SELECT id FROM chapters WHERE id = ?1 OR version_of = ?1 "
                     "ORDER BY version_seq IS NULL ASC, version_seq ASC, id ASC");
        st.bind(1, live_id);
        while (st.step()) {
            ids.push_back(st.int64(0));
        }
    }
    // A row already at its position is left alone: rewriting it would rewrite its whole document, and
    // this runs at every open.
    Statement update(conn, "UPDATE chapters SET version_seq = ?1 WHERE id = ?2 AND version_seq IS NOT ?1");
    std::int64_t position = 0;
    for (std::int64_t id : ids) {
        update.reset();
        update.bind(1, ++position).bind(2, id);
        update.run();
    }
}

void repair_version_seqs(Connection& conn) {
    std::vector<std::int64_t> families;
    {
        Statement st(conn, "SELECT DISTINCT version_of FROM chapters WHERE version_of IS NOT NULL");
        while (st.step()) {
            families.push_back(st.int64(0));
        }
    }
    for (std::int64_t live_id : families) {
        normalize_version_seqs(conn, live_id);
    }
    conn.exec("UPDATE chapters SET version_seq = 1 WHERE version_seq IS NULL");
}

}  // namespace tlw::db
