// The excluded pages the typesetting pipeline leaves out of one profile: only that profile's pairs,
// whatever the pages' book, and none once the pair is removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "db/format_defaults.hpp"
#include "db/format_pages.hpp"
#include "support/project_file.hpp"

namespace tlw::db {
namespace {

std::vector<std::int64_t> sorted(std::vector<std::int64_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(FormatPages, ExcludedPagesOfOneProfile) {
    testing::ProjectFile project;
    Connection& c = project.conn();
    seed_default_profiles(c, 1);  // profiles 1-3, pages 1-3
    c.exec(
        "INSERT INTO books (id, title, sort_order) VALUES (2, 'Other', 1);"
        "INSERT INTO format_pages (id, title, book_id) VALUES (9, 'Elsewhere', 2)");
    add_page_exclusion(c, 1, 2);
    add_page_exclusion(c, 3, 2);
    add_page_exclusion(c, 9, 2);
    add_page_exclusion(c, 2, 1);

    EXPECT_EQ(sorted(list_excluded_page_ids_for_profile(c, 2)), (std::vector<std::int64_t>{1, 3, 9}));
    EXPECT_EQ(list_excluded_page_ids_for_profile(c, 1), (std::vector<std::int64_t>{2}));
    EXPECT_TRUE(list_excluded_page_ids_for_profile(c, 3).empty());
    EXPECT_TRUE(list_excluded_page_ids_for_profile(c, 404).empty());

    remove_page_exclusion(c, 3, 2);
    delete_format_page(c, 9);
    EXPECT_EQ(list_excluded_page_ids_for_profile(c, 2), (std::vector<std::int64_t>{1}));
}

}  // namespace
}  // namespace tlw::db
