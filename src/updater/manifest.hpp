#pragma once
// updater/manifest — the release manifest ("latest.json") and version comparison.
//
// Manifest format (one JSON object):
//   {"version": "0.1.24", "notes": "text", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://host/tallowby-0.1.24",
//                                   "signature": "<the .minisig file's text, or base64 of it>"}}}
// Versions are semantic versions (MAJOR.MINOR.PATCH, optional "-pre-release" and "+build", an
// optional leading "v"); a release is offered only when it is strictly newer than the running one.
#include <optional>
#include <string>
#include <string_view>

#include "base/json_io.hpp"

namespace tlw::updater {

/// An offered release, as the check answers it.
struct UpdateRecord {
    std::string version;          // offered
    std::string current_version;  // running
    std::string notes;            // release notes, possibly empty
    std::string date;             // pub_date, possibly empty
    std::string url;              // package address (https)
    std::string signature;        // minisign signature text
    json raw;                     // the platform's manifest entry
};

/// JSON form for the page: version, current_version, notes, date, raw.
json to_json(const UpdateRecord& r);

/// -1, 0 or 1 as `a` is older, equal or newer than `b`. Throws Error on an invalid version.
int compare_versions(std::string_view a, std::string_view b);

/// Reads a manifest and returns the record for `platform` when its version is newer than
/// `current_version`, or none. Throws Error when the manifest is malformed or lacks the platform.
std::optional<UpdateRecord> select_update(const json& manifest, std::string_view current_version,
                                          std::string_view platform);

}  // namespace tlw::updater
