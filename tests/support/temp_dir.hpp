#pragma once
// A fresh folder under the temporary directory for one test, removed with the object.
#include <filesystem>
#include <optional>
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

/// Points TMPDIR at a folder for the object's life (the panic reports and temporary files of the
/// code under test go there), then puts back what was there before.
class TmpdirOverride {
public:
    explicit TmpdirOverride(const std::filesystem::path& dir);
    ~TmpdirOverride();
    TmpdirOverride(const TmpdirOverride&) = delete;
    TmpdirOverride& operator=(const TmpdirOverride&) = delete;

private:
    std::optional<std::string> old_;
};

}  // namespace tlw::testing
