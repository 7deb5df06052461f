#pragma once
// The compile of generated markup: the markup goes to the debug file, then through the engine; a
// success becomes the kept document, a failure one error text naming every error with its line,
// column and surrounding markup.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/state.hpp"

namespace tlw::format {

class Engine;

/// What the generator hands to the compile.
struct CompileInput {
    std::string markup;
    std::map<std::string, std::vector<std::uint8_t>> images;  // "/tlw-img-{hash}.{ext}" → bytes
    std::vector<std::string> labels;                          // section labels to locate
    std::uint64_t paragraphs = 0;                             // paragraph labels to locate
    bool render = false;  // also render every page as SVG (to measure pages against the engine's drawing)
    std::vector<std::pair<std::size_t, std::size_t>> parts{};  // compiled as sources of their own
    std::size_t definitions_end = 0;                           // what the parts may use
    std::uint64_t pass = 0;  // which pass of a typeset run this is: 0, then each widow-fitting pass
};

/// The file the last compile's markup is written to: "tlw_typst_debug.typ" in `temp_dir`.
std::filesystem::path debug_file_path(const std::filesystem::path& temp_dir);

/// Compiles `input`; the document (its pages split when rendered), or Error("Typst compilation
/// failed: …").
std::shared_ptr<CompiledDocument> compile_document(Engine& engine, const CompileInput& input,
                                                   const std::filesystem::path& temp_dir);

/// `doc` finished: with the PDF of the engine that compiled it, which must not have compiled
/// anything since, and the drawer of its pages; a failure throws Error("PDF export failed: …").
std::shared_ptr<CompiledDocument> finish_document(Engine& engine, const CompiledDocument& doc);

/// `doc` with its pages, rendered by the engine that compiled it, which must not have compiled
/// anything since; a failure throws Error("Typst compilation failed: …").
std::shared_ptr<CompiledDocument> render_document(Engine& engine, const CompiledDocument& doc);

/// One error's text: the message quoted, then " at line L:C | context: ...…..." when it points
/// into the markup (byte columns, 100 bytes of context each side).
std::string diagnostic_text(std::string_view message, std::optional<std::size_t> offset, std::string_view markup);

/// "Typst compilation failed: " and the reason quoted, for a failure of the engine itself.
std::string compile_failure_text(std::string_view reason);

}  // namespace tlw::format
