#pragma once
// Throwaway keys, signatures and a loopback HTTPS server for the updater tests. Keys are made fresh
// in a temporary folder by the minisign tool; nothing secret is kept.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.hpp"

namespace updater_fixtures {

inline std::string sh(const std::string& command) {
    FILE* p = popen(("{ " + command + "; } 2>/dev/null").c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) {
        out.append(buf, n);
    }
    pclose(p);
    return out;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

using tlw::testing::TempDir;

/// A key pair made with the minisign tool: `pub` is base64 of the public-key file, as configured.
struct KeyPair {
    std::filesystem::path dir;
    std::string pub;
    KeyPair(const std::filesystem::path& d, const std::string& name) : dir(d / name) {
        std::filesystem::create_directories(dir);
        sh("cd '" + dir.string() + "' && minisign -G -W -p k.pub -s k.key");
        pub = sh("base64 -w0 '" + (dir / "k.pub").string() + "'");
    }
    /// Signs a file; `legacy` makes the "Ed" form instead of the prehashed "ED" form.
    std::string sign(const std::filesystem::path& file, bool legacy = false) const {
        auto sig = file.string() + ".minisig";
        sh("minisign -S -W " + std::string(legacy ? "-l " : "") + "-s '" + (dir / "k.key").string() + "' -m '" +
           file.string() + "' -x '" + sig + "' -t 'tallowby test release'");
        return read_file(sig);
    }
};

}  // namespace updater_fixtures
