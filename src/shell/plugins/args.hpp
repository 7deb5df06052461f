/*
 * Reads JSON arguments in two manners, both built on `find`. The readers that take the call throw
 * through `invalid` on a wrong type, while those that take a plain object, used for the options,
 * fall back silently.
 */
#pragma once
// Reading a plug-in call's arguments: a missing or mistyped argument rejects the call with a text
// that names the key and the operation, like the dispatcher's.
#include <filesystem>
#include <optional>
#include <string>

#include "base/errors.hpp"
#include "shell/shell.hpp"

namespace tlw::shell::plugin_args {

// An explicit null counts as missing. The pointer refers into `obj`, so it must not outlive it.
inline const json* find(const json& obj, const char* key) {
    if (!obj.is_object()) {
        return nullptr;
    }
    auto it = obj.find(key);
    return it == obj.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] inline void invalid(const PluginCall& c, const char* key, const std::string& why) {
    throw Error("invalid args `" + std::string(key) + "` for command `" + c.operation + "`: " + why);
}

inline std::string text(const PluginCall& c, const char* key) {
    const json* v = find(c.args, key);
    if (!v) {
        invalid(c, key, "command " + c.operation + " missing required key " + key);
    }
    if (!v->is_string()) {
        invalid(c, key, "expected a string");
    }
    return v->get<std::string>();
}

// Missing gives `nullopt`, but a present value of another type still rejects the call.
inline std::optional<std::string> opt_text(const PluginCall& c, const char* key) {
    const json* v = find(c.args, key);
    if (!v) {
        return std::nullopt;
    }
    if (!v->is_string()) {
        invalid(c, key, "expected a string");
    }
    return v->get<std::string>();
}

inline std::int64_t integer(const PluginCall& c, const char* key) {
    const json* v = find(c.args, key);
    if (!v) {
        invalid(c, key, "command " + c.operation + " missing required key " + key);
    }
    // The test is on the JSON type, so 3 is accepted while 3.0 and "3" are rejected.
    if (!v->is_number_integer()) {
        invalid(c, key, "expected an integer");
    }
    return v->get<std::int64_t>();
}

inline const json& options(const PluginCall& c) {
    // Static, so that the returned reference stays valid when the call has no options object.
    static const json empty = json::object();
    const json* v = find(c.args, "options");
    return v && v->is_object() ? *v : empty;
}

inline bool flag(const json& obj, const char* key, bool fallback = false) {
    const json* v = find(obj, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

// Unlike `opt_text`, a value of another type is treated as missing.
inline std::optional<std::string> opt_text_in(const json& obj, const char* key) {
    const json* v = find(obj, key);
    return v && v->is_string() ? std::optional<std::string>(v->get<std::string>()) : std::nullopt;
}

}  // namespace tlw::shell::plugin_args
