/*
 * Validates an EPUB held in memory and reports faults as data instead of exceptions. validate
 * opens the archive, then passes entry contents as string views to small scanners, each of which
 * runs its own xml::Reader over the text from the start and turns xml::Error into a returned
 * string. The package text is read three times: for well-formedness, for ids, and for manifest and
 * spine. An archive that will not open, a missing package file or a structure scan that stops ends
 * the run with the issues gathered so far.
 */
#include "epub_validate/epub_validate.hpp"

#include <unordered_set>

#include "text_utils/utf8.hpp"
#include "xml/reader.hpp"

namespace tlw::epub_validate {

namespace {

// Compared exactly, and META-INF/container.xml is not consulted: a package document anywhere else
// counts as missing.
constexpr std::string_view opf_path = "OEBPS/content.opf";

// The view borrows the bytes, so the Bytes object must outlive it and everything cut from it.
std::string_view as_text(const zip::Bytes& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool ends_with(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

EpubIssue opf_issue(const char* level, const char* code, std::string message) {
    return EpubIssue{level, code, std::string(opf_path), std::move(message)};
}

// An attribute value as UTF-8 text; empty when it is not valid UTF-8.
std::string utf8_or_empty(std::string_view raw) { return text_utils::is_valid_utf8(raw) ? std::string(raw) : ""; }

// The `id` values of every tag, in document order; the reader's description when it stops early.
std::string scan_ids(std::string_view opf, std::vector<std::string>& ids) {
    try {
        xml::Reader reader(opf);
        for (xml::Event e = reader.next(); e.kind != xml::Kind::eof; e = reader.next()) {
            // Attributes sit on opening and self-closing tags, so both kinds are searched.
            if (e.kind != xml::Kind::start && e.kind != xml::Kind::empty) continue;
            for (const xml::Attribute& a : e.attributes)
                if (a.name == "id" && text_utils::is_valid_utf8(a.value)) ids.emplace_back(a.value);
        }
        // An empty string means the scan reached the end; validate tests for just that.
        return {};
    } catch (const xml::Error& e) {
        return e.what();
    }
}

struct Structure {
    std::vector<std::pair<std::string, std::string>> items;  // (id, href) of the manifest
    std::vector<std::string> spine;                          // idref values
};

// The manifest items and spine references; the reader's description when it stops early.
std::string scan_structure(std::string_view opf, Structure& out) {
    try {
        xml::Reader reader(opf);
        bool in_manifest = false;
        bool in_spine = false;
        for (xml::Event e = reader.next(); e.kind != xml::Kind::eof; e = reader.next()) {
            if (e.kind == xml::Kind::start || e.kind == xml::Kind::end) {
                bool open = e.kind == xml::Kind::start;
                // A self-closing <manifest/> arrives as Kind::empty and so leaves the flag false,
                // which is right since it has no children.
                if (e.name == "manifest") in_manifest = open;
                if (e.name == "spine") in_spine = open;
            } else if (e.kind == xml::Kind::empty && in_manifest && e.name == "item") {
                std::string id;
                std::string href;
                for (const xml::Attribute& a : e.attributes) {
                    if (a.name == "id") id = utf8_or_empty(a.value);
                    if (a.name == "href") href = utf8_or_empty(a.value);
                }
                // An item lacking either value is dropped here, so a spine reference to its id is
                // later reported as missing from the manifest.
                if (!id.empty() && !href.empty()) out.items.emplace_back(std::move(id), std::move(href));
            } else if (e.kind == xml::Kind::empty && in_spine && e.name == "itemref") {
                // An idref that is not valid UTF-8 is kept as an empty string. Empty ids never
                // enter the items, so it is certain to be reported. An itemref without an idref
                // adds nothing.
                for (const xml::Attribute& a : e.attributes)
                    if (a.name == "idref") out.spine.push_back(utf8_or_empty(a.value));
            }
        }
        return {};
    } catch (const xml::Error& e) {
        return e.what();
    }
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const EpubIssue& issue) {
    j = nlohmann::ordered_json{
        {"level", issue.level}, {"code", issue.code}, {"file", issue.file}, {"message", issue.message}};
}

std::optional<zip::Bytes> read_entry(zip::Reader& archive, std::string_view name) {
    try {
        return archive.read(name);
    } catch (const zip::Error&) {
        return std::nullopt;
    }
}

std::optional<std::string> parse_xml_well_formed(std::string_view text) {
    try {
        xml::Reader reader(text);
        // Faults surface as the reader advances, so the text counts as well-formed once the end
        // has been reached.
        while (reader.next().kind != xml::Kind::eof) {
        }
        return std::nullopt;
    } catch (const xml::Error& e) {
        return "line " + std::to_string(xml::line_at(text, e.position)) + ": " + e.what();
    }
}

std::vector<EpubIssue> validate(std::span<const std::uint8_t> bytes) {
    std::vector<EpubIssue> issues;
    // Optional so that the reader can be built inside the try block and still be used after it.
    std::optional<zip::Reader> archive;
    try {
        archive.emplace(zip::Reader::open_memory(bytes));
    } catch (const zip::Error& e) {
        issues.push_back({"error", "zip-open", "(root)", std::string("Failed to open EPUB as zip: ") + e.what()});
        return issues;
    }

    // Entry names in index order; an entry whose header cannot be read is left out.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < archive->size(); ++i) {
        try {
            names.push_back(archive->name(i));
        } catch (const zip::Error&) {
        }
    }
    // The set answers the manifest lookups; the vector stays beside it because the set has no
    // order and issues must follow the archive's index order.
    std::unordered_set<std::string> name_set(names.begin(), names.end());

    for (const std::string& name : names) {
        // The suffix test is case-sensitive: "a.XHTML" is not parsed.
        if (!ends_with(name, ".xhtml") && !ends_with(name, ".html")) continue;
        auto content = read_entry(*archive, name);
        if (!content) continue;
        if (auto error = parse_xml_well_formed(as_text(*content)))
            issues.push_back({"error", "xhtml-parse-error", name, "XHTML is not well-formed XML: " + *error});
    }

    auto opf_bytes = read_entry(*archive, opf_path);
    if (!opf_bytes) {
        issues.push_back(opf_issue("error", "opf-missing", "content.opf not found in expected location"));
        return issues;
    }
    std::string_view opf = as_text(*opf_bytes);
    // The run goes on after this fault. Both scans below read the same text and stop on it too, so
    // one malformed package file gives opf-parse-error, opf-id-scan and the opf-structure-scan
    // warning.
    if (auto error = parse_xml_well_formed(opf))
        issues.push_back(opf_issue("error", "opf-parse-error", "content.opf is not well-formed XML: " + *error));

    std::vector<std::string> ids;
    if (std::string error = scan_ids(opf, ids); !error.empty()) {
        issues.push_back(opf_issue("error", "opf-id-scan", "Failed to scan ids in OPF: " + error));
    } else {
        // The views point into `ids`, which must not change while the set is in use. Each repeat
        // is reported: an id that occurs three times gives two issues.
        std::unordered_set<std::string_view> seen;
        for (const std::string& id : ids)
            if (!seen.insert(id).second)
                issues.push_back(opf_issue("error", "opf-duplicate-id", "Duplicate id=\"" + id + "\" in content.opf"));
    }

    Structure structure;
    if (std::string error = scan_structure(opf, structure); !error.empty()) {
        // The checks below need the full lists: with half a manifest, valid spine references would
        // be reported as missing.
        issues.push_back(opf_issue("warning", "opf-structure-scan", "Could not scan manifest/spine: " + error));
        return issues;
    }
    std::unordered_set<std::string_view> item_ids;
    for (const auto& [id, href] : structure.items) {
        item_ids.insert(id);
        // An href is relative to the package file's folder: "text/a.xhtml" is looked up as
        // "OEBPS/text/a.xhtml". It is compared as written, with no decoding or path clean-up.
        if (!name_set.contains("OEBPS/" + href))
            issues.push_back(
                opf_issue("error", "manifest-missing-file",
                          "Manifest item id=\"" + id + "\" points to \"" + href + "\" which is not in the zip"));
    }
    // Runs after all items are collected, so the order of manifest and spine in the file does not
    // matter. An unknown idref used twice is reported twice.
    for (const std::string& idref : structure.spine)
        if (!item_ids.contains(idref))
            issues.push_back(opf_issue("error", "spine-missing-manifest-item",
                                       "Spine references idref=\"" + idref + "\" which is not in the manifest"));
    return issues;
}

}  // namespace tlw::epub_validate
