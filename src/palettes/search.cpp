#include "palettes/search.hpp"

#include <algorithm>
#include <cstdint>

#include "text_utils/unicode.hpp"

namespace tlw::palettes {
namespace {

constexpr std::string_view kSuffixes[] = {"ness", "ment", "tion", "sion", "ious", "eous", "ible", "able", "ful", "less",
                                          "ling", "ally", "ily",  "ous",  "ive",  "ing",  "ied",  "ier",  "est", "ity",
                                          "ant",  "ent",  "ise",  "ize",  "ely",  "ate",  "ly",   "ed",   "er",  "en",
                                          "al",   "ic",   "es",   "is",   "ty",   "ry",   "ny"};

// "%" + text + "%", built by appending (a shorter form trips a false warning of GCC 12).
std::string like_pattern(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '%';
    out += text;
    out += '%';
    return out;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// True when a word of the group contains the pattern; a failing check counts as no match.
bool has_matching_entry(db::Connection& conn, std::int64_t group_id, const std::string& pattern) {
    try {
        return db::query_int64(conn,
                               "SELECT EXISTS(SELECT 1 FROM word_entries WHERE group_id = ?1 AND LOWER(word) LIKE ?2)",
                               group_id, pattern) != 0;
    } catch (const db::DbError&) {
        return false;
    }
}

}  // namespace

std::string rough_stem(std::string_view word) {
    std::string w = text_utils::lower_full(word);
    for (std::string_view suffix : kSuffixes) {
        if (w.size() > suffix.size() + 2 && w.ends_with(suffix)) {
            w.resize(w.size() - suffix.size());
            return w;
        }
    }
    if (w.size() >= 4 && w.ends_with('s') && !w.ends_with("ss")) {
        w.pop_back();
    }
    return w;
}

std::vector<WordGroup> search_word_groups(db::Connection& conn, const std::string& query) {
    const std::string q = text_utils::lower_full(query);
    const std::string pattern = like_pattern(q);
    const std::string query_stem = rough_stem(q);

    std::vector<WordGroup> candidates;
    {
        db::Statement st(
            conn, std::string(kGroupSelect) + " JOIN palettes p2 ON g.palette_id = p2.id WHERE p2.is_active = 1");
        while (st.step()) {
            candidates.push_back(read_group(st));
        }
    }

    struct Scored {
        std::uint8_t score;
        WordGroup group;
    };
    std::vector<Scored> scored;
    for (auto& g : candidates) {
        const std::string n = text_utils::lower_full(g.name);
        std::uint8_t score = 0;
        if (n == q) {
            score = 5;
        } else if (contains(n, q)) {
            score = 4;
        } else if (query_stem.size() >= 4 && contains(n, query_stem)) {
            score = 3;
        } else if (std::string name_stem = rough_stem(g.name); name_stem.size() >= 4 && contains(q, name_stem)) {
            score = 3;
        } else if (g.description && contains(text_utils::lower_full(*g.description), q)) {
            score = 2;
        } else if (has_matching_entry(conn, g.id, pattern)) {
            score = 1;
        }
        if (score > 0) {
            scored.push_back(Scored{score, std::move(g)});
        }
    }
    // std::string compares as unsigned bytes, a prefix first.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.group.name < b.group.name;
    });
    std::vector<WordGroup> out;
    out.reserve(scored.size());
    for (auto& s : scored) {
        out.push_back(std::move(s.group));
    }
    return out;
}

std::vector<SearchHit> search_palette_entries(db::Connection& conn, const std::string& query) {
    const std::string pattern = like_pattern(text_utils::lower_full(query));
    db::Statement st(conn, R"sql(
        SELECT e.id, e.group_id, e.word, g.name as group_name, s.name as section_name
        FROM word_entries e
        JOIN word_groups g ON e.group_id = g.id
        JOIN palettes p ON g.palette_id = p.id
        LEFT JOIN word_sections s ON e.section_id = s.id
        WHERE p.is_active = 1 AND LOWER(e.word) LIKE ?1
        ORDER BY g.name, s.sort_order, e.sort_order
        LIMIT 50)sql");
    st.bind(1, pattern);
    std::vector<SearchHit> hits;
    while (st.step()) {
        hits.push_back(SearchHit{st.int64(1), st.text(3), st.opt_text(4), st.text(2), st.int64(0)});
    }
    return hits;
}

}  // namespace tlw::palettes
