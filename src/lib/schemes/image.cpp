// serve_image: one "tlw-image" request to one answer. The id comes from the URL alone, so a bad
// id is answered without touching the database; the project lock is held only for the hash and
// bytes reads, and whatever goes wrong inside them becomes a 500 answer (and a line in the log)
// instead of reaching the shell.
#include "lib/schemes/image.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/errors.hpp"
#include "base/locked.hpp"
#include "base/panic.hpp"
#include "db/images.hpp"
#include "lib/commands/project_frame.hpp"
#include "log/log.hpp"
#include "text_utils/ascii.hpp"
#include "text_utils/numbers.hpp"

namespace tlw {
namespace {

constexpr const char* kTarget = "tlw::lib";
constexpr const char* kAnyOrigin = "*";

using Headers = std::vector<std::pair<std::string, std::string>>;

SchemeResponse text_answer(int status, const std::string& body) {
    SchemeResponse r = SchemeResponse::text(status, body);
    r.content_type = "text/plain";
    r.headers = {{"Access-Control-Allow-Origin", kAnyOrigin}};
    return r;
}

// The URL's path: after the authority, before any query or fragment; "/" when empty.
std::string_view url_path(std::string_view url) {
    std::size_t start = 0;
    if (auto scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
        start = url.find_first_of("/?#", scheme_end + 3);
        if (start == std::string_view::npos || url[start] != '/') {
            return "/";
        }
    }
    std::string_view path = url.substr(start);
    path = path.substr(0, path.find_first_of("?#"));
    return path.empty() ? std::string_view("/") : path;
}

// A header value that may be compared: visible ASCII and tabs only.
bool visible_ascii(std::string_view value, bool allow_tab) {
    for (unsigned char c : value) {
        if (!((c >= 0x20 && c <= 0x7E) || (allow_tab && c == '\t'))) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> if_none_match(const SchemeRequest& request) {
    for (const auto& [name, value] : request.headers) {
        if (text_utils::ascii_lower(name) == "if-none-match") {
            if (visible_ascii(value, true)) {
                return value;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The media type without parameters, lower-cased.
std::string essence(std::string_view mime) {
    std::string_view e = mime.substr(0, mime.find(';'));
    while (!e.empty() && (e.back() == ' ' || e.back() == '\t')) {
        e.remove_suffix(1);
    }
    return text_utils::ascii_lower(e);
}

struct Lookup {
    std::optional<std::string> hash;
    std::optional<db::ImageBlobData> blob;
};

// The project's lock, with this scheme's own answer texts for a lock that cannot be had.
ProjectLock lock_for_lookup(const States& s) {
    try {
        return lock_project(s);
    } catch (const Error& e) {
        const std::string_view text = e.what();
        if (text == kPoisonedLock) {
            throw Error("db mutex poisoned");
        }
        if (text == kNoProjectOpen) {
            throw Error("no project open");
        }
        throw;
    }
}

Lookup read_image(const States& s, std::int64_t id) {
    auto project = lock_for_lookup(s);
    Lookup out;
    out.hash = db::get_image_hash(*project, id);
    out.blob = db::get_image_blob(*project, id);
    return out;
}

}  // namespace

std::optional<std::int64_t> image_id_from_url(std::string_view url) {
    std::string_view path = url_path(url);
    return text_utils::parse_int64(path.substr(path.rfind('/') + 1));
}

SchemeResponse image_error_response() { return text_answer(404, "Not found"); }

SchemeResponse serve_image(const States& s, const SchemeRequest& request) {
    auto id = image_id_from_url(request.uri.empty() ? request.path : request.uri);
    if (!id) {
        return image_error_response();
    }
    auto condition = if_none_match(request);

    Lookup found;
    try {
        found = read_image(s, *id);
    } catch (const Error& e) {
        log::error(kTarget, "[tlw-image] lookup error for id " + std::to_string(*id) + ": " + e.what());
        return text_answer(500, e.what());
    } catch (...) {
        handle_caught_panic();
        log::error(kTarget, "[tlw-image] PANIC for id " + std::to_string(*id));
        return text_answer(500, "Internal error: image lookup panicked");
    }

    if (!found.hash || !found.blob) {
        log::info(kTarget, "[tlw-image] id=" + std::to_string(*id) + " NOT FOUND (no row)");
        return image_error_response();
    }

    const std::string etag = "\"" + *found.hash + "\"";
    if (condition && *condition == etag) {
        SchemeResponse r;
        r.status = 304;
        r.content_type.clear();
        r.headers = {{"ETag", etag}, {"Cache-Control", "no-cache"}, {"Access-Control-Allow-Origin", kAnyOrigin}};
        return r;
    }

    SchemeResponse r;
    r.status = 200;
    const std::string& mime = found.blob->mime;
    const bool image_type =
        visible_ascii(mime, false) && essence(mime).starts_with("image/") && essence(mime).size() > 6;
    r.content_type = image_type ? mime : "application/octet-stream";
    r.headers = {{"Cache-Control", "no-cache"}, {"Access-Control-Allow-Origin", kAnyOrigin}, {"ETag", etag}};
    if (!image_type) {
        r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    } else if (essence(mime) == "image/svg+xml") {
        // Shown through <img> an SVG never runs script; opened as a document it must not either.
        r.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox");
    }
    r.body = std::move(found.blob->data);
    return r;
}

}  // namespace tlw
