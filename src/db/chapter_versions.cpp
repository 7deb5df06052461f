/*
 * A chapter's alternative texts are listed, copied, exchanged and deleted here as a flat family:
 * one live row and the rows whose version_of names it. Creation copies the live row's text and
 * belongings into a new row and reports old and new ids for comments and state markers. Promotion
 * never changes which row is live; it swaps the contents of the two rows, so references to the
 * chapter's id stay valid. Both renumber the family first, because positions are handed out or
 * exchanged afterwards. Each of the multi-step writes commits at its end, so an exception before
 * that point abandons the whole change.
 */
#include "db/chapter_versions.hpp"

#include <optional>
#include <set>
#include <utility>

#include "db/version_seqs.hpp"

namespace tlw::db {
namespace {

// Serves both as the display fallback and as the label written to the live row, so an unlabelled
// row keeps the same name once its label is stored.
constexpr const char* kDefaultLabel = "Version 1";

std::string shown_label(const std::optional<std::string>& stored) {
    return stored && !stored->empty() ? *stored : kDefaultLabel;
}

/// `version_of` of row `id`; throws DbError(kNoRows) when the row does not exist.
std::optional<std::int64_t> read_version_of(Connection& conn, std::int64_t id) {
    Statement st(conn, "SELECT version_of FROM chapters WHERE id = ?1");
    st.bind(1, id);
    st.step_one();
    // An empty result means a live row. A missing row has already thrown above, so callers never
    // confuse the two.
    return st.opt_int64(0);
}

/// The text a row holds as one version: exchanged as a whole by promotion.
struct VersionText {
    // These four fields travel together. Title, sort order and book are absent because they belong
    // to the row and stay put in a promotion.
    std::vector<std::uint8_t> content;
    std::optional<std::string> label;
    std::optional<std::string> updated_at;
    std::optional<std::int64_t> seq;
};

VersionText read_version_text(Connection& conn, std::int64_t id) {
    Statement st(conn, "SELECT content, version_label, updated_at, version_seq FROM chapters WHERE id = ?1");
    st.bind(1, id);
    st.step_one();
    return VersionText{st.blob(0), st.opt_text(1), st.opt_text(2), st.opt_int64(3)};
}

// The time stamp is written back as read, not renewed, so a text keeps its own age when it moves
// to another row.
void write_version_text(Connection& conn, std::int64_t id, const VersionText& text) {
    execute(conn,
            "UPDATE chapters SET content = ?1, version_label = ?2, updated_at = ?3, version_seq = ?4 WHERE id = ?5",
            text.content, text.label, text.updated_at, text.seq, id);
}

/// The branch value of a row; a missing row or a read that fails counts as no branch.
std::optional<std::string> read_branch(Connection& conn, std::int64_t id) {
    try {
        // SQLite turns the bound integer into text when joining, so id 12 looks up "branch:12".
        Statement st(conn, "SELECT value FROM project_settings WHERE key = 'branch:' || ?1");
        st.bind(1, id);
        if (!st.step()) {
            return std::nullopt;
        }
        return st.text(0);
    } catch (const DbError&) {
        return std::nullopt;
    }
}

// All source rows are read before the first insert, so the query never runs over a table that is
// being added to. The result pairs each old id with its copy.
std::vector<IdRemap> copy_comments(Connection& conn, std::int64_t from, std::int64_t to) {
    std::vector<std::pair<std::int64_t, std::string>> source;
    {
        Statement read(conn, "SELECT id, note_text FROM comments WHERE chapter_id = ?1");
        read.bind(1, from);
        while (read.step()) {
            source.emplace_back(read.int64(0), read.text(1));
        }
    }
    std::vector<IdRemap> out;
    Statement insert(conn, "INSERT INTO comments (chapter_id, note_text) VALUES (?1, ?2)");
    for (const auto& [id, text] : source) {
        insert.reset();
        insert.bind(1, to).bind(2, text);
        insert.run();
        // The id must be taken right after its own insert, before the next round replaces it.
        out.push_back({id, conn.last_insert_rowid()});
    }
    return out;
}

std::vector<IdRemap> copy_state_markers(Connection& conn, std::int64_t from, std::int64_t to) {
    struct Marker {
        std::int64_t id;
        std::int64_t entity_id;
        std::string note;
    };
    std::vector<Marker> source;
    {
        Statement read(conn, "SELECT id, entity_id, note FROM state_markers WHERE chapter_id = ?1");
        read.bind(1, from);
        while (read.step()) {
            source.push_back({read.int64(0), read.int64(1), read.text(2)});
        }
    }
    std::vector<IdRemap> out;
    Statement insert(conn, "INSERT INTO state_markers (entity_id, chapter_id, note) VALUES (?1, ?2, ?3)");
    // Marker values are copied inside SQLite, with only the owning marker replaced; referenced
    // entities stay the same.
    Statement values(conn,
                     "INSERT INTO state_marker_values (marker_id, value_type, fact_key, fact_value, ref_entity_id, "
                     "ref_active) SELECT ?1, value_type, fact_key, fact_value, ref_entity_id, ref_active "
                     "FROM state_marker_values WHERE marker_id = ?2");
    for (const Marker& m : source) {
        insert.reset();
        insert.bind(1, m.entity_id).bind(2, to).bind(3, m.note);
        insert.run();
        // Saved before the values are inserted, since those inserts would change the last row id
        // and the remap would then name a value row.
        std::int64_t new_id = conn.last_insert_rowid();
        values.reset();
        values.bind(1, new_id).bind(2, m.id);
        values.run();
        out.push_back({m.id, new_id});
    }
    return out;
}

}  // namespace

std::vector<ChapterVersionRow> list_chapter_versions(Connection& conn, std::int64_t chapter_id) {
    // Stored numbers may not yet be 1..n; the family order lists them as renumbered without writing.
    Statement st(conn,
                 std::string("SELECT id, version_label, content, updated_at, EXISTS(SELECT 1 FROM project_settings ps "
                             "WHERE ps.key = 'branch:' || chapters.id AND ps.value <> ''), version_of FROM chapters "
                             "WHERE (id = ?1 OR version_of = ?1) AND COALESCE(deleted, 0) = 0 ORDER BY ") +
                     kFamilyOrder);
    st.bind(1, chapter_id);
    std::vector<ChapterVersionRow> rows;
    while (st.step()) {
        // Column 5 is version_of, so its being NULL marks the live row.
        rows.push_back(ChapterVersionRow{st.int64(0), shown_label(st.opt_text(1)), st.blob(2), st.text(3),
                                         st.int64(4) != 0, st.is_null(5)});
    }
    return rows;
}

VersionSnapshot create_chapter_version(Connection& conn, std::int64_t chapter_id) {
    Transaction tx(conn);
    std::string title;
    std::vector<std::uint8_t> content;
    std::int64_t sort_order = 0;
    std::optional<std::int64_t> book_id;
    {
        Statement source(conn, "SELECT title, content, sort_order, book_id, version_of FROM chapters WHERE id = ?1");
        source.bind(1, chapter_id);
        source.step_one();
        // Families are one level deep: the queries match id = ?1 OR version_of = ?1, so a version
        // hung on another version would be missing from the chapter's list.
        if (!source.is_null(4)) {
            throw DbError(kCannotVersionAVersion, 0);
        }
        title = source.text(0);
        content = source.blob(1);
        sort_order = source.int64(2);
        book_id = source.opt_int64(3);
    }

    // Must precede the maximum below, because stored positions may be absent or uneven. A family
    // numbered 1, 2, 3 then gives the new row 4.
    normalize_version_seqs(conn, chapter_id);
    std::int64_t seq =
        query_int64(conn, "SELECT MAX(version_seq) + 1 FROM chapters WHERE id = ?1 OR version_of = ?1", chapter_id);
    std::set<std::string> labels;
    {
        // There is no filter on the bin here, so labels of binned rows count as taken too.
        Statement st(conn, "SELECT COALESCE(version_label, '') FROM chapters WHERE id = ?1 OR version_of = ?1");
        st.bind(1, chapter_id);
        while (st.step()) {
            labels.insert(st.text(0));
        }
    }
    // The label number starts at the position but may run ahead of it: with position 3 and a row
    // already renamed "Version 3", the label becomes "Version 4" while the position stays 3.
    std::int64_t n = seq;
    while (labels.count("Version " + std::to_string(n))) {
        ++n;
    }
    // Stores the name that listings already showed for an unlabelled live row; an existing label
    // is left alone.
    execute(conn, "UPDATE chapters SET version_label = ?1 WHERE id = ?2 AND COALESCE(version_label, '') = ''",
            kDefaultLabel, chapter_id);
    execute(conn,
            "INSERT INTO chapters (title, content, sort_order, book_id, version_of, version_label, version_seq) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
            title, content, sort_order, book_id, chapter_id, "Version " + std::to_string(n), seq);
    VersionSnapshot out;
    // Taken before the copies below, whose inserts would replace the last row id.
    out.version_id = conn.last_insert_rowid();
    out.comments = copy_comments(conn, chapter_id, out.version_id);
    out.state_markers = copy_state_markers(conn, chapter_id, out.version_id);
    execute(conn,
            "INSERT INTO entity_notes (entity_id, chapter_id, y_start, y_end, sort_order) "
            "SELECT entity_id, ?1, y_start, y_end, sort_order FROM entity_notes WHERE chapter_id = ?2",
            out.version_id, chapter_id);
    // Selecting from the source's setting means that a chapter without a branch adds no row.
    execute(conn,
            "INSERT INTO project_settings (key, value) SELECT 'branch:' || ?1, value FROM project_settings "
            "WHERE key = 'branch:' || ?2",
            out.version_id, chapter_id);
    tx.commit();
    // Moved out only now, because the insert above still needed the bytes.
    out.content = std::move(content);
    return out;
}

std::int64_t promote_chapter_version(Connection& conn, std::int64_t version_id) {
    Transaction tx(conn);
    std::optional<std::int64_t> live = read_version_of(conn, version_id);
    if (!live) {
        tx.commit();
        return version_id;
    }
    const std::int64_t l = *live;
    const std::int64_t v = version_id;
    normalize_version_seqs(conn, l);
    // Both texts are held in memory before either row is written; writing first would overwrite
    // one of them for good.
    VersionText v_text = read_version_text(conn, v);
    VersionText l_text = read_version_text(conn, l);
    // An unlabelled live text gets a stored name as it leaves the live row. If the version was
    // "Draft", the live row ends up with "Draft" and the version row with "Version 1".
    if (!l_text.label || l_text.label->empty()) {
        l_text.label = kDefaultLabel;
    }
    write_version_text(conn, l, v_text);
    write_version_text(conn, v, l_text);
    // One statement swaps both directions at once. With live 5 and version 9, rows of 5 go to 9
    // and rows of 9 to 5; two separate updates would merge the sets after the first.
    for (const char* table : {"comments", "state_markers", "entity_notes"}) {
        execute(conn,
                std::string("UPDATE ") + table +
                    " SET chapter_id = CASE chapter_id WHEN ?1 THEN ?2 ELSE ?1 END WHERE chapter_id IN (?1, ?2)",
                l, v);
    }
    std::optional<std::string> l_branch = read_branch(conn, l);
    std::optional<std::string> v_branch = read_branch(conn, v);
    // Both keys are cleared before either is inserted, so neither insert meets the old entry, and
    // a side without a branch passes that absence to the other.
    execute(conn, "DELETE FROM project_settings WHERE key IN ('branch:' || ?1, 'branch:' || ?2)", l, v);
    const char* insert_branch = "INSERT INTO project_settings (key, value) VALUES ('branch:' || ?1, ?2)";
    if (v_branch) {
        execute(conn, insert_branch, l, *v_branch);
    }
    if (l_branch) {
        execute(conn, insert_branch, v, *l_branch);
    }
    tx.commit();
    return l;
}

void delete_chapter_version(Connection& conn, std::int64_t version_id) {
    Transaction tx(conn);
    // An unknown id throws inside the helper, so this refusal concerns existing live rows alone.
    if (!read_version_of(conn, version_id)) {
        throw DbError(kCannotDeleteLive, 0);
    }
    // Belongings go first and the chapter row last. Marker values have no statement of their own
    // because the schema's cascade removes them with their markers.
    for (const char* sql :
         {"DELETE FROM comments WHERE chapter_id = ?1", "DELETE FROM state_markers WHERE chapter_id = ?1",
          "DELETE FROM entity_notes WHERE chapter_id = ?1", "DELETE FROM project_settings WHERE key = 'branch:' || ?1",
          "DELETE FROM chapters WHERE id = ?1"}) {
        execute(conn, sql, version_id);
    }
    tx.commit();
}

void rename_chapter_version(Connection& conn, std::int64_t version_id, std::string_view label) {
    // The time stamp is not touched, as the text itself is unchanged. An empty label is stored as
    // such and listed as "Version 1".
    execute(conn, "UPDATE chapters SET version_label = ?1 WHERE id = ?2", label, version_id);
}

}  // namespace tlw::db
