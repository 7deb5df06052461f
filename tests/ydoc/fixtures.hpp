#pragma once
// Locates the chapter documents that scripts/gen-fixtures.sh builds with the real yjs and Tiptap.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tlw::testing {

inline std::filesystem::path ydoc_fixture_dir() {
    const char* source = std::getenv("TLW_SOURCE_DIR");
    std::filesystem::path dir = source ? std::filesystem::path(source) : std::filesystem::path(TLW_DEFAULT_SOURCE_DIR);
    return dir / "tests" / "fixtures" / "ydoc" / "out";
}

inline std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + path.string() + " (run scripts/gen-fixtures.sh)");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string read_text(const std::filesystem::path& path) {
    auto bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

/// The update bytes of a named fixture document.
inline std::vector<uint8_t> fixture_bytes(const std::string& name) {
    return read_bytes(ydoc_fixture_dir() / (name + ".bin"));
}

/// What yjs read back from a named fixture document.
inline nlohmann::json fixture_expected(const std::string& name) {
    return nlohmann::json::parse(read_text(ydoc_fixture_dir() / (name + ".json")));
}

}  // namespace tlw::testing
