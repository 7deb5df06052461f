#pragma once
// capability — which shell operations a window may call, and which files and addresses the
// file-system and opener operations may reach. The grant table is built once from constants; a
// request is judged by the label of the calling window and by whether its page comes from the
// application origin (no other page holds a grant). Application commands stand outside it.
// Uses no GTK.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tlw::shell {

/// Glob over a whole label: "*" stands for any run of characters (the empty run too); every other
/// character stands for itself, with case.
bool label_glob_match(std::string_view pattern, std::string_view label);

/// The refusal text of an operation that the calling window is not granted.
std::string acl_refusal_text(std::string_view operation);

/// The grant table: full operation names ("plugin:fs|read_text_file") to their grants.
class Capability {
public:
    /// The application's one capability.
    static const Capability& standard();

    /// True when a window with this label, showing a page of the application origin, may call it.
    bool allows(std::string_view operation, std::string_view window_label, bool from_app_origin) const;
    /// Every granted operation name, sorted.
    std::vector<std::string> granted_operations() const;
    /// The window label patterns, sorted.
    const std::vector<std::string>& window_patterns() const { return windows_; }
    /// Number of grants held for one operation (several permissions may grant it).
    std::size_t grant_count(std::string_view operation) const;

private:
    struct Grant {
        const std::vector<std::string>* windows;
        bool app_origin_only;
    };
    std::vector<std::string> windows_;
    std::map<std::string, std::vector<Grant>, std::less<>> allowed_;
    std::map<std::string, std::vector<Grant>, std::less<>> denied_;
    Capability();
};

/// The folders the file-system scope's variables stand for.
struct ScopeDirs {
    std::filesystem::path app_data;        // $APPDATA
    std::filesystem::path app_local_data;  // $APPLOCALDATA
    std::filesystem::path app_config;      // $APPCONFIG
    std::filesystem::path document;        // $DOCUMENT
    std::filesystem::path home;            // $HOME
    std::filesystem::path desktop;         // $DESKTOP
    std::filesystem::path download;        // $DOWNLOAD
};

/// The file-system scope: an allow list of path patterns, fixed at start-up, widened by the files
/// and folders the user picks in dialogs until the process ends. "**" reaches any depth, "*" any
/// run within one name; no wildcard matches a name that begins with a dot. Paths are checked after
/// ".." and symbolic links are resolved, so neither leads out of an allowed folder.
class FsScope {
public:
    FsScope(const std::vector<std::string>& allow_patterns, const ScopeDirs& dirs);

    /// The application's allow list, in order.
    static std::vector<std::string> standard_patterns();

    /// The absolute path for a page's path (joined to `base` when given and the path is relative),
    /// or Error("forbidden path: PATH") when the scope does not reach it.
    std::filesystem::path check(const std::string& given, const std::optional<std::filesystem::path>& base) const;
    /// True when the scope reaches this absolute path.
    bool allows(const std::filesystem::path& absolute) const;

    /// A file the user chose in a dialog.
    void allow_file(const std::filesystem::path& file);
    /// A folder the user chose: the folder and its entries, not deeper.
    void allow_directory(const std::filesystem::path& folder);

private:
    struct Part {
        std::string text;
        bool literal;  // a folder a variable stood for, or an added path: no wildcards inside
    };
    using Pattern = std::vector<Part>;
    static Pattern compile(const std::string& pattern, const ScopeDirs& dirs);
    static Pattern literal_path(const std::filesystem::path& p);
    static bool match(const Pattern& pattern, const std::vector<std::string>& names);
    mutable std::mutex mutex_;
    std::vector<Pattern> allow_;
};

/// The opener's scope: "mailto:*", "tel:*", "http://*" and "https://*" over the whole address.
bool opener_url_allowed(std::string_view url);

/// The refusal text of an address outside the opener's scope.
std::string opener_refusal_text(std::string_view url);

}  // namespace tlw::shell
