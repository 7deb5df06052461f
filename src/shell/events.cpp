/*
 * Keeps, per window label and event name, the set of listener ids, and turns an event into the
 * labels to deliver to. The ids decide whether a window still listens, but delivery is per window,
 * so two listeners in one window yield one label.
 */
#include "shell/events.hpp"

#include <algorithm>

namespace tlw::shell {

bool EventHub::valid_name(std::string_view event) {
    // The character is taken as `unsigned char` because `std::isalnum` is undefined for negative
    // values.
    return !event.empty() && std::all_of(event.begin(), event.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
    });
}

void EventHub::listen(const std::string& window_label, const std::string& event, std::int64_t id) {
    // Missing levels are created here, and registering the same id twice has no further effect.
    listeners_[window_label][event].insert(id);
}

void EventHub::unlisten(const std::string& window_label, const std::string& event, std::int64_t id) {
    auto w = listeners_.find(window_label);
    if (w == listeners_.end()) {
        return;
    }
    auto e = w->second.find(event);
    if (e == w->second.end()) {
        return;
    }
    e->second.erase(id);
    if (e->second.empty()) {
        // The window's own entry stays even when its last event goes; `recipients` finds nothing
        // in it.
        w->second.erase(e);
    }
}

void EventHub::forget_window(std::string_view window_label) {
    if (auto w = listeners_.find(window_label); w != listeners_.end()) {
        listeners_.erase(w);
    }
}

std::vector<std::string> EventHub::recipients(std::string_view event, const std::string* target) const {
    std::vector<std::string> out;
    for (const auto& [label, events] : listeners_) {
        if (target && label != *target) {
            continue;
        }
        // The inner map has no transparent comparator, so the lookup needs a `std::string`.
        auto e = events.find(std::string(event));
        if (e != events.end() && !e->second.empty()) {
            out.push_back(label);
        }
    }
    return out;
}

std::string event_message(const std::string& event, const std::string& source_label, const json& payload) {
    json m = json::object();
    m["event"] = event;
    m["source"] = source_label;
    m["payload"] = plain_json(payload);
    return to_json_text(m);
}

}  // namespace tlw::shell
