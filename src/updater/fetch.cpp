/*
 * Downloads one https body into memory, and returns it only if the status is 2xx and the size
 * agrees with the announced length, when there is one. Failures leave as Error, with GLib's own
 * message appended where a call supplied one. The started callback runs once, after the status
 * check and before the first read; progress runs after each chunk has been stored.
 */
#include "updater/fetch.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "base/errors.hpp"
#include "shell/gobject.hpp"

namespace tlw::updater {
namespace {

using shell::GRef;

// Receives the GError of one GLib call. raise copies the message into the exception, and the
// destructor frees the GError afterwards, during unwinding.
struct ErrorOwner {
    GError* error = nullptr;
    ~ErrorOwner() {
        if (error) {
            g_error_free(error);
        }
    }
    [[noreturn]] void raise(const std::string& what) const {
        throw Error(what + (error ? std::string(": ") + error->message : std::string()));
    }
};

// Keeps a fresh main context current on this thread while the synchronous session runs.
struct ThreadContext {
    // Initialised before the constructor body runs, so the push below has a context to work on.
    GMainContext* context = g_main_context_new();
    ThreadContext() { g_main_context_push_thread_default(context); }
    ~ThreadContext() {
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }
};

}  // namespace

std::vector<std::uint8_t> https_get(const std::string& url, const FetchOptions& options, const FetchEvents& events) {
    if (url.rfind("https://", 0) != 0) {
        throw Error("insecure update address refused: " + url);
    }
    // Declared before the session, message and stream so that it is destroyed last, while they are
    // released with the context still current.
    ThreadContext context;
    GRef<SoupSession> session(
        soup_session_new_with_options("timeout", options.timeout_s, "idle-timeout", options.timeout_s, nullptr));
    if (!options.ca_file.empty()) {
        ErrorOwner err;
        GRef<GTlsDatabase> db(g_tls_file_database_new(options.ca_file.c_str(), &err.error));
        if (!db) {
            err.raise("could not read the trusted authorities file");
        }
        soup_session_set_tls_database(session.get(), db.get());
    }
    GRef<SoupMessage> message(soup_message_new("GET", url.c_str()));
    if (!message) {
        throw Error("invalid update address: " + url);
    }
    ErrorOwner err;
    GRef<GInputStream> body(soup_session_send(session.get(), message.get(), nullptr, &err.error));
    if (!body) {
        err.raise("error sending request for url (" + url + ")");
    }
    guint status = soup_message_get_status(message.get());
    if (status < 200 || status >= 300) {
        const char* reason = soup_message_get_reason_phrase(message.get());
        throw Error("update server answered " + std::to_string(status) + (reason ? std::string(" ") + reason : "") +
                    " for " + url);
    }
    goffset length = soup_message_headers_get_content_length(soup_message_get_response_headers(message.get()));
    std::optional<std::uint64_t> total;
    // libsoup reports 0 when no content length is known, so that case and a true zero both leave
    // `total` empty.
    if (length > 0) {
        total = static_cast<std::uint64_t>(length);
    }
    if (events.started) {
        events.started(total);
    }
    std::vector<std::uint8_t> data;
    if (total) {
        data.reserve(static_cast<size_t>(*total));
    }
    std::vector<std::uint8_t> chunk(64 * 1024);
    while (true) {
        // A new owner for each read, since GLib expects the error pointer to be null on entry.
        ErrorOwner read_err;
        gssize n = g_input_stream_read(body.get(), chunk.data(), chunk.size(), nullptr, &read_err.error);
        if (n < 0) {
            read_err.raise("error decoding response body (connection interrupted)");
        }
        if (n == 0) {
            break;
        }
        data.insert(data.end(), chunk.begin(), chunk.begin() + n);
        if (events.progress) {
            events.progress(static_cast<std::size_t>(n));
        }
    }
    // A zero read only says the stream ended. With 1000 bytes announced and 600 received, this
    // throws instead of returning a cut-off body.
    if (total && data.size() != *total) {
        throw Error("incomplete download: the connection closed after " + std::to_string(data.size()) + " of " +
                    std::to_string(*total) + " bytes");
    }
    return data;
}

}  // namespace tlw::updater
