#pragma once
// Record arguments that decode by rules of their own instead of the dispatcher's plain object check:
// fields by their exact snake_case keys (other keys ignored) or, in place of the object, an array
// of the field values in declared order. A failure throws Error with the decoder's message, which
// the dispatcher puts behind its "invalid args" prefix; the first failure ends the decoding.
#include <string_view>

#include "base/json_io.hpp"
#include "epub/epub.hpp"

namespace tlw {

/// Checks a record argument and answers its canonical form (an object with every field).
using RecordDecoder = json (*)(const json& value);

/// The decoder of a record type named in the command table; null when the type has none.
RecordDecoder find_record_decoder(std::string_view type);

/// The export request from its object or array form (byte-like arrays included). Throws Error:
/// "missing field `description`", "invalid type: null, expected a string", "invalid length 2,
/// expected struct EpubExportRequest with 9 elements", "invalid length 10, expected fewer elements
/// in array".
epub::EpubExportRequest decode_epub_export_request(const json& value);

/// The canonical object form of a request.
json to_json(const epub::EpubExportRequest& request);

}  // namespace tlw
