// The "tlw-image" handler: the table of answers by URL, conditional requests, the failures of the
// lookup and their log lines, and the content types it lets through.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/panic.hpp"
#include "db/active_book.hpp"
#include "db/images.hpp"
#include "db/schema.hpp"
#include "images/codec.hpp"
#include "images/images.hpp"
#include "lib/schemes/image.hpp"
#include "log/log.hpp"
#include "support/temp_dir.hpp"

namespace tlw {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Drives the handler directly on the test's own thread, against a real database file. Members are
// destroyed in reverse order, so `states`, which only points at `app`, goes first, and the
// connection inside `app` is gone before `dir`.
class Scheme : public ::testing::Test {
protected:
    void SetUp() override {
        db::Connection conn = db::open_database(dir.file("p.tlw"), db::OpenMode::Create);
        db::init_schema(conn);
        db::ensure_books(conn, "Test");
        *app.db.lock() = std::move(conn);
        states.app = &app;
    }

    // The lock is held only until the return, so a `get` can follow at once. The outer dereference
    // reaches the slot that may hold a connection, the inner one the connection itself.
    std::int64_t upload(const std::vector<std::uint8_t>& bytes, const std::string& mime) {
        auto guard = app.db.lock();
        return images::upload_image(**guard, bytes, mime);
    }

    // The handler takes `app.db` itself once the URL yields an id, so no caller may still hold
    // that lock here.
    SchemeResponse get(const std::string& url, Headers headers = {}) {
        SchemeRequest r;
        r.method = "GET";
        r.uri = url;
        r.headers = std::move(headers);
        return serve_image(states, r);
    }

    testing::TempDir dir;
    testing::TmpdirOverride tmpdir{dir.path()};  // panic reports of the poisoning test go here
    AppState app;
    States states;
};

// A three by three RGB picture whose samples all differ, as PNG.
std::vector<std::uint8_t> small_png() {
    images::Picture p;
    p.width = 3;
    p.height = 3;
    p.channels = 3;
    p.bytes_per_sample = 1;
    p.pixels.resize(p.row_size() * p.height);
    // Nine bytes a row times three rows gives 27 samples; the last is 26 * 9 = 234, so nothing
    // wraps at 256 and no value repeats.
    for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<std::uint8_t>(i * 9);
    return *images::encode_png(p);
}

std::string body(const SchemeResponse& r) { return std::string(r.body.begin(), r.body.end()); }

// Headers are compared as a whole list, so a refusal that also carried an ETag or Cache-Control
// would fail here.
void expect_not_found(const SchemeResponse& r) {
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.content_type, "text/plain");
    EXPECT_EQ(r.headers, (Headers{{"Access-Control-Allow-Origin", "*"}}));
    EXPECT_EQ(body(r), "Not found");
}

TEST_F(Scheme, IdFromTheLastPathSegment) {
    const std::vector<std::uint8_t> png = small_png();
    std::int64_t id = upload(png, "image/png");
    // Fatal, because the URLs below have the id 1 written into them.
    ASSERT_EQ(id, 1);
    // The id is what follows the last slash once the query is cut off. Scheme, host and earlier
    // segments do not matter, and one plus sign or leading zeros are accepted.
    for (const char* url :
         {"tlw-image://localhost/v1/1", "tlw-image://localhost/1", "tlw-image://localhost/any/thing/1",
          "tlw-image://localhost/v1/+1", "tlw-image://localhost/v1/001", "tlw-image://localhost/v1/1?size=small",
          "http://tlw-image.localhost/v1/1", "/v1/1"}) {
        SCOPED_TRACE(url);
        SchemeResponse r = get(url);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.content_type, "image/png");
        EXPECT_TRUE(r.body == png);
    }
    // A trailing slash leaves an empty segment, 9223372036854775808 is one more than a signed
    // 64-bit id can hold, and `%31` is not decoded to "1".
    for (const char* url : {"tlw-image://localhost/v1/1/", "tlw-image://localhost/v1/", "tlw-image://localhost/v1/1a",
                            "tlw-image://localhost/v1/-", "tlw-image://localhost/v1/+-1", "tlw-image://localhost/v1/ 1",
                            "tlw-image://localhost/v1/9223372036854775808", "tlw-image://localhost",
                            "tlw-image://localhost?1", "tlw-image://localhost/v1/%31"}) {
        SCOPED_TRACE(url);
        expect_not_found(get(url));
    }
    // The same digits without the minus sign were refused above. The parser is called directly
    // because a 404 from `get` could not tell a refused id from one that has no image.
    EXPECT_EQ(image_id_from_url("tlw-image://localhost/v1/-9223372036854775808"), INT64_MIN);
}

TEST_F(Scheme, FoundAnswerAndRevalidation) {
    const std::vector<std::uint8_t> png = small_png();
    upload(png, "image/png");
    const std::string etag = "\"" + images::sha256_hex(png) + "\"";
    SchemeResponse ok = get("tlw-image://localhost/v1/1");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.content_type, "image/png");
    EXPECT_EQ(ok.headers,
              (Headers{{"Cache-Control", "no-cache"}, {"Access-Control-Allow-Origin", "*"}, {"ETag", etag}}));
    // 64 hex digits of the SHA-256 and the two quotes.
    EXPECT_EQ(etag.size(), 66u);

    // The header is compared as one exact string: a weak tag, a list, a star, the hash without its
    // quotes or a trailing space all get the full answer again. Only the first row matches.
    struct Row {
        std::string if_none_match;
        int status;
    } rows[] = {
        {etag, 304}, {"W/" + etag, 200},        {etag + ", \"other\"", 200},
        {"*", 200},  {etag.substr(1, 64), 200}, {etag + " ", 200},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.if_none_match);
        SchemeResponse r = get("tlw-image://localhost/v1/1", {{"If-None-Match", row.if_none_match}});
        EXPECT_EQ(r.status, row.status);
        if (row.status == 304) {
            EXPECT_TRUE(r.body.empty());
            // The same three headers as in the full answer, but with the ETag first; the
            // comparison is sensitive to order.
            EXPECT_EQ(r.headers,
                      (Headers{{"ETag", etag}, {"Cache-Control", "no-cache"}, {"Access-Control-Allow-Origin", "*"}}));
        }
    }
    // Header names are matched without regard to case.
    EXPECT_EQ(get("tlw-image://localhost/v1/1", {{"if-none-match", etag}}).status, 304);
}

