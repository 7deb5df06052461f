/*
 * Creates the temporary folder, forms the file's path in it and opens the project there, in the
 * order the members are declared, since each step needs the one before.
 */
#include "support/project_file.hpp"

#include "db/project_files.hpp"

namespace tlw::testing {

ProjectFile::ProjectFile(const std::string& name)
    : dir_("tlw-project"), path_(dir_.file(name)), conn_(db::open_project_file(path_)) {}

}  // namespace tlw::testing
