/*
 * Compresses a small set of files with Brotli in memory and asks the resolver for them by URI,
 * checking status, content type, body and policy. Fixture turns its map of files into streams,
 * points the table entries at those bytes and hands out an AssetTable; bodies are compared with
 * the uncompressed map, so lookup and expansion are tested together. The entries refer to the
 * fixture's own strings, so it has to outlive the use of its table. Percent decoding and stream
 * expansion are also tested alone, without a table.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "shell/assets.hpp"

namespace tlw::shell {
namespace {

// Makes the streams that the table and brotli_expand are fed. The check is an EXPECT because
// gtest's ASSERT macros return without a value, which does not compile in a function returning a
// string.
std::string compress(const std::string& data) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
    // Goes in as the room available and comes back as the bytes written; without the cut to n
    // below, unused zeros would trail the stream.
    std::size_t n = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                      reinterpret_cast<const uint8_t*>(data.data()), &n,
                                      reinterpret_cast<uint8_t*>(out.data())));
    out.resize(n);
    return out;
}

const std::string kIndex = "<!doctype html><html><head><script>start()</script></head><body>entry</body></html>";
// The length 16 is given because the literal holds zero bytes: read as a C string it would end
// after 5 characters. With the 40 bytes added the file is 56 long.
const std::string kWav = std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(40, '\x01');

// A small build output: the entry document, a module, a sound, a font, and the kinds of file the
// resolver treats specially (an empty placeholder, a page by ".html", a folder's index, a damaged
// stream).
struct Fixture {
    std::map<std::string, std::string> files = {
        {"/index.html", kIndex},
        {"/robots.txt", "User-agent: *\nAllow: /\n"},
        {"/_app/version.json", "{\"version\":\"1\"}"},
        {"/_app/immutable/chunks/D3lt7MS0.js", "export const x = 1;"},
        {"/_app/immutable/assets/icons.mSm7cUeB.woff2", std::string("wOF2\0\1\0\0", 8) + "font"},
        {"/sounds/key-sounds/typewriter/stroke1.wav", kWav},
        {"/sounds/key-sounds/bops/.gitkeep", ""},
        {"/simple-icon.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels"},
        {"/about.html", "<html><body>about</body></html>"},
        {"/docs/index.html", "<html><body>docs</body></html>"},
        {"/pic.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>"},
        {"/damaged.js", "never served"},
    };
    std::vector<std::string> streams;
    std::vector<EmbeddedAsset> entries;
    bool with_index = true;

    // Works in two passes, since a growing vector moves its strings, and the bytes of a short
    // string move with it. Pointers taken during the first pass could dangle, so they are taken
    // once streams is complete; it must not change after that.
    explicit Fixture(bool index = true) : with_index(index) {
        for (const auto& [key, data] : files) {
            if (!index && key == "/index.html") {
                continue;
            }
            std::string s = compress(data);
            if (key == "/damaged.js") {
                // Half a stream keeps the key in the table but makes its expansion fail, which the
                // row for /damaged.js relies on.
                s.resize(s.size() / 2);
            }
            streams.push_back(s);
        }
        std::size_t i = 0;
        for (const auto& [key, data] : files) {
            // This skip has to match the one in the first pass, or i would pair a key with another
            // file's stream.
            if (!index && key == "/index.html") {
                continue;
            }
            const auto* b = reinterpret_cast<const unsigned char*>(streams[i].data());
            entries.push_back({key.c_str(), b, b + streams[i].size(), key == "/index.html" ? "'sha256-abc'" : ""});
            ++i;
        }
    }
    AssetTable table() const { return AssetTable(entries); }
};

TEST(AssetResolution, RequestsMapToFilesOrTheEntryDocument) {
    Fixture f;
    struct Row {
        std::string uri;
        std::string file;  // key of the served file
        std::string type;
    };
    // Query and fragment play no part in the lookup, and escapes are decoded before it:
    // %73troke%31.wav finds stroke1.wav. A path that is no key can still name a page, as about
    // gives /about.html and docs gives /docs/index.html; chapters has neither and gets the entry
    // document, still with status 200.
    const Row rows[] = {
        {"tlw-app://localhost", "/index.html", "text/html"},
        {"tlw-app://localhost/", "/index.html", "text/html"},
        {"tlw-app://localhost/index.html", "/index.html", "text/html"},
        {"tlw-app://localhost/index.html/", "/index.html", "text/html"},
        {"tlw-app://localhost/chapters", "/index.html", "text/html"},
        {"tlw-app://localhost/heatmap?entities=1,2", "/index.html", "text/html"},
        {"tlw-app://localhost/project/My%20Book.tlw/format", "/index.html", "text/html"},
        {"tlw-app://localhost/analyse#x", "/index.html", "text/html"},
        {"tlw-app://localhost/_app/immutable/chunks/D3lt7MS0.js", "/_app/immutable/chunks/D3lt7MS0.js",
         "text/javascript"},
        // No normalisation: a doubled "/" names no file.
        {"tlw-app://localhost/_app/immutable/chunks//D3lt7MS0.js", "/index.html", "text/html"},
        // A script that is not there is the entry document, typed by its content.
        {"tlw-app://localhost/_app/immutable/chunks/gone.js", "/index.html", "text/html"},
        {"tlw-app://localhost/_app/immutable/assets/icons.mSm7cUeB.woff2?0123456789abcdef0123456789abcdef",
         "/_app/immutable/assets/icons.mSm7cUeB.woff2", "application/font-woff"},
        {"tlw-app://localhost/sounds/key-sounds/typewriter/stroke1.wav", "/sounds/key-sounds/typewriter/stroke1.wav",
         "audio/x-wav"},
        {"tlw-app://localhost/sounds/key-sounds/typewriter/%73troke%31.wav",
         "/sounds/key-sounds/typewriter/stroke1.wav", "audio/x-wav"},
        {"tlw-app://localhost/sounds/key-sounds/bops/.gitkeep", "/sounds/key-sounds/bops/.gitkeep", "text/html"},
        {"tlw-app://localhost/robots.txt", "/robots.txt", "text/plain"},
        {"tlw-app://localhost/_app/version.json", "/_app/version.json", "application/json"},
        {"tlw-app://localhost/simple-icon.png", "/simple-icon.png", "image/png"},
        {"tlw-app://localhost/sounds/", "/index.html", "text/html"},
        {"tlw-app://localhost/about", "/about.html", "text/html"},
        {"tlw-app://localhost/docs", "/docs/index.html", "text/html"},
        {"tlw-app://localhost/pic.svg", "/pic.svg", "image/svg+xml"},
        // A damaged stream counts as missing.
        {"tlw-app://localhost/damaged.js", "/index.html", "text/html"},
        // Another origin has no path here.
        {"http://localhost/robots.txt", "/index.html", "text/html"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.uri);
        AssetAnswer a = resolve_asset(f.table(), row.uri);
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.content_type, row.type);
        const std::string& want = f.files.at(row.file);
        EXPECT_EQ(std::string(a.body.begin(), a.body.end()), want);
    }
}

TEST(AssetResolution, DocumentsCarryAPolicyThatAdmitsOnlyTheirOwnScripts) {
    Fixture f;
    AssetAnswer doc = resolve_asset(f.table(), "tlw-app://localhost/");
    // The closing semicolon is part of the search, so the hash must be the last source in
    // script-src.
    EXPECT_NE(doc.content_security_policy.find("script-src 'self' 'sha256-abc';"), std::string::npos)
        << doc.content_security_policy;
    EXPECT_EQ(doc.content_security_policy.find("unsafe-eval"), std::string::npos);
    EXPECT_EQ(doc.content_security_policy.find("script-src 'self' 'unsafe-inline'"), std::string::npos);
    EXPECT_TRUE(resolve_asset(f.table(), "tlw-app://localhost/robots.txt").content_security_policy.empty());
}

TEST(AssetResolution, WithoutAnEntryDocumentAMissingFileIsAnError) {
    Fixture f(false);
    AssetAnswer a = resolve_asset(f.table(), "tlw-app://localhost/nothing/here");
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(a.content_type, "text/plain");
    EXPECT_EQ(std::string(a.body.begin(), a.body.end()), "asset not found: nothing/here");
}

TEST(AssetResolution, PercentDecodingReplacesWhatIsNotText) {
    // A lone %ff is not UTF-8 and becomes U+FFFD, the bytes EF BF BD. The cut sequence %e2%82
    // gives one such character, not one per byte, while %e2%82%ac is whole and stays. An escape
    // without two hex digits is copied as it stands.
    const std::pair<std::string, std::string> rows[] = {
        {"a%20b", "a b"},
        {"%41%42", "AB"},
        {"%ff", "\xEF\xBF\xBD"},
        {"%e2%82%ac", "\xE2\x82\xAC"},
        {"%e2%82", "\xEF\xBF\xBD"},
        {"%zz", "%zz"},
        {"x%", "x%"},
        {"%4", "%4"},
    };
    for (const auto& [in, out] : rows) {
        SCOPED_TRACE(in);
        EXPECT_EQ(percent_decode_lossy(in), out);
    }
}

TEST(BrotliExpand, GivesBackEveryInputAndRefusesTruncatedStreams) {
    // The fixed seed gives the same data on each run, so a failure at some size can be repeated.
    std::mt19937 rng(7);
    for (std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 100000u}) {
        SCOPED_TRACE(size);
        std::string data(size, '\0');
        for (auto& c : data) {
            c = static_cast<char>(rng() % 7);  // compressible, so pieces of output outrun input
        }
        std::string s = compress(data);
        auto out = brotli_expand(reinterpret_cast<const unsigned char*>(s.data()), s.size());
        // Tests that there is a result, not that it has content: size 0 must give one that is
        // present but empty.
        ASSERT_TRUE(out);
        EXPECT_EQ(std::string(out->begin(), out->end()), data);
        if (s.size() > 2) {
            // One byte missing at the end must give no result, rather than the part already
            // expanded.
            EXPECT_FALSE(brotli_expand(reinterpret_cast<const unsigned char*>(s.data()), s.size() - 1));
        }
    }
}

}  // namespace
}  // namespace tlw::shell
