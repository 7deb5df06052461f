#pragma once
// A fresh project file in its own temporary folder for the manuscript storage tests.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/project_files.hpp"

namespace tlw::testing {

class TempProject {
public:
    TempProject() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tlw-manuscript-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        conn_ = db::open_project_file((dir_ / "novel.tlw").string());
    }
    ~TempProject() {
        conn_.close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempProject(const TempProject&) = delete;
    TempProject& operator=(const TempProject&) = delete;

    db::Connection& conn() { return conn_; }

private:
    std::filesystem::path dir_;
    db::Connection conn_;
};

/// The folder of the chapter documents that scripts/gen-fixtures.sh builds with yjs.
inline std::filesystem::path ydoc_fixtures() {
    const char* source = std::getenv("TLW_SOURCE_DIR");
    std::filesystem::path root = source ? source : TLW_DEFAULT_SOURCE_DIR;
    return root / "tests" / "fixtures" / "ydoc" / "out";
}

}  // namespace tlw::testing
