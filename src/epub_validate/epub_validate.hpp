#pragma once
// The check of an exported EPUB file: the faults that break an e-book made by the EPUB writer.
//
// `validate` takes the file's bytes and answers the issues in the order the checks find them: the
// archive opens; each .xhtml and .html entry is well-formed XML; "OEBPS/content.opf" is present and
// well-formed; its `id` values are unique; each manifest item's file is in the archive; each spine
// reference names a manifest item. An empty list means no issue. It is a pure function: no state,
// no lock, nothing written; every fault of the file becomes an issue and nothing throws.
//
// Entries are read whole within the ZIP layer's caps; an entry past them counts as unreadable and
// is passed over like a damaged one.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "zip/zip.hpp"

namespace tlw::epub_validate {

/// One finding; serialised with the keys level, code, file, message in this order.
struct EpubIssue {
    std::string level;    // "error" or "warning"
    std::string code;     // one of the nine check codes
    std::string file;     // the entry concerned, "OEBPS/content.opf", or "(root)"
    std::string message;  // the sentence shown to the user
};

void to_json(nlohmann::ordered_json& j, const EpubIssue& issue);

/// The issues of the EPUB file `bytes`, in the order found.
std::vector<EpubIssue> validate(std::span<const std::uint8_t> bytes);

/// The whole content of the entry named exactly `name`; nothing when it is absent or unreadable.
std::optional<zip::Bytes> read_entry(zip::Reader& archive, std::string_view name);

/// Nothing when `text` is well-formed XML, else "line {}: {}" with the line where the reader
/// stopped and its description of the fault.
std::optional<std::string> parse_xml_well_formed(std::string_view text);

}  // namespace tlw::epub_validate
