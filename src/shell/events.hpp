#pragma once
// events — the listeners of the shell events between windows. A page registers a listener for an
// event name in its own window; `emit` reaches every window that listens to the event, `emit_to`
// only the named window. Uses no GTK: the shell delivers to the windows this names.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"

namespace tlw::shell {

class EventHub {
public:
    /// An event name holds letters, digits, "-", "/", ":" and "_", at least one.
    static bool valid_name(std::string_view event);

    void listen(const std::string& window_label, const std::string& event, std::int64_t id);
    void unlisten(const std::string& window_label, const std::string& event, std::int64_t id);
    /// Drops every listener of a closed window.
    void forget_window(std::string_view window_label);

    /// Windows to deliver to, sorted: every listening window, or only `target` when it listens.
    std::vector<std::string> recipients(std::string_view event, const std::string* target) const;

private:
    std::map<std::string, std::map<std::string, std::set<std::int64_t>>, std::less<>> listeners_;
};

/// The text a page receives for one event: {"event":…,"source":LABEL,"payload":…}.
std::string event_message(const std::string& event, const std::string& source_label, const json& payload);

}  // namespace tlw::shell
