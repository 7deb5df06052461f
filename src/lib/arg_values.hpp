#pragma once
// arg_values — how a typed argument record (lib/command_args.hpp, generated from the command table
// at build time) takes over the values the dispatcher decoded. By then every value has the form its
// table type promises (an integer in range, a byte array as a binary value, rows of the right
// length), so nothing here checks or fails; the decoded vector is consumed, strings and bytes moved.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json_io.hpp"

namespace tlw::args {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

/// One decoded value as T; an optional T is empty for null.
template <class T>
T take(json& v) {
    if constexpr (is_optional<T>::value) {
        if (v.is_null()) {
            return std::nullopt;
        }
        return take<typename T::value_type>(v);
    } else if constexpr (std::is_same_v<T, json>) {
        return std::move(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return std::move(v.get_ref<std::string&>());
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
        return std::move(static_cast<std::vector<std::uint8_t>&>(v.get_binary()));
    } else {
        return v.get<T>();
    }
}

/// One decoded value of an optional argument with a default: the default for null.
template <class T>
T take_or(json& v, T fallback) {
    return v.is_null() ? fallback : take<T>(v);
}

}  // namespace tlw::args
