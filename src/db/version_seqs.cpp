#include "db/version_seqs.hpp"

#include <string>
#include <vector>

namespace tlw::db {

void normalize_version_seqs(Connection& conn, std::int64_t live_id) {
    std::vector<std::int64_t> ids;
    {
        Statement st(conn,
                     std::string("SELECT id FROM chapters WHERE id = ?1 OR version_of = ?1 ORDER BY ") + kFamilyOrder);
        st.bind(1, live_id);
        while (st.step()) {
            ids.push_back(st.int64(0));
        }
    }
    // A row already at its position is left alone: rewriting it would rewrite its whole document.
    Statement update(conn, "UPDATE chapters SET version_seq = ?1 WHERE id = ?2 AND version_seq IS NOT ?1");
    std::int64_t position = 0;
    for (std::int64_t id : ids) {
        update.reset();
        update.bind(1, ++position).bind(2, id);
        update.run();
    }
}

}  // namespace tlw::db
