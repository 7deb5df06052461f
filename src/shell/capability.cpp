/*
 * Decides what a page may do, by two separate mechanisms. Operation grants come from constant
 * tables expanded once into a map, and a call passes when its name is in the map and both origin
 * and window label fit. File access compares a resolved path, split into names, with compiled
 * patterns; that list can grow at run time, so a mutex guards it. Both rely on the same wildcard
 * matcher, as does the test for addresses to open. Names and paths that fit no entry are refused.
 */
#include "shell/capability.hpp"

#include <algorithm>
#include <functional>
#include <initializer_list>

#include "base/errors.hpp"
#include "base/paths.hpp"

namespace tlw::shell {
namespace {

struct Permission {
    const char* area;
    std::initializer_list<const char*> operations;
};

// Each permission adds one grant to each operation it names; the same operation may be granted
// by two permissions (an area's defaults and its own permission), which decides the same way.
const Permission kPermissions[] = {
    // core:default: the default set of each core area
    {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version", "shell_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu", "set_show_menu_on_left_click",
      "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"available_monitors",
      "current_monitor",
      "cursor_position",
      "get_all_windows",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "theme",
      "title"}},
    // core:window:allow-create, allow-close, allow-minimize; core:webview:allow-create-webview-window
    {"window", {"create"}},
    {"window", {"close"}},
    {"window", {"minimize"}},
    {"webview", {"create_webview_window"}},
    // dialog:default
    {"dialog", {"message", "open", "save"}},
    // fs:default, then fs:allow-exists, -mkdir, -read-dir, -read-text-file, -write-text-file,
    // -write-file and -remove
    {"fs",
     {"exists", "mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next"}},
    {"fs", {"exists"}},
    {"fs", {"mkdir"}},
    {"fs", {"read_dir"}},
    {"fs", {"read_text_file"}},
    {"fs", {"write_text_file"}},
    {"fs", {"write_file", "open", "write"}},
    {"fs", {"remove"}},
    // opener:default, process:default, updater:default; nothing of the log plug-in
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"process", {"exit", "restart"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
};

// A pattern without "*" fits one label only: "main" does not cover "main2", while "stats*" covers
// both "stats" and "stats-2".
const char* kWindowPatterns[] = {"analyse*",    "chapters*", "heatmap*",     "import*", "main",     "pacing*",
                                 "paragraphs*", "print*",    "readability*", "stats*",  "timeflow*"};

// Drops the root and the empty part that a trailing slash leaves, so "/home/u/" becomes {"home",
// "u"}. Names such as ".." are kept, which is why paths are resolved before they come here.
std::vector<std::string> split_names(const std::filesystem::path& p) {
    std::vector<std::string> names;
    for (const auto& part : p) {
        std::string s = part.string();
        if (!s.empty() && s != "/") {
            names.push_back(s);
        }
    }
    return names;
}

// "*" within one name; never matches a leading dot.
bool name_glob(std::string_view pattern, std::string_view name) {
    // A hidden name needs a pattern that itself starts with a dot: "*" refuses ".config", but
    // ".c*" accepts it.
    if (!name.empty() && name.front() == '.' && !pattern.empty() && pattern.front() != '.') {
        return false;
    }
    return label_glob_match(pattern, name);
}

// weakly_canonical follows links in the part of the path that exists and normalizes the rest, so a
// file about to be created can be judged too.
std::filesystem::path resolved(const std::filesystem::path& p) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : canonical;
}

}  // namespace

bool label_glob_match(std::string_view pattern, std::string_view label) {
    // Iterative wildcard match with one backtrack point: linear enough for labels and names.
    std::size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
    while (l < label.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star first takes an empty run; star and mark remember where to resume if that
            // proves too short. A later star replaces them, as an earlier one never needs to be
            // retried.
            star = p++;
            mark = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            // Gives the last star one more character and tries again. With "*ab" on "aab", the
            // second "a" fails against "b", the star takes the first "a", and the rest then fits.
            p = star + 1;
            l = ++mark;
        } else {
            return false;
        }
    }
    // The label is used up, so whatever remains of the pattern must be stars, each standing for an
    // empty run.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

