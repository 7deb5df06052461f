/*
 * Decides whether a release manifest offers something newer than the running version and, if so,
 * copies the platform's entry into a record. select_update compares versions before it looks at
 * the platforms, so a manifest without this platform raises no error when it has nothing newer.
 * compare_versions parses both sides completely before ranking them, so an unreadable version
 * throws even where the major numbers already differ.
 */
#include "updater/manifest.hpp"

#include <charconv>
#include <vector>

#include "base/errors.hpp"

namespace tlw::updater {
namespace {

struct Version {
    unsigned long long major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;  // dot-separated pre-release identifiers
};

bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// `whole` is the full version text and serves only the error message.
unsigned long long number(std::string_view s, std::string_view whole) {
    unsigned long long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first non-digit and still reports success, so "1x" would pass as 1
    // without the all_digits test. Overflow shows in r.ec, and a leading zero is refused: "0"
    // passes, "01" does not.
    if (!all_digits(s) || r.ec != std::errc() || (s.size() > 1 && s[0] == '0')) {
        throw Error("invalid version in the release manifest: " + std::string(whole));
    }
    return v;
}

Version parse_version(std::string_view text) {
    std::string_view s = text;
    if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) {
        s.remove_prefix(1);
    }
    // Build text is cut before the dash is searched for, because it may contain one: "1.2.3+a-b"
    // has no pre-release part.
    if (auto plus = s.find('+'); plus != std::string_view::npos) {
        s = s.substr(0, plus);
    }
    Version v;
    std::string_view core = s;
    // Only the first dash divides; later ones stay inside identifiers, so "1.0.0-rc-1.2" gives
    // "rc-1" and "2".
    if (auto dash = s.find('-'); dash != std::string_view::npos) {
        core = s.substr(0, dash);
        std::string_view pre = s.substr(dash + 1);
        while (true) {
            auto dot = pre.find('.');
            std::string_view id = pre.substr(0, dot);
            if (id.empty()) {
                throw Error("invalid version in the release manifest: " + std::string(text));
            }
            v.pre.emplace_back(id);
            if (dot == std::string_view::npos) {
                break;
            }
            pre.remove_prefix(dot + 1);
        }
    }
    auto d1 = core.find('.');
    auto d2 = d1 == std::string_view::npos ? d1 : core.find('.', d1 + 1);
    if (d1 == std::string_view::npos || d2 == std::string_view::npos) {
        throw Error("invalid version in the release manifest: " + std::string(text));
    }
    v.major = number(core.substr(0, d1), text);
    v.minor = number(core.substr(d1 + 1, d2 - d1 - 1), text);
    v.patch = number(core.substr(d2 + 1), text);
    return v;
}

int compare_pre(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // A release without pre-release identifiers ranks above any pre-release of the same core.
    if (a.empty() || b.empty()) {
        return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
    }
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        bool na = all_digits(a[i]), nb = all_digits(b[i]);
        // Numeric identifiers compare by value, which puts rc.9 before rc.10; as text the order
        // would be reversed.
        if (na && nb) {
            auto x = std::stoull(a[i]), y = std::stoull(b[i]);
            if (x != y) {
                return x < y ? -1 : 1;
            }
        } else if (na != nb) {
            // A numeric identifier ranks below a textual one, so 1.0.0-1 is older than
            // 1.0.0-alpha.
            return na ? -1 : 1;
        } else if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    // With all shared identifiers equal, the shorter list is older: "beta" comes before "beta.1".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A missing key and a null both read as empty text, which leaves it to the caller to decide which
// fields are required.
std::string text_field(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) {
        return "";
    }
    if (!it->is_string()) {
        throw Error(std::string("invalid release manifest: \"") + key + "\" is not text");
    }
    return it->get<std::string>();
}

}  // namespace

int compare_versions(std::string_view a, std::string_view b) {
    Version x = parse_version(a), y = parse_version(b);
    if (x.major != y.major) return x.major < y.major ? -1 : 1;
    if (x.minor != y.minor) return x.minor < y.minor ? -1 : 1;
    if (x.patch != y.patch) return x.patch < y.patch ? -1 : 1;
    return compare_pre(x.pre, y.pre);
}

json to_json(const UpdateRecord& r) {
    // The url and signature have no keys of their own here; they reach the page only as part of
    // `raw`.
    return json{{"version", r.version},
                {"current_version", r.current_version},
                {"notes", r.notes},
                {"date", r.date},
                {"raw", r.raw}};
}

std::optional<UpdateRecord> select_update(const json& manifest, std::string_view current_version,
                                          std::string_view platform) {
    if (!manifest.is_object()) {
        throw Error("invalid release manifest: not a JSON object");
    }
    std::string version = text_field(manifest, "version");
    if (version.empty()) {
        throw Error("invalid release manifest: no \"version\"");
    }
    // Equal counts as nothing to offer, and so does a pre-release of the running version:
    // 0.1.24-rc.1 against 0.1.24 compares as -1.
    if (compare_versions(version, current_version) <= 0) {
        return std::nullopt;
    }
    auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_object() || !platforms->contains(std::string(platform))) {
        throw Error("invalid release manifest: no package for platform " + std::string(platform));
    }
    // A const operator[] cannot add a missing key, so the contains test above has to come first.
    const json& entry = (*platforms)[std::string(platform)];
    if (!entry.is_object()) {
        throw Error("invalid release manifest: the platform entry is not an object");
    }
    UpdateRecord r;
    r.version = version;
    r.current_version = std::string(current_version);
    r.notes = text_field(manifest, "notes");
    r.date = text_field(manifest, "pub_date");
    r.url = text_field(entry, "url");
    // An absent signature stays empty at this point; verify_signature throws when given empty
    // text.
    r.signature = text_field(entry, "signature");
    r.raw = entry;
    if (r.url.empty()) {
        throw Error("invalid release manifest: the platform entry has no \"url\"");
    }
    return r;
}

}  // namespace tlw::updater
