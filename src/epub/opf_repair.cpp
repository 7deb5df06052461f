// The last step of the export: the archive the writer made is rewritten entry by entry, in the same
// order. The pictures, which the writer listed with empty content, get their real bytes, stored
// (compressed picture data gains nothing from deflate); the package document loses a language
// identifier that duplicates the creator's; every other entry is copied without decompressing.
#include <chrono>
#include <cstdio>

#include "base/errors.hpp"
#include "epub/epub.hpp"
#include "log/log.hpp"
#include "text_utils/utf8.hpp"
#include "zip/zip.hpp"

namespace tlw::epub {
namespace {

constexpr const char* kTarget = "tlw::epub";
// Has to equal the entry name that Writer::generate uses for the package document; under any other
// spelling that entry would take the raw copy branch and keep its text as it is.
constexpr std::string_view kPackagePath = "OEBPS/content.opf";
// Matched byte for byte, so a tag with single quotes, other spacing or a further attribute is left
// alone.
constexpr std::string_view kDuplicateLanguage = "<dc:language id=\"epub-creator-0\">";
constexpr std::string_view kPlainLanguage = "<dc:language>";

// Scans left to right and goes on after the match in the source text, so inserted text is not
// searched again: "aXXb" with "X" to "XX" gives "aXXXXb". `from` must not be empty: the search
// would keep hitting the same offset and the loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
        out.append(text, at, hit - at);
        out.append(to);
    }
    out.append(text, at, std::string::npos);
    return out;
}

// Answers the milliseconds since `last` and moves `last` to now, so successive calls measure
// adjoining laps with no gap between them.
double ms_since(std::chrono::steady_clock::time_point& last) {
    auto now = std::chrono::steady_clock::now();
    double ms = std::chrono::duration<double, std::milli>(now - last).count();
    last = now;
    return ms;
}

}  // namespace

// Builds a second archive and leaves `archive` unchanged. Keeping the entry order also keeps
// "mimetype" first, where EPUB readers expect it.
Bytes fix_opf_ids(const Bytes& archive, const StoredFiles& stored) {
    auto last = std::chrono::steady_clock::now();
    auto reader = [&] {
        try {
            return zip::Reader::open_memory(archive);
        } catch (const zip::Error& e) {
            throw Error(std::string("zip read: ") + e.what());
        }
    }();
    double open_ms = ms_since(last);

    zip::Writer writer;
    double raw_ms = 0, stored_ms = 0, patch_ms = 0;
    std::size_t raw_count = 0, stored_count = 0, stored_bytes = 0;
    for (std::size_t i = 0, n = reader.size(); i < n; ++i) {
        std::string name;
        try {
            name = reader.name(i);
        } catch (const zip::Error& e) {
            throw Error("zip entry " + std::to_string(i) + ": " + e.what());
        }
        // Keys of `stored` are full entry names, "OEBPS/" included. This test comes before the one
        // for the package document, and a key that matches no entry adds nothing to the result.
        if (auto file = stored.find(name); file != stored.end()) {
            try {
                writer.add(name, file->second.bytes, zip::Method::stored);
            } catch (const zip::Error& e) {
                throw Error("zip write start " + name + ": " + e.what());
            }
            stored_ms += ms_since(last);
            ++stored_count;
            stored_bytes += file->second.bytes.size();
        } else if (name == kPackagePath) {
            std::string text;
            zip::Method method;
            try {
                // The method is carried over, so a deflated package document is deflated again
                // after the change.
                method = reader.method(i);
                zip::Bytes data = reader.read(i);
                // The view borrows from `data`, which ends with this block; `text` owns the
                // cleaned copy that is patched below.
                text = text_utils::to_valid_utf8(
                    std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
            } catch (const zip::Error& e) {
                throw Error("zip read entry " + name + ": " + e.what());
            }
            text = replace_all(std::move(text), kDuplicateLanguage, kPlainLanguage);
            try {
                writer.add(name, text, method);
            } catch (const zip::Error& e) {
                throw Error("zip write start " + name + ": " + e.what());
            }
            patch_ms += ms_since(last);
        } else {
            try {
                writer.copy_raw(reader, i);
            } catch (const zip::Error& e) {
                throw Error("zip raw copy " + name + ": " + e.what());
            }
            // The lap runs from the end of the previous entry, so looking up the name counts
            // towards the branch taken.
            raw_ms += ms_since(last);
            ++raw_count;
        }
    }
    Bytes out;
    try {
        out = writer.finish();
    } catch (const zip::Error& e) {
        throw Error(std::string("zip finish: ") + e.what());
    }
    double finish_ms = ms_since(last);

    char line[256];
    // Output longer than 255 characters would be cut, not overflow `line`. Sizes are in units of
    // 1048576 bytes: 5242880 is logged as 5.0MB.
    std::snprintf(line, sizeof line,
                  "[epub] fix_opf breakdown: open=%.0fms raw_copy=%.0fms (%zu entries) stored=%.0fms (%zu entries, "
                  "%.1fMB) opf_patch=%.0fms finish=%.0fms",
                  open_ms, raw_ms, raw_count, stored_ms, stored_count, static_cast<double>(stored_bytes) / 1048576.0,
                  patch_ms, finish_ms);
    log::info(kTarget, line);
    return out;
}

}  // namespace tlw::epub
