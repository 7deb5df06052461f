// The command bridge: requests from a window's page arrive through its content manager's "tlw"
// message handler and are answered through the message's reply. Only the application's own pages
// are served: a request must come from a view showing the application origin and carry the
// launch key. Names beginning "plugin:" are shell operations, checked against the capability and
// run here on the main thread; every other name goes to the dispatcher through the shell's worker,
// in arrival order, so a long command never freezes a window.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/errors.hpp"
#include "base/panic.hpp"
#include "shell/bridge_codec.hpp"
#include "shell/gobject.hpp"
#include "shell/main_thread.hpp"
#include "shell/shell.hpp"

namespace tlw::shell {
namespace {

std::string property_text(JSCValue* object, const char* name) {
    GRef<JSCValue> v(jsc_value_object_get_property(object, name));
    if (!v || !jsc_value_is_string(v.get())) {
        return {};
    }
    GString_ s(jsc_value_to_string(v.get()));
    return s ? std::string(s.get()) : std::string();
}

// Keeps the reply and its JavaScript context until the request is answered, maybe later, and lets
// go of both as soon as it is, or when its window closes: the page's reply and script context are
// never kept past their answer or their window. Touched on the main thread only.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    GRef<JSCContext> context;
    PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() { error("the request was dropped"); }
    void value(const std::string& text) {
        if (!reply) {
            return;
        }
        // The value copies the text; the bytes only lend it.
        GBytes* bytes = g_bytes_new_static(text.data(), text.size());
        GRef<JSCValue> v(jsc_value_new_string_from_bytes(context.get(), bytes));
        g_bytes_unref(bytes);
        webkit_script_message_reply_return_value(reply, v.get());
        v.reset();
        release();
    }
    void error(const std::string& text) {
        if (!reply) {
            return;
        }
        webkit_script_message_reply_return_error_message(reply, text.c_str());
        release();
    }
    /// Lets go without an answer.
    void release() {
        if (reply) {
            webkit_script_message_reply_unref(reply);
            reply = nullptr;
        }
        context.reset();
    }
};

// The reply and the page's script context belong to the main thread: the script engine's string
// tables are per thread, so releasing them elsewhere reads another thread's table. The worker keeps
// a reference to a request until its job is destroyed, which can come after the main thread has
// answered and let go of its own; so the last release always hops to the main thread.
std::shared_ptr<PendingReply> make_pending(WebKitScriptMessageReply* reply, JSCContext* context) {
    return std::shared_ptr<PendingReply>(new PendingReply(reply, context),
                                         [](PendingReply* p) { on_main_thread([p] { delete p; }); });
}

// The requests of each window that may still be unanswered (main thread only).
std::unordered_map<const Window*, std::vector<std::weak_ptr<PendingReply>>>& open_requests() {
    static auto* requests = new std::unordered_map<const Window*, std::vector<std::weak_ptr<PendingReply>>>;
    return *requests;
}

void track(const Window& w, const std::shared_ptr<PendingReply>& pending) {
    auto& list = open_requests()[&w];
    if (list.size() >= 64) {
        std::erase_if(list, [](const std::weak_ptr<PendingReply>& p) {
            auto live = p.lock();
            return !live || !live->reply;
        });
    }
    list.push_back(pending);
}

// The page's text of an answer, a Reply or an Outcome: raw bytes, JSON written by the command, or a
// JSON value.
template <class Answer>
std::string reply_text(Answer&& r) {
    if (r.is_raw) return encode_raw_reply(r.raw);
    return r.is_text ? encode_text_reply(std::move(r.text)) : encode_reply(r.value);
}

void run_plugin(Window& w, const std::string& name, Payload payload, const std::shared_ptr<PendingReply>& pending) {
    Shell& shell = *w.shell;
    if (!shell.capability->allows(name, w.label, true) && !shell.test_grants.contains(name)) {
        pending->error(acl_refusal_text(name));
        return;
    }
    auto op = shell.plugins.find(name);
    if (op == shell.plugins.end()) {
        pending->error(not_found_text(name));
        return;
    }
    auto call = std::make_shared<PluginCall>();
    call->shell = &shell;
    call->operation = name;
    call->window_label = w.label;
    call->args = payload.value.is_object() ? std::move(payload.value) : json::object();
    call->resolve = [pending](Reply r) { pending->value(reply_text(r)); };
    call->reject = [pending](std::string e) { pending->error(e); };
    try {
        op->second(call);
    } catch (const Error& e) {
        call->reject(e.what());
    }
}

// Queues the command behind every request that arrived before it; the worker dispatches it (the
// engine's thread finishes a typesetting command) and encodes the answer, which reaches the page on
// the main thread; there the project watch follows a project the command opened or closed.
void run_command(Shell& shell, std::string name, Payload payload, std::shared_ptr<PendingReply> pending) {
    auto reply = [pending, name](Outcome o) -> std::function<void()> {
        switch (o.kind) {
            case Outcome::Kind::NotFound: return [pending, text = not_found_text(name)] { pending->error(text); };
            case Outcome::Kind::Err: return [pending, text = std::move(o.error)] { pending->error(text); };
            case Outcome::Kind::Ok: {
                return [pending, text = reply_text(std::move(o))] { pending->value(text); };
            }
        }
        return [pending] { pending->error("the request was dropped"); };
    };
    auto answer = [reply, shell = &shell](Outcome o) -> std::function<void()> {
        return [deliver = reply(std::move(o)), shell] {
            deliver();
            if (shell->project_watch) {
                shell->project_watch->follow();
            }
        };
    };
    shell.worker->post_command(std::move(name), std::move(payload), std::move(answer),
                               [pending](const std::string& text) { pending->error(text); });
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* w = static_cast<Window*>(data);
    auto pending = make_pending(reply, jsc_value_get_context(message));
    track(*w, pending);
    try {
        const char* page = webkit_web_view_get_uri(w->view);
        std::string_view page_uri = page ? page : "";
        bool from_app = page_uri.starts_with(kAppOrigin) &&
                        (page_uri.size() == kAppOrigin.size() || page_uri[kAppOrigin.size()] == '/');
        if (!from_app || !jsc_value_is_object(message) || property_text(message, "k") != w->shell->launch_key) {
            std::fprintf(stderr, "tallowby: dropped a request without the launch key from %s\n",
                         page_uri.empty() ? "an unknown page" : std::string(page_uri).c_str());
            pending->release();  // never answered
            return TRUE;
        }
        std::string name = property_text(message, "c");
        std::string args = property_text(message, "a");
        std::string paths = property_text(message, "p");
        std::vector<std::string> blob_store;
        GRef<JSCValue> blobs(jsc_value_object_get_property(message, "b"));
        if (blobs && jsc_value_is_array(blobs.get())) {
            GRef<JSCValue> length(jsc_value_object_get_property(blobs.get(), "length"));
            int n = jsc_value_to_int32(length.get());
            for (int i = 0; i < n; ++i) {
                GRef<JSCValue> item(jsc_value_object_get_property_at_index(blobs.get(), static_cast<guint>(i)));
                GString_ s(jsc_value_to_string(item.get()));
                blob_store.emplace_back(s ? s.get() : "");
            }
        }
        std::vector<std::string_view> blob_views(blob_store.begin(), blob_store.end());
        Payload payload;
        try {
            payload = decode_payload(args, paths, blob_views);
        } catch (const Error& e) {
            pending->error(e.what());
            return TRUE;
        }
        if (name.starts_with("plugin:")) {
            run_plugin(*w, name, std::move(payload), pending);
        } else {
            run_command(*w->shell, std::move(name), std::move(payload), pending);
        }
    } catch (...) {
        pending->error(handle_caught_panic());
    }
    return TRUE;
}

}  // namespace

void release_window_requests(const Window& w) {
    auto it = open_requests().find(&w);
    if (it == open_requests().end()) {
        return;
    }
    for (const auto& p : it->second) {
        if (auto live = p.lock()) {
            live->error("the window was closed");
        }
    }
    open_requests().erase(it);
}

void attach_bridge(Window& w, void* content_manager) {
    auto* ucm = static_cast<WebKitUserContentManager*>(content_manager);
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "tlw", nullptr);
    g_signal_connect(ucm, "script-message-with-reply-received::tlw", G_CALLBACK(on_message), &w);
}

}  // namespace tlw::shell
