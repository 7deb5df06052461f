#pragma once
// first_paint — the saved theme for a window's first frame. The front end keeps its colours in
// settings.json in the application-data folder ("themeOverrides": variable name to colour) and
// applies them once the page has read that file; until then the window and the page would show the
// light defaults, a flash for anyone with a dark theme. The shell reads the same file before the
// window shows: the window and the web view take the saved background, and a script run before the
// page's own sets the saved colours on the page's root. The variables derived from them follow when
// the page applies the whole theme a moment later.
#include <string>
#include <string_view>

namespace tlw::shell {

/// The page's background variable, and its value when none is saved (the global stylesheet's).
inline constexpr std::string_view kBackgroundVariable = "--tlw-bg-warm";
inline constexpr std::string_view kDefaultBackground = "#faf8f5";

struct FirstPaint {
    std::string background = std::string(kDefaultBackground);  // "#rgb" or "#rrggbb"
    std::string script;  // sets the saved colours on the page's root; empty when none is saved
};

/// The first paint for the settings file's text. Only colours written "#rgb" or "#rrggbb" under
/// names "--tlw-…" are taken; text that is not a settings object gives the defaults.
FirstPaint first_paint(std::string_view settings_text);

}  // namespace tlw::shell
