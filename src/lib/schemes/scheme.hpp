#pragma once
// scheme — the back end's own URL schemes as plain functions: "tlw" (preview pages) and "tlw-image"
// (stored images). A subsystem supplies a handler that turns one request into one complete
// response; the shell adapts requests and responses to the web view and calls it on the main
// thread. Nothing here needs a display, so handlers are tested without a window.
//
// Handlers live beside this file, one per scheme (`image.cpp` for "tlw-image"). They reach the
// project through `lock_project` and write their failures to the log, never to a stream.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib/states.hpp"

namespace tlw {

/// One URL load of a back-end scheme.
struct SchemeRequest {
    std::string method;  // "GET", "POST", …
    std::string uri;     // the whole address, e.g. "tlw-image://localhost/v1/7"
    std::string path;    // the address's path, e.g. "/v1/7"
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::uint8_t> body;
};

/// The complete answer to one load.
struct SchemeResponse {
    int status = 200;
    std::string content_type = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type
    std::vector<std::uint8_t> body;

    /// A plain-text answer with this status.
    static SchemeResponse text(int status, const std::string& body) {
        SchemeResponse r;
        r.status = status;
        r.body.assign(body.begin(), body.end());
        return r;
    }
};

using SchemeHandler = std::function<SchemeResponse(const States&, const SchemeRequest&)>;

/// The two slots; an empty slot answers 404 "Not found".
struct SchemeSlots {
    SchemeHandler preview_page;  // "tlw"
    SchemeHandler image;         // "tlw-image"
};

/// Fills the slots with the handlers that exist (defined by the shell; one line per subsystem).
void fill_scheme_slots(SchemeSlots& slots);

}  // namespace tlw
