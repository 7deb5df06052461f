#pragma once
// The "tlw-image" URL scheme: a web view loads a stored image by its id, the last segment of the
// URL's path (tlw-image://localhost/v1/42). Found images are answered with their canonical bytes,
// "Cache-Control: no-cache" and the content hash as entity tag, so a view that already holds the
// picture revalidates and gets an empty 304. Every answer allows any origin.
//
// A stored MIME type is sent only when it is an image type that can stand in a header; anything
// else (an upload stored as "text/html", or a type with control characters) goes out as
// "application/octet-stream" with "X-Content-Type-Options: nosniff", and SVG carries a content
// security policy without scripts, so nothing served here can run as a page of the application.
#include <cstdint>
#include <optional>
#include <string_view>

#include "lib/schemes/scheme.hpp"

namespace tlw {

/// Handles one request; never throws. Takes the open project's lock only for the two reads.
SchemeResponse serve_image(const States& s, const SchemeRequest& request);

/// 404 "Not found" as plain text.
SchemeResponse image_error_response();

/// The image id named by a URL: the text after the last "/" of its path, an optional sign and
/// ASCII digits within the signed 64-bit range; none otherwise.
std::optional<std::int64_t> image_id_from_url(std::string_view url);

}  // namespace tlw
