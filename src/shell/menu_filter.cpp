/*
 * Scans the entries once, holding back a separator until a later editing entry proves it is
 * needed.
 */
#include "shell/menu_filter.hpp"

#include <cstddef>

namespace tlw::shell {

std::vector<bool> kept_menu_entries(std::span<const MenuEntry> entries) {
    std::vector<bool> keep(entries.size(), false);
    bool kept_any = false;
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t separator = none;  // the separator to keep if another editing entry follows
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == MenuEntry::Separator) {
            if (kept_any) {
                // A later separator replaces the pending one: Editing, Separator, Separator,
                // Editing keeps indices 0, 2 and 3. One still pending at the end is dropped.
                separator = i;
            }
        } else if (entries[i] == MenuEntry::Editing) {
            if (separator != none) {
                keep[separator] = true;
                separator = none;
            }
            keep[i] = true;
            kept_any = true;
        }
    }
    return keep;
}

}  // namespace tlw::shell
