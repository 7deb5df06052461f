/*
 * Decodes the export request and its nested chapters and pages from JSON into structs, and writes
 * the request back as an object with every field. One generic routine, decode_record, walks the
 * object or array form and hands each value with its field index to a callback, which stores it in
 * the struct. The field tables therefore tie everything together: their order is the positional
 * order of the array form and the meaning of the index in each callback. Errors are thrown at the
 * first bad value and pass through all levels unchanged.
 */
#include "lib/record_decoders.hpp"

#include <functional>
#include <span>

#include "base/errors.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

[[noreturn]] void mismatch(const json& found, const std::string& expected) {
    throw Error("invalid type: " + describe_json_value(found) + ", expected " + expected);
}

std::string text(const json& v) {
    if (!v.is_string()) mismatch(v, "a string");
    return v.get<std::string>();
}

// Decodes one record: from an object by exact keys (unknown keys ignored, required fields checked
// in declared order once every key is read), or from an array by position. `set` stores field i.
void decode_record(const json& v, std::string_view type, std::span<const std::string_view> fields, std::size_t required,
                   const std::function<void(std::size_t, const json&)>& set) {
    if (v.is_object()) {
        // Type errors come before missing fields, because values are decoded while the keys are
        // read: {"title": 5} reports the integer, not the absent fields.
        std::vector<bool> seen(fields.size(), false);
        for (auto it = v.begin(); it != v.end(); ++it) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i] == it.key()) {
                    set(i, it.value());
                    seen[i] = true;
                    break;
                }
            }
        }
        for (std::size_t i = 0; i < required; ++i)
            if (!seen[i]) throw Error("missing field `" + std::string(fields[i]) + "`");
        return;
    }
    if (v.is_array()) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i >= v.size()) {
                // Optional fields must stand last in the table, since only the first `required`
                // ones are demanded. A request of 8 values passes and leaves compression_level at
                // its default; one of 7 throws "invalid length 7".
                if (i >= required) break;
                throw Error("invalid length " + std::to_string(v.size()) + ", expected struct " + std::string(type) +
                            " with " + std::to_string(fields.size()) + " elements");
            }
            set(i, v[i]);
        }
        // Checked after the known positions are decoded, so a wrong type among them is reported
        // rather than the surplus length.
        if (v.size() > fields.size())
            throw Error("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
        return;
    }
    mismatch(v, "struct " + std::string(type));
}

// Decodes the elements in order; the first one that fails ends the whole list with its own error.
template <class T>
std::vector<T> sequence(const json& v, T (*decode_one)(const json&)) {
    if (!v.is_array()) mismatch(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& item : v) out.push_back(decode_one(item));
    return out;
}

constexpr std::string_view kChapterFields[] = {"title", "subtitle", "html"};
constexpr std::string_view kPageFields[] = {"title", "role", "html", "position"};
// compression_level is the one optional field and so comes last. The indexes here are the case
// numbers in decode_epub_export_request.
constexpr std::string_view kRequestFields[] = {"title",       "author",     "language", "description",      "chapters",
                                               "front_pages", "back_pages", "css",      "compression_level"};

epub::EpubChapter decode_chapter(const json& v) {
    epub::EpubChapter c;
    decode_record(v, "EpubChapter", kChapterFields, 3, [&](std::size_t i, const json& f) {
        // Same order as kChapterFields, because i indexes both; reordering one alone would store
        // values in the wrong members.
        std::string* slots[] = {&c.title, &c.subtitle, &c.html};
        *slots[i] = text(f);
    });
    return c;
}

epub::EpubPage decode_page(const json& v) {
    epub::EpubPage p;
    decode_record(v, "EpubPage", kPageFields, 4, [&](std::size_t i, const json& f) {
        // Must follow the order of kPageFields in the same way.
        std::string* slots[] = {&p.title, &p.role, &p.html, &p.position};
        *slots[i] = text(f);
    });
    return p;
}

// The round trip through the struct drops unknown keys, turns the array form into an object and
// fills in an absent compression_level with the struct's default.
json canonical_request(const json& value) { return to_json(decode_epub_export_request(value)); }

}  // namespace

RecordDecoder find_record_decoder(std::string_view type) {
    if (type == "EpubExportRequest") return &canonical_request;
    return nullptr;
}

epub::EpubExportRequest decode_epub_export_request(const json& value) {
    // Byte-like arrays (say, [1, 2]) arrive as binary values; the rules are those of plain JSON.
    const json plain = plain_json(value);
    epub::EpubExportRequest r;
    decode_record(plain, "EpubExportRequest", kRequestFields, 8, [&](std::size_t i, const json& f) {
        switch (i) {
            case 0: r.title = text(f); break;
            case 1: r.author = text(f); break;
            case 2: r.language = text(f); break;
            case 3: r.description = text(f); break;
            case 4: r.chapters = sequence(f, &decode_chapter); break;
            case 5: r.front_pages = sequence(f, &decode_page); break;
            case 6: r.back_pages = sequence(f, &decode_page); break;
            case 7: r.css = text(f); break;
            // Index 8, compression_level. It may be absent, but a null given for it is still
            // refused by text(). A field added to the table without a case of its own would also
            // land here.
            default: r.compression_level = text(f); break;
        }
    });
    return r;
}

json to_json(const epub::EpubExportRequest& r) {
    auto page = [](const epub::EpubPage& p) {
        return json{{"title", p.title}, {"role", p.role}, {"html", p.html}, {"position", p.position}};
    };
    // Started as arrays because a default json is null: an empty list must come out as [], which
    // sequence() accepts, while it refuses null.
    json chapters = json::array(), front = json::array(), back = json::array();
    for (const auto& c : r.chapters)
        chapters.push_back(json{{"title", c.title}, {"subtitle", c.subtitle}, {"html", c.html}});
    for (const auto& p : r.front_pages) front.push_back(page(p));
    for (const auto& p : r.back_pages) back.push_back(page(p));
    // The keys must match the field tables, so that the canonical form can be decoded again.
    json out = json::object();
    out["title"] = r.title;
    out["author"] = r.author;
    out["language"] = r.language;
    out["description"] = r.description;
    out["chapters"] = std::move(chapters);
    out["front_pages"] = std::move(front);
    out["back_pages"] = std::move(back);
    out["css"] = r.css;
    out["compression_level"] = r.compression_level;
    return out;
}

}  // namespace tlw
