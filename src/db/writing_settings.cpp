/*
 * Reads and overwrites two columns of row 1; the update never inserts, so without that row it
 * changes nothing and reports no error, while the read throws.
 */
#include "db/writing_settings.hpp"

namespace tlw::db {

WritingSettings get_writing_settings(Connection& conn) {
    Statement st(conn, "SELECT daily_goal, session_gap_minutes FROM writing_settings WHERE id = 1");
    st.step_one();
    return WritingSettings{st.int64(0), st.int64(1)};
}

void update_writing_settings(Connection& conn, std::int64_t daily_goal, std::int64_t session_gap_minutes) {
    execute(conn, "UPDATE writing_settings SET daily_goal = ?1, session_gap_minutes = ?2 WHERE id = 1", daily_goal,
            session_gap_minutes);
}

}  // namespace tlw::db
