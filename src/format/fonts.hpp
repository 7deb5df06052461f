#pragma once
// The system font catalogue: the family names fontconfig lists, gathered once per process, and the
// names among them that the typesetting engine accepts as font families.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/locked.hpp"

namespace tlw::format {

class Engine;

/// One search of the system fonts.
struct FontCache {
    std::vector<std::string> families;  // every family name of every face, sorted, each once
    std::uint64_t slots = 0;            // font faces found
    std::mutex accepted_mutex;
    std::optional<std::vector<std::string>> accepted;  // the engine's answer, kept after the first ask
};

/// Searches the system fonts with fontconfig and logs "[format] font discovery: …".
std::shared_ptr<FontCache> discover_system_fonts();

/// The cache in `slot`, searched on the first call of the process.
std::shared_ptr<FontCache> get_or_init_fonts(OnceSlot<FontCache>& slot);

/// The family names the engine accepts: the system families and the embedded serif, in byte
/// order, each once. The engine is asked once per process; its failure is thrown as
/// "Typst compilation failed: …".
std::vector<std::string> list_system_fonts(OnceSlot<FontCache>& slot, Engine& engine);

}  // namespace tlw::format