std::string acl_refusal_text(std::string_view operation) {
    return "Command " + std::string(operation) + " not allowed by ACL";
}

Capability::Capability() {
    for (const char* w : kWindowPatterns) {
        windows_.emplace_back(w);
    }
    std::sort(windows_.begin(), windows_.end());
    for (const auto& perm : kPermissions) {
        for (const char* op : perm.operations) {
            // Naming an operation twice appends a second grant: "plugin:fs|exists" ends up with
            // two. Each grant points at this object's own windows_, so a copied Capability would
            // hold grants that still refer to the original's list.
            allowed_[std::string("plugin:") + perm.area + "|" + op].push_back(Grant{&windows_, true});
        }
    }
}

const Capability& Capability::standard() {
    static const Capability c;
    return c;
}

// One grant must satisfy both conditions, origin and label. "plugin:fs|remove" from "stats-2" on
// the application origin passes through "stats*"; the same call from another origin fails, as the
// constructor marks every grant app_origin_only.
bool Capability::allows(std::string_view operation, std::string_view window_label, bool from_app_origin) const {
    auto matches = [&](const std::vector<Grant>& grants) {
        return std::any_of(grants.begin(), grants.end(), [&](const Grant& g) {
            if (g.app_origin_only && !from_app_origin) {
                return false;
            }
            return std::any_of(g.windows->begin(), g.windows->end(),
                               [&](const std::string& w) { return label_glob_match(w, window_label); });
        });
    };
    // Denials are consulted first, so a matching one outweighs any number of grants.
    if (auto d = denied_.find(operation); d != denied_.end() && matches(d->second)) {
        return false;
    }
    auto a = allowed_.find(operation);
    return a != allowed_.end() && matches(a->second);
}

std::vector<std::string> Capability::granted_operations() const {
    std::vector<std::string> out;
    // The map's keys are unique and ordered, so the result is sorted and an operation with several
    // grants appears once.
    for (const auto& [name, grants] : allowed_) {
        out.push_back(name);
    }
    return out;
}

std::size_t Capability::grant_count(std::string_view operation) const {
    auto a = allowed_.find(operation);
    return a == allowed_.end() ? 0 : a->second.size();
}

FsScope::FsScope(const std::vector<std::string>& allow_patterns, const ScopeDirs& dirs) {
    for (const auto& p : allow_patterns) {
        allow_.push_back(compile(p, dirs));
    }
}

std::vector<std::string> FsScope::standard_patterns() {
    return {"$APPDATA",      "$APPDATA/**",  "$APPLOCALDATA", "$APPLOCALDATA/**", "$APPCONFIG",
            "$APPCONFIG/**", "$DOCUMENT/**", "$HOME/**",      "$DESKTOP/**",      "$DOWNLOAD/**"};
}

// Requests are compared in resolved form, so the stored folder must be resolved as well, or one
// reached through a link would never match. Literal parts keep a "*" in a real folder name from
// acting as a wildcard.
FsScope::Pattern FsScope::literal_path(const std::filesystem::path& p) {
    Pattern out;
    for (auto& n : split_names(resolved(p))) {
        out.push_back(Part{n, true});
    }
    return out;
}

FsScope::Pattern FsScope::compile(const std::string& pattern, const ScopeDirs& dirs) {
    const std::pair<std::string_view, const std::filesystem::path*> vars[] = {{"$APPLOCALDATA", &dirs.app_local_data},
                                                                              {"$APPCONFIG", &dirs.app_config},
                                                                              {"$APPDATA", &dirs.app_data},
                                                                              {"$DOCUMENT", &dirs.document},
                                                                              {"$DESKTOP", &dirs.desktop},
                                                                              {"$DOWNLOAD", &dirs.download},
                                                                              {"$HOME", &dirs.home}};
    Pattern out;
    std::string_view rest = pattern;
    for (const auto& [name, dir] : vars) {
        if (rest.starts_with(name) && (rest.size() == name.size() || rest[name.size()] == '/')) {
            if (dir->empty()) {
                return Pattern{Part{"", true}};  // a folder the system lacks matches nothing
            }
            out = literal_path(*dir);
            rest.remove_prefix(name.size());
            break;
        }
    }
    for (auto& n : split_names(std::filesystem::path(std::string(rest)))) {
        out.push_back(Part{n, false});
    }
    return out;
}

