#include "db/version_seqs.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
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

namespace {

// The family-by-family form: exact for any stored values, but it reads every version row's number
// several times, and a number stored after a row's document costs a walk through the whole document.
void repair_family_by_family(Connection& conn) {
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

}  // namespace

void repair_version_seqs(Connection& conn) {
    // Runs at every open, so every number is read once and the renumbering is worked out in memory;
    // only rows whose number changes are written. The families come from the index on `version_of`.
    // A number of 1 or NULL is read from the row's header alone, larger ones from after its document.
    // Files holding anything but integers there take the family-by-family form, whose ordering is
    // SQLite's own.
    std::unordered_map<std::int64_t, std::optional<std::int64_t>> stored;
    {
        Statement st(conn, "SELECT id, typeof(version_seq), version_seq FROM chapters");
        while (st.step()) {
            const std::string type = st.text(1);
            if (type == "null") {
                stored.emplace(st.int64(0), std::nullopt);
            } else if (type == "integer") {
                stored.emplace(st.int64(0), st.int64(2));
            } else {
                repair_family_by_family(conn);
                return;
            }
        }
    }
    std::map<std::int64_t, std::vector<std::int64_t>> families;  // live id -> version ids, ascending
    {
        Statement st(conn,
                     "SELECT version_of, id, typeof(version_of) FROM chapters WHERE version_of IS NOT NULL "
                     "ORDER BY version_of, id");
        while (st.step()) {
            if (st.text(2) != "integer") {
                repair_family_by_family(conn);
                return;
            }
            families[st.int64(0)].push_back(st.int64(1));
        }
    }

    auto current = stored;
    for (auto& [live_id, members] : families) {
        std::vector<std::int64_t> family;
        family.reserve(members.size() + 1);
        if (current.contains(live_id)) family.push_back(live_id);
        for (std::int64_t id : members)
            if (id != live_id) family.push_back(id);
        // Numbered rows by number, then unnumbered ones; ties by id.
        std::sort(family.begin(), family.end(), [&](std::int64_t a, std::int64_t b) {
            const auto& sa = current[a];
            const auto& sb = current[b];
            if (sa.has_value() != sb.has_value()) return sa.has_value();
            if (sa && *sa != *sb) return *sa < *sb;
            return a < b;
        });
        std::int64_t position = 0;
        for (std::int64_t id : family) current[id] = ++position;
    }

    Statement update(conn, "UPDATE chapters SET version_seq = ?1 WHERE id = ?2");
    for (const auto& [id, seq] : current) {
        const std::int64_t wanted = seq.value_or(1);
        if (stored.at(id) == wanted) continue;
        update.reset();
        update.bind(1, wanted).bind(2, id);
        update.run();
    }
}

}  // namespace tlw::db
