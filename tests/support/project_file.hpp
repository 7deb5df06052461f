#pragma once
// A project file in a temporary folder of its own, opened as the application opens one: schema up
// to date, one book, write-ahead logging. The folder goes with the object.
#include <filesystem>
#include <string>

#include "db/connection.hpp"
#include "support/temp_dir.hpp"

namespace tlw::testing {

class ProjectFile {
public:
    /// Makes "<temporary folder>/<name>"; the book is titled after the name ("novel").
    explicit ProjectFile(const std::string& name = "novel.tlw");
    ProjectFile(const ProjectFile&) = delete;
    ProjectFile& operator=(const ProjectFile&) = delete;

    db::Connection& conn() { return conn_; }
    const std::string& path() const { return path_; }
    const std::filesystem::path& dir() const { return dir_.path(); }

private:
    TempDir dir_;  // declared first: the connection closes before the folder goes
    std::string path_;
    db::Connection conn_;
};

}  // namespace tlw::testing
