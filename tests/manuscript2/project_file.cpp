/*
 * Builds a database file with the schema in a uniquely named folder under the system's temporary
 * path, and removes that folder on destruction.
 */
#include "project_file.hpp"

#include <stdlib.h>

#include <filesystem>

#include "db/schema.hpp"

namespace tlw::testing {

ProjectFile::ProjectFile() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tlw-m2-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    path_ = dir_ + "/p.tlw";
    conn_ = db::open_database(path_, db::OpenMode::Create);
    conn_.exec("PRAGMA synchronous = OFF");  // test files need no durability
    db::init_schema(conn_);
}

ProjectFile::~ProjectFile() {
    conn_.close();
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

}  // namespace tlw::testing