TEST_F(Scheme, MissingAndDeletedImages) {
    upload({1, 2, 3}, "image/png");
    // A negative number is a valid id, so this one gets past the URL check and fails in the
    // lookup, just as the unused id 2 does.
    expect_not_found(get("tlw-image://localhost/v1/-3"));
    expect_not_found(get("tlw-image://localhost/v1/2"));
    {
        // The inner block releases the lock before the handler needs it.
        auto guard = app.db.lock();
        db::delete_image_blob(**guard, 1);
    }
    expect_not_found(get("tlw-image://localhost/v1/1"));
}

TEST_F(Scheme, LookupFailures) {
    upload({1, 2, 3}, "image/png");
    {
        auto guard = app.db.lock();
        (*guard)->exec("UPDATE image_blobs SET hash = x'07'");  // a BLOB where text belongs
    }
    std::string storage_error;
    try {
        // The expected text comes from the same lookup made directly, so no storage wording is
        // fixed here. The DbError unwinds while the lock is held and does not poison it: the
        // request below still reports the storage error.
        db::get_image_hash(**app.db.lock(), 1);
    } catch (const db::DbError& e) {
        storage_error = e.what();
    }
    // Without this, a lookup that did not throw would leave an empty text to compare with.
    ASSERT_FALSE(storage_error.empty());
    SchemeResponse r = get("tlw-image://localhost/v1/1");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.content_type, "text/plain");
    EXPECT_EQ(r.headers, (Headers{{"Access-Control-Allow-Origin", "*"}}));
    EXPECT_EQ(body(r), storage_error);

    // Empties the slot but leaves the lock usable, so the failure is now the absent connection and
    // no longer the bad hash.
    app.db.lock()->reset();
    r = get("tlw-image://localhost/v1/1");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(body(r), "no project open");
    // An invalid id is still answered without the database.
    expect_not_found(get("tlw-image://localhost/v1/x"));

    // Kept for last, since the lock stays poisoned afterwards. The guard is released while the
    // panic unwinds, which is what poisons it; the catch then clears only the thread's own mark.
    try {
        auto guard = app.db.lock();
        panic("failure while holding the project lock");
    } catch (const Panic&) {
        clear_thread_panicking();
    }
    r = get("tlw-image://localhost/v1/1");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(body(r), "db mutex poisoned");
}

TEST_F(Scheme, LookupFailuresGoToTheLog) {
    log::Settings settings;
    settings.file = dir.path() / "log.txt";
    settings.to_stdout = false;
    log::install(settings);
    app.db.lock()->reset();
    EXPECT_EQ(get("tlw-image://localhost/v1/7").status, 500);
    // The log is uninstalled before its file is read back.
    log::uninstall();
    std::ifstream in(dir.path() / "log.txt");
    std::string line;
    std::getline(in, line);
    // Only the end of the line is compared, whatever the logger puts before the level. The id is
    // named although there was no database to look it up in.
    EXPECT_TRUE(line.ends_with("[ERROR][tlw::lib] [tlw-image] lookup error for id 7: no project open")) << line;
}

TEST_F(Scheme, OnlyImageTypesAreServedAsThemselves) {
    // An accepted type is passed on exactly as stored, with its case and parameters. A bare
    // "image/", an empty type or one with a line break, which could start a header of its own,
    // becomes a plain download type. SVG can carry scripts, so it gets a policy, recognised
    // despite capitals or a space before the semicolon.
    struct Row {
        std::string mime;
        std::string content_type;
        Headers extra;
    } rows[] = {
        {"image/jpeg", "image/jpeg", {}},
        {"IMAGE/PNG", "IMAGE/PNG", {}},
        {"image/webp; q=1", "image/webp; q=1", {}},
        {"application/octet-stream", "application/octet-stream", {{"X-Content-Type-Options", "nosniff"}}},
        {"text/html", "application/octet-stream", {{"X-Content-Type-Options", "nosniff"}}},
        {"image/", "application/octet-stream", {{"X-Content-Type-Options", "nosniff"}}},
        {"", "application/octet-stream", {{"X-Content-Type-Options", "nosniff"}}},
        {"image/png\r\nSet-Cookie: a=b", "application/octet-stream", {{"X-Content-Type-Options", "nosniff"}}},
        {"image/svg+xml",
         "image/svg+xml",
         {{"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox"}}},
        {"Image/SVG+XML ;charset=utf-8",
         "Image/SVG+XML ;charset=utf-8",
         {{"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox"}}},
    };
    // Makes the two bytes of each row differ, {0, 0x42}, then {1, 0x42}, so no two rows store the
    // same content.
    std::uint8_t n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mime);
        std::int64_t id = upload({n++, 0x42}, row.mime);
        SchemeResponse r = get("tlw-image://localhost/v1/" + std::to_string(id));
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.content_type, row.content_type);
        // The first three headers are the ones every found image gets; what depends on the type
        // follows them.
        Headers extra(r.headers.begin() + 3, r.headers.end());
        EXPECT_EQ(extra, row.extra);
    }
}

}  // namespace
}  // namespace tlw
