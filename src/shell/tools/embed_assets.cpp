// embed_assets — build tool: turns a front-end build directory into the executable's asset table.
// Every file below the directory (hidden files too) becomes one entry keyed "/" + its relative path,
// stored as one Brotli stream. Writes OUT/assets.S (the streams, by .incbin) and OUT/assets_table.cpp
// (the entries sorted by key, for binary search). A file's stream is compressed again only when the
// file changed. HTML entries also carry the hashes of their inline
// scripts, from which the shell builds the pages' content security policy.
//
// Usage: embed_assets SOURCE_DIR OUT_DIR
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "text_utils/ascii.hpp"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_if_changed(const fs::path& p, const std::string& content) {
    if (fs::exists(p) && read_file(p) == content) {
        return;
    }
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) {
        throw std::runtime_error("cannot write " + p.string());
    }
}

std::string compress(const std::string& data) {
    // Text is worth the slowest setting; large media barely shrinks, so it gets a quick one.
    int quality = data.size() < (1u << 21) ? BROTLI_MAX_QUALITY : 5;
    std::size_t cap = BrotliEncoderMaxCompressedSize(data.size());
    if (cap == 0) {
        cap = data.size() + 1024;
    }
    std::string out(cap, '\0');
    std::size_t n = cap;
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const uint8_t*>(data.data()), &n,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(n);
    return out;
}

std::string base64(const unsigned char* d, std::size_t n) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < n; i += 3) {
        unsigned v = d[i] << 16 | (i + 1 < n ? d[i + 1] << 8 : 0) | (i + 2 < n ? d[i + 2] : 0);
        out += a[(v >> 18) & 63];
        out += a[(v >> 12) & 63];
        out += i + 1 < n ? a[(v >> 6) & 63] : '=';
        out += i + 2 < n ? a[v & 63] : '=';
    }
    return out;
}

// "'sha256-…'" for every inline script (a <script> element without a src attribute).
std::string inline_script_hashes(const std::string& html) {
    std::string low = tlw::text_utils::ascii_lower(html);
    std::string out;
    std::size_t pos = 0;
    while ((pos = low.find("<script", pos)) != std::string::npos) {
        std::size_t tag_end = low.find('>', pos);
        if (tag_end == std::string::npos) {
            break;
        }
        std::string tag = low.substr(pos, tag_end - pos);
        std::size_t close = low.find("</script", tag_end);
        if (close == std::string::npos) {
            break;
        }
        bool external = tag.find(" src=") != std::string::npos || tag.find("\tsrc=") != std::string::npos ||
                        tag.find("\nsrc=") != std::string::npos;
        if (!external) {
            std::string body = html.substr(tag_end + 1, close - tag_end - 1);
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int len = 0;
            EVP_Digest(body.data(), body.size(), digest, &len, EVP_sha256(), nullptr);
            if (!out.empty()) {
                out += ' ';
            }
            out += "'sha256-" + base64(digest, len) + "'";
        }
        pos = close;
    }
    return out;
}

std::string cpp_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: embed_assets SOURCE_DIR OUT_DIR\n";
        return 2;
    }
    try {
        fs::path src = fs::absolute(argv[1]);
        fs::path out = fs::absolute(argv[2]);
        fs::create_directories(out / "streams");
        std::vector<std::pair<std::string, fs::path>> files;
        for (const auto& e : fs::recursive_directory_iterator(src)) {
            if (e.is_regular_file()) {
                files.emplace_back("/" + fs::relative(e.path(), src).generic_string(), e.path());
            }
        }
        std::sort(files.begin(), files.end());
        std::string asm_text = ".section .rodata\n";
        std::string table =
            "// Generated by embed_assets from the front end's build output; do not edit.\n"
            "#include \"shell/asset_table.hpp\"\n\n";
        std::string rows;
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::string data = read_file(files[i].second);
            // Streams are named after their key and kept while their file is unchanged, so a
            // rebuild compresses only what changed.
            std::uint64_t h = 1469598103934665603ull;
            for (unsigned char c : files[i].first) {
                h = (h ^ c) * 1099511628211ull;
            }
            char name[32];
            std::snprintf(name, sizeof name, "%016llx.br", static_cast<unsigned long long>(h));
            fs::path stream = out / "streams" / name;
            // The stream carries its file's modification time: any other time means another file.
            std::error_code ec;
            auto source_time = fs::last_write_time(files[i].second, ec);
            if (!fs::exists(stream) || fs::last_write_time(stream, ec) != source_time) {
                write_if_changed(stream, compress(data));
                fs::last_write_time(stream, source_time, ec);
            }
            std::string sym = "tlw_asset_" + std::to_string(i);
            asm_text += ".global " + sym + "\n.global " + sym + "_end\n.balign 16\n" + sym + ":\n.incbin \"" +
                        stream.string() + "\"\n" + sym + "_end:\n";
            table += "extern \"C\" const unsigned char " + sym + "[], " + sym + "_end[];\n";
            std::string hashes;
            if (files[i].first.size() > 5 && files[i].first.ends_with(".html")) {
                hashes = inline_script_hashes(data);
            }
            rows +=
                "    {" + cpp_string(files[i].first) + ", " + sym + ", " + sym + "_end, " + cpp_string(hashes) + "},\n";
        }
        asm_text += ".section .note.GNU-stack,\"\",@progbits\n";
        table += "\nnamespace tlw::shell {\n\nconst EmbeddedAsset kEmbeddedAssets[] = {\n" + rows +
                 "};\nconst std::size_t kEmbeddedAssetCount = " + std::to_string(files.size()) +
                 ";\n\n}  // namespace tlw::shell\n";
        if (files.empty()) {
            throw std::runtime_error("no files below " + src.string());
        }
        write_if_changed(out / "assets.S", asm_text);
        write_if_changed(out / "assets_table.cpp", table);
        // Newer than every input now, so the build runs this again only when the front end changes.
        std::error_code ec;
        fs::last_write_time(out / "assets.S", fs::file_time_type::clock::now(), ec);
        fs::last_write_time(out / "assets_table.cpp", fs::file_time_type::clock::now(), ec);
    } catch (const std::exception& e) {
        std::cerr << "embed_assets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
