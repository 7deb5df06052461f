#pragma once
// menu_filter — what stays of the web view's own context menu in the application's pages. The
// browser's entries ("Back", "Forward", "Stop", "Reload", links, images) never show; the editing
// entries the web view offers in text fields and on a selection (copy, cut, paste, …) stay. A page
// that builds its own menu cancels the web view's before it is asked for, so it keeps its own.
#include <span>
#include <vector>

namespace tlw::shell {

enum class MenuEntry { Separator, Editing, Other };

/// For each entry, whether it stays: every editing entry, and one separator between two groups of
/// them (none at either end, none doubled). All false means no menu at all.
std::vector<bool> kept_menu_entries(std::span<const MenuEntry> entries);

}  // namespace tlw::shell
