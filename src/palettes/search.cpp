#include "palettes/search.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_set>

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

// Up to this many groups are checked one by one for a matching word; beyond it one scan of all words
// answers for every group at once (the per-group lookups through the index cost more than a scan).
constexpr std::size_t kGroupsCheckedOneByOne = 100;

// The groups among `ids` that hold a word matching the pattern. A failing check counts as no match.
std::unordered_set<std::int64_t> groups_with_matching_word(db::Connection& conn, const std::vector<std::int64_t>& ids,
                                                           const std::string& pattern) {
    std::unordered_set<std::int64_t> found;
    if (ids.empty()) return found;
    if (ids.size() > kGroupsCheckedOneByOne) {
        try {
            // Without DISTINCT, which would walk the group index and fetch every word by row id.
            db::Statement st(conn, "SELECT group_id FROM word_entries WHERE LOWER(word) LIKE ?1");
            st.bind(1, pattern);
            while (st.step()) found.insert(st.int64(0));
        } catch (const db::DbError&) {
            found.clear();
        }
        return found;
    }
    std::optional<db::Statement> check;
    for (std::int64_t id : ids) {
        try {
            if (!check) {
                check.emplace(conn,
                              "SELECT EXISTS(SELECT 1 FROM word_entries WHERE group_id = ?1 AND LOWER(word) LIKE ?2)");
            }
            check->reset();
            check->bind_all(id, pattern);
            check->step_one();
            if (check->int64(0) != 0) found.insert(id);
        } catch (const db::DbError&) {
        }
    }
    return found;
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
    scored.reserve(candidates.size());
    std::vector<std::int64_t> unscored;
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
        } else {
            unscored.push_back(g.id);
        }
        scored.push_back(Scored{score, std::move(g)});
    }
    // Score 1: a word of the group contains the query; groups without any score are left out.
    const auto with_word = groups_with_matching_word(conn, unscored, pattern);
    std::erase_if(scored, [&](Scored& s) {
        if (s.score == 0 && with_word.count(s.group.id)) s.score = 1;
        return s.score == 0;
    });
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

const char* const kEntrySearchSql = R"sql(
        SELECT e.id, e.group_id, e.word, g.name as group_name, s.name as section_name
        FROM word_entries e
        JOIN word_groups g ON e.group_id = g.id
        JOIN palettes p ON g.palette_id = p.id
        LEFT JOIN word_sections s ON e.section_id = s.id
        WHERE p.is_active = 1 AND LOWER(e.word) LIKE ?1
        ORDER BY g.name, s.sort_order, e.sort_order
        LIMIT 50)sql";

std::vector<SearchHit> search_palette_entries(db::Connection& conn, const std::string& query) {
    const std::string pattern = like_pattern(text_utils::lower_full(query));
    db::Statement st(conn, kEntrySearchSql);
    st.bind(1, pattern);
    std::vector<SearchHit> hits;
    while (st.step()) {
        hits.push_back(SearchHit{st.int64(1), st.text(3), st.opt_text(4), st.text(2), st.int64(0)});
    }
    return hits;
}

}  // namespace tlw::palettes
