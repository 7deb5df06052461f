#pragma once
// A fresh folder under the temporary directory for one test, removed with the object.
#include <filesystem>
#include <string>

namespace tlw::testing {

class TempDir {
public:
    /// Makes "$TMPDIR/<prefix>-XXXXXX" (or under /tmp).
    explicit TempDir(const std::string& prefix = "tlw-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace tlw::testing