// Succeeds only if pattern and names run out together, so a pattern for a folder alone does not
// cover the files in it.
bool FsScope::match(const Pattern& pattern, const std::vector<std::string>& names) {
    // Walks both lists; "**" tries every number of names (none beginning with a dot).
    std::function<bool(std::size_t, std::size_t)> go = [&](std::size_t pi, std::size_t ni) -> bool {
        if (pi == pattern.size()) {
            return ni == names.size();
        }
        const Part& part = pattern[pi];
        // A literal part spelled "**" is compared as an ordinary name instead.
        if (!part.literal && part.text == "**") {
            // A final "**" reaches below its folder, not the folder itself.
            std::size_t first = pi + 1 == pattern.size() ? ni + 1 : ni;
            // A final "**" must consume at least one name. For {home, u, **}, the names {home, u}
            // fail here because none is left, and {home, u, .x} fails on the dot.
            for (std::size_t k = ni; k < first; ++k) {
                if (k == names.size() || names[k].starts_with('.')) {
                    return false;
                }
            }
            // Tries the rest of the pattern after each possible length, shortest first. With
            // {home, u, a, b} the final "**" takes "a", fails because "b" remains, then takes "b"
            // and succeeds.
            for (std::size_t k = first;; ++k) {
                if (go(pi + 1, k)) {
                    return true;
                }
                if (k == names.size() || names[k].starts_with('.')) {
                    return false;
                }
            }
        }
        if (ni == names.size()) {
            return false;
        }
        bool ok = part.literal ? part.text == names[ni] : name_glob(part.text, names[ni]);
        return ok && go(pi + 1, ni + 1);
    };
    return go(0, 0);
}

bool FsScope::allows(const std::filesystem::path& absolute) const {
    // Resolving touches the file system, so it is done before the lock is taken; the mutex covers
    // just the walk over the patterns.
    auto names = split_names(resolved(absolute));
    std::lock_guard<std::mutex> g(mutex_);
    return std::any_of(allow_.begin(), allow_.end(), [&](const Pattern& p) { return match(p, names); });
}

std::filesystem::path FsScope::check(const std::string& given, const std::optional<std::filesystem::path>& base) const {
    std::filesystem::path p(checked_path_text(given));
    if (p.is_relative() && base) {
        p = *base / p;
    }
    // Without a base, a relative path is taken from the process's current directory. Links are
    // resolved only in the copy that allows makes, so the result and the error text keep the
    // path's own link names.
    p = std::filesystem::absolute(p).lexically_normal();
    if (!allows(p)) {
        throw Error("forbidden path: " + p.string());
    }
    return p;
}

void FsScope::allow_file(const std::filesystem::path& file) {
    std::lock_guard<std::mutex> g(mutex_);
    // The pattern is entirely literal and so fits this one path. The file need not exist yet,
    // which suits a name chosen for saving.
    allow_.push_back(literal_path(file));
}

void FsScope::allow_directory(const std::filesystem::path& folder) {
    // For /home/u/p this gives {home, u, p} and {home, u, p, *}: "p/a" is reached, while "p/a/b"
    // and "p/.x" are not. Both are added under one lock, so a concurrent check sees neither or
    // both.
    Pattern self = literal_path(folder);
    Pattern entries = self;
    entries.push_back(Part{"*", false});
    std::lock_guard<std::mutex> g(mutex_);
    allow_.push_back(std::move(self));
    allow_.push_back(std::move(entries));
}

bool opener_url_allowed(std::string_view url) {
    for (std::string_view p : {"mailto:*", "tel:*", "http://*", "https://*"}) {
        if (label_glob_match(p, url)) {
            return true;
        }
    }
    return false;
}

std::string opener_refusal_text(std::string_view url) { return "Not allowed to open url " + std::string(url); }

}  // namespace tlw::shell
