#pragma once
// services — what the shell asks of the desktop, behind interfaces so that the test build can
// answer without windows: native dialogs, and opening addresses and folders with the desktop.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json_io.hpp"

typedef struct _GtkWindow GtkWindow;

namespace tlw::shell {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without dots
};

struct OpenDialogRequest {
    std::string title;
    std::optional<std::string> default_path;
    bool directory = false;
    bool multiple = false;
    std::vector<FileFilter> filters;
};

struct SaveDialogRequest {
    std::string title;
    std::optional<std::string> default_path;
    std::vector<FileFilter> filters;
};

struct MessageDialogRequest {
    std::string title;
    std::string message;
    std::string kind = "info";  // "info", "warning", "error"
    std::string ok_label = "OK";
    std::optional<std::string> cancel_label;  // a second button when set
};

/// Native dialogs. Each answers once, later, on the main thread; a dialog that was dismissed
/// answers no paths / no path / false.
class DialogService {
public:
    virtual ~DialogService() = default;
    virtual void open(GtkWindow* parent, const OpenDialogRequest& request,
                      std::function<void(std::vector<std::string>)> done) = 0;
    virtual void save(GtkWindow* parent, const SaveDialogRequest& request,
                      std::function<void(std::optional<std::string>)> done) = 0;
    /// Answers true when the first button was chosen.
    virtual void message(GtkWindow* parent, const MessageDialogRequest& request, std::function<void(bool)> done) = 0;
};

/// Opening things with the desktop's default handlers.
class DesktopService {
public:
    virtual ~DesktopService() = default;
    /// Opens an address with its default handler; throws Error with the desktop's message.
    virtual void open_uri(const std::string& uri) = 0;
    /// Shows a file or folder selected in the file manager.
    virtual void reveal(const std::string& path) = 0;
};

/// The real dialogs (GTK) and desktop (GIO).
std::unique_ptr<DialogService> make_native_dialogs();
std::unique_ptr<DesktopService> make_native_desktop();

}  // namespace tlw::shell
