#pragma once
// Blocks as one line each for compact expectations: "H" heading, "P" page break before, the style,
// then the text with every formatted run in braces after its flags (b i u s, ^ super, _ sub).
#include <string>
#include <vector>

#include "import/import.hpp"
#include "zip/zip.hpp"

namespace tlw::import::testing {

inline std::string show_run(const ImportRun& run) {
    std::string marks;
    if (run.bold) marks += 'b';
    if (run.italic) marks += 'i';
    if (run.underline) marks += 'u';
    if (run.strike) marks += 's';
    if (run.superscript) marks += '^';
    if (run.subscript) marks += '_';
    return marks.empty() ? run.text : "{" + marks + ":" + run.text + "}";
}

inline std::string show_runs(const std::vector<ImportRun>& runs) {
    std::string out;
    for (const auto& run : runs) out += run.text.empty() ? std::string("{}") : show_run(run);
    return out;
}

inline std::vector<std::string> show(const std::vector<ImportBlock>& blocks) {
    std::vector<std::string> lines;
    for (const auto& block : blocks) {
        std::string line = std::string(block.is_heading ? "H" : "-") + (block.page_break_before ? "P" : "-") + " " +
                           block.style + ": " + show_runs(block.runs);
        std::string joined;
        for (const auto& run : block.runs) joined += run.text;
        if (joined != block.text) line += " (text: " + block.text + ")";
        lines.push_back(line);
    }
    return lines;
}

/// An archive in memory with the given entries, deflated.
inline zip::Bytes make_archive(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip::Writer writer;
    for (const auto& [name, data] : entries) writer.add(name, data, zip::Method::deflated);
    return writer.finish();
}

}  // namespace tlw::import::testing
