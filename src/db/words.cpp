/*
 * Serves the two word lists with a single SQL statement per call. The readers gather rows until
 * the statement is exhausted, so an error midway throws and the partly filled vector is lost. The
 * writers put uniqueness in the SQL itself, with no lookup beforehand.
 */
#include "db/words.hpp"

#include "text_utils/utf8.hpp"

namespace tlw::db {
namespace {

std::vector<std::string> first_column(Connection& conn, const char* sql) {
    Statement st(conn, sql);
    std::vector<std::string> out;
    while (st.step()) {
        out.push_back(st.text(0));
    }
    return out;
}

}  // namespace

std::vector<std::string> list_custom_words(Connection& conn) {
    return first_column(conn, "SELECT word FROM custom_words ORDER BY word ASC");
}

std::vector<std::string> list_ignored_words(Connection& conn) {
    return first_column(conn, "SELECT word FROM ignored_words ORDER BY word ASC");
}

std::vector<CustomWord> get_custom_words_full(Connection& conn) {
    Statement st(conn, "SELECT id, word, source FROM custom_words ORDER BY word ASC");
    std::vector<CustomWord> out;
    while (st.step()) {
        out.push_back(CustomWord{st.int64(0), st.text(1), st.text(2)});
    }
    return out;
}

void add_custom_word(Connection& conn, std::string_view word) {
    // Measured before the statement runs, so a refused word touches no row: 100 code points pass,
    // 101 throw.
    if (text_utils::code_point_count(word) > max_custom_word_length) {
        throw Error("A dictionary word can be at most " + std::to_string(max_custom_word_length) + " characters long.");
    }
    // On a stored "entity" word the conflict branch changes only the source, so the row keeps its
    // id. For a "user" row the WHERE is false and nothing is written.
    execute(conn,
            "INSERT INTO custom_words (word, source) VALUES (?1, ?2) "
            "ON CONFLICT (word) DO UPDATE SET source = excluded.source WHERE source <> excluded.source",
            word, "user");
}

void remove_custom_word(Connection& conn, std::string_view word) {
    execute(conn, "DELETE FROM custom_words WHERE word = ?1", word);
}

void add_ignored_word(Connection& conn, std::string_view word) {
    execute(conn, "INSERT OR IGNORE INTO ignored_words (word) VALUES (?1)", word);
}

void remove_ignored_word(Connection& conn, std::string_view word) {
    execute(conn, "DELETE FROM ignored_words WHERE word = ?1", word);
}

}  // namespace tlw::db
