#pragma once
// A fresh project file with the full schema in a temporary folder of its own, removed afterwards.
#include <string>

#include "db/connection.hpp"

namespace tlw::testing {

class ProjectFile {
public:
    ProjectFile();
    ~ProjectFile();
    ProjectFile(const ProjectFile&) = delete;
    ProjectFile& operator=(const ProjectFile&) = delete;

    db::Connection& conn() { return conn_; }
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
    db::Connection conn_;
};

}  // namespace tlw::testing
