/*
 * Collects the font family names fontconfig knows and narrows them to those the typesetting engine
 * accepts. The search result sits in a shared slot, and the engine's answer is stored beside it
 * under a mutex, so later calls need neither step again. A failed engine request stores nothing,
 * and the next call asks once more.
 */
#include "format/fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "base/errors.hpp"
#include "format/compile.hpp"
#include "format/engine.hpp"
#include "log/log.hpp"

namespace tlw::format {
namespace {

constexpr const char* kTarget = "tlw::format";
// The family of the embedded faces, which the engine always has.
constexpr const char* kEmbeddedFamily = "Liberation Serif";

// Sorting comes first because std::unique drops only neighbouring duplicates. The order is by
// byte, so "Zapf" precedes "arial".
void sort_unique(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace

std::shared_ptr<FontCache> discover_system_fonts() {
    auto started = std::chrono::steady_clock::now();
    auto cache = std::make_shared<FontCache>();
    // A configuration of our own, so that FONTCONFIG_FILE as it is now is honoured and nothing is
    // shared with other users of the library in this process.
    FcConfig* config = FcInitLoadConfigAndFonts();
    // Without a configuration the cache stays empty but is still returned, leaving the embedded
    // family as the only candidate.
    if (config) {
        FcPattern* pattern = FcPatternCreate();
        // FcFontList merges fonts that agree on all the listed properties; file and index keep the
        // faces apart, so `slots` counts faces and not families.
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, nullptr);
        FcFontSet* set = FcFontList(config, pattern, objects);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                ++cache->slots;
                FcChar8* family = nullptr;
                // One face can carry several family names, for instance in different languages, so
                // the index runs until there is no match.
                for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
                    // The string is copied because `family` points into the pattern, which is
                    // freed with the set.
                    cache->families.emplace_back(reinterpret_cast<const char*>(family));
                }
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        FcConfigDestroy(config);
    }
    sort_unique(cache->families);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    log::info(kTarget, "[format] font discovery: " + std::to_string(cache->families.size()) + " families, " +
                           std::to_string(cache->slots) + " slots in " + std::to_string(ms.count()) + "ms");
    return cache;
}

std::shared_ptr<FontCache> get_or_init_fonts(OnceSlot<FontCache>& slot) {
    return slot.get_or_init([] { return discover_system_fonts(); });
}

std::vector<std::string> list_system_fonts(OnceSlot<FontCache>& slot, Engine& engine) {
    auto cache = get_or_init_fonts(slot);
    // Held during the engine request too, so simultaneous first callers wait and then share one
    // answer.
    std::lock_guard<std::mutex> g(cache->accepted_mutex);
    if (!cache->accepted) {
        std::vector<std::string> candidates = cache->families;
        candidates.emplace_back(kEmbeddedFamily);
        // The embedded family may also be installed on the system, and would then be asked about
        // twice.
        sort_unique(candidates);
        std::vector<std::string> accepted;
        try {
            accepted = engine.probe_fonts(candidates);
        } catch (const Error& e) {
            throw Error(compile_failure_text(e.what()));
        }
        sort_unique(accepted);
        // Reached only when the probe succeeded; an empty list also counts as an answer and is
        // kept.
        cache->accepted = std::move(accepted);
    }
    return *cache->accepted;
}

}  // namespace tlw::format
