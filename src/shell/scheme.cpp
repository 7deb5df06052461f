// URL schemes of the web context: the application origin, served from the embedded asset table,
// and the back end's "tlw" and "tlw-image", served by the handlers in their slots. The application's
// assets are answered here on the main thread (no lock, no database); the back end's requests run on
// the shell's worker in arrival order, among the commands, and are finished back on the main thread.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "base/panic.hpp"
#include "shell/gobject.hpp"
#include "shell/main_thread.hpp"
#include "shell/shell.hpp"

namespace tlw::shell {
namespace {

const char* reason_for(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        default: return status >= 500 ? "Internal Server Error" : "";
    }
}

void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type,
            const std::vector<std::pair<std::string, std::string>>& headers, std::vector<std::uint8_t> body) {
    gsize size = body.size();
    auto* heap = new std::vector<std::uint8_t>(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(
        heap->data(), heap->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, heap);
    GRef<GInputStream> in(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GRef<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(in.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason_for(status));
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // A bodiless answer (304) names no type rather than an empty one.
    if (!content_type.empty()) {
        webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
        soup_message_headers_replace(h, "Content-Type", content_type.c_str());
    }
    for (const auto& [name, value] : headers) {
        soup_message_headers_append(h, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), h);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_panic(WebKitURISchemeRequest* request, const std::string& message) {
    finish(request, 500, "text/plain", {}, std::vector<std::uint8_t>(message.begin(), message.end()));
}

void on_app_scheme(WebKitURISchemeRequest* request, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    try {
        AssetAnswer a = resolve_asset(*shell->assets, webkit_uri_scheme_request_get_uri(request));
        std::vector<std::pair<std::string, std::string>> headers = {
            {"Access-Control-Allow-Origin", std::string(kAppOrigin)}};
        if (!a.content_security_policy.empty()) {
            headers.emplace_back("Content-Security-Policy", a.content_security_policy);
        }
        finish(request, a.status, a.content_type, headers, std::move(a.body));
    } catch (...) {
        finish_panic(request, handle_caught_panic());
    }
}

SchemeRequest read_request(WebKitURISchemeRequest* request) {
    SchemeRequest r;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    r.method = method ? method : "GET";
    r.uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    r.path = path ? path : "";
    if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(request)) {
        SoupMessageHeadersIter it;
        soup_message_headers_iter_init(&it, h);
        const char* name = nullptr;
        const char* value = nullptr;
        while (soup_message_headers_iter_next(&it, &name, &value)) {
            r.headers.emplace_back(name, value);
        }
    }
    if (GRef<GInputStream> body{webkit_uri_scheme_request_get_http_body(request)}) {
        std::uint8_t buf[65536];
        gssize n;
        while ((n = g_input_stream_read(body.get(), buf, sizeof buf, nullptr, nullptr)) > 0) {
            r.body.insert(r.body.end(), buf, buf + n);
        }
    }
    return r;
}

// A back-end request read on the main thread and waiting for its answer. Finished exactly once, on
// the main thread, and let go of there and then; one dropped before its answer (the worker closed
// at exit) fails instead of hanging.
struct PendingRequest {
    GRef<WebKitURISchemeRequest> request;
    explicit PendingRequest(WebKitURISchemeRequest* r) : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    ~PendingRequest() {
        if (request) {
            GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "the request was dropped");
            webkit_uri_scheme_request_finish_error(request.get(), e);
            g_error_free(e);
        }
    }
    void answer(SchemeResponse r) {
        if (request) {
            finish(request.get(), r.status, r.content_type, r.headers, std::move(r.body));
            request.reset();
        }
    }
    void fail(const std::string& message) {
        if (request) {
            finish_panic(request.get(), message);
            request.reset();
        }
    }
};

// The request is the web view's and belongs to the main thread. The worker's job holds a
// reference too, so the last release, wherever it happens, is done on the main thread.
std::shared_ptr<PendingRequest> make_pending(WebKitURISchemeRequest* request) {
    return std::shared_ptr<PendingRequest>(new PendingRequest(request),
                                           [](PendingRequest* p) { on_main_thread([p] { delete p; }); });
}

// Reads the request here, runs the handler on the shell's worker behind every command and request
// that arrived before it (handlers take the project's locks), and finishes it back here.
void serve_backend(WebKitURISchemeRequest* request, Shell* shell, const SchemeHandler& handler, bool cross_origin) {
    auto pending = make_pending(request);
    try {
        if (!handler) {
            pending->answer(SchemeResponse::text(404, "Not found"));
            return;
        }
        auto work = [shell, handler, cross_origin, pending,
                     req = read_request(request)]() mutable -> std::function<void()> {
            SchemeResponse r = handler(shell->states, std::move(req));
            if (cross_origin) {
                // Pages of the application origin fetch these addresses across schemes.
                bool has_origin = false;
                for (const auto& [k, v] : r.headers) {
                    has_origin = has_origin || g_ascii_strcasecmp(k.c_str(), "Access-Control-Allow-Origin") == 0;
                }
                if (!has_origin) {
                    r.headers.emplace_back("Access-Control-Allow-Origin", std::string(kAppOrigin));
                }
            }
            return [pending, r = std::move(r)]() mutable { pending->answer(std::move(r)); };
        };
        shell->worker->post(Job{std::move(work), [pending](const std::string& text) { pending->fail(text); }});
    } catch (...) {
        pending->fail(handle_caught_panic());
    }
}

void on_tlw_scheme(WebKitURISchemeRequest* request, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    serve_backend(request, shell, shell->schemes.preview_page, true);
}

void on_image_scheme(WebKitURISchemeRequest* request, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    serve_backend(request, shell, shell->schemes.image, true);
}

}  // namespace

void register_schemes(Shell& s) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(s.context);
    for (const char* scheme : {kAppScheme, "tlw", "tlw-image"}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    webkit_web_context_register_uri_scheme(s.context, kAppScheme, on_app_scheme, &s, nullptr);
    webkit_web_context_register_uri_scheme(s.context, "tlw", on_tlw_scheme, &s, nullptr);
    webkit_web_context_register_uri_scheme(s.context, "tlw-image", on_image_scheme, &s, nullptr);
}

}  // namespace tlw::shell
