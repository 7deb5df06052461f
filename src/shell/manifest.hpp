#pragma once
// manifest — the application's identity and its declared window, fixed when it is built.
#include <string_view>

namespace tlw::shell::manifest {

inline constexpr std::string_view kProductName = "Tallowby";
inline constexpr std::string_view kVersion = "0.1.23";
inline constexpr std::string_view kIdentifier = "com.tallowby.app";
inline constexpr std::string_view kPackageName = "tallowby";
inline constexpr std::string_view kDescription = "An authors writing app";

// The window that exists at start-up.
inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kMainUrl = "index.html";
inline constexpr int kMainWidth = 1280;
inline constexpr int kMainHeight = 800;
inline constexpr bool kMainMaximized = true;

// The updater's settings, read by the updater plug-in.
inline constexpr std::string_view kUpdateEndpoint = "https://updates.tallowby.app/latest.json";
// The update signature public key: base64 of the minisign public-key file whose secret key signs
// releases (the secret key is kept by the release maker, never in the repository).
inline constexpr std::string_view kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMjEzNzFBRDc0Mjg0NkQwNgpSV1FHYllSQzF4bzNJU1dRcmdzOThaaHY3bHAzaG"
    "tOdVg4M0RoenRjcFZRazlDTi9hNzJXRzBYSQo=";
inline constexpr std::string_view kUpdateInstallMode = "passive";

}  // namespace tlw::shell::manifest
