// The updater plug-in: "check" and "download_and_install" run the updater on a worker thread so the
// window never waits on the network; answers and download events come back on the main thread.
// The page names an offered release by the id the check gave it, never by an address of its own.
#include <glib.h>

#include <thread>

#include "base/panic.hpp"
#include "log/log.hpp"
#include "shell/main_thread.hpp"
#include "shell/plugins/args.hpp"

namespace tlw::shell {
namespace {

using Call = std::shared_ptr<PluginCall>;

// Runs `work` on a thread of its own; `done` gets its result on the main thread, and an error or a
// panic rejects the call there instead.
template <class T>
void in_background(const Call& c, std::function<T()> work, std::function<void(T)> done) {
    std::thread([c, work = std::move(work), done = std::move(done)] {
        try {
            auto result = std::make_shared<T>(work());
            on_main_thread([c, result, done] {
                try {
                    done(std::move(*result));
                } catch (const Error& e) {
                    c->reject(e.what());
                }
            });
        } catch (const Error& e) {
            std::string text = e.what();
            on_main_thread([c, text] { c->reject(text); });
        } catch (...) {
            std::string text = handle_caught_panic();
            on_main_thread([c, text] { c->reject(text); });
        }
    }).detach();
}

void send_event(Shell* shell, const std::string& label, const std::string& event, json payload) {
    on_main_thread([shell, label, event, payload = std::move(payload)] {
        if (Window* w = shell->window(label)) {
            json message = {{"event", event}, {"source", label}, {"payload", payload}};
            shell->deliver(*w, to_json_text(message));
        }
    });
}

}  // namespace

void register_updater_ops(Shell& s) {
    s.add_plugin("updater", "check", [](const Call& c) {
        updater::UpdaterSettings settings = c->shell->update_settings;
        std::string current = c->shell->app_version;
        in_background<std::optional<updater::UpdateRecord>>(
            c, [settings, current] { return updater::check_for_update(settings, current); },
            [c](std::optional<updater::UpdateRecord> offered) {
            if (!offered) {
                c->resolve(Reply(json(nullptr)));
                return;
            }
            std::int64_t rid = c->shell->next_update_id++;
            json answer = updater::to_json(*offered);
            answer["rid"] = rid;
            c->shell->offered_updates[rid] = std::move(*offered);
            c->resolve(Reply(answer));
            });
    });
    s.add_plugin("updater", "download_and_install", [](const Call& c) {
        std::int64_t rid = plugin_args::integer(*c, "rid");
        std::string event = plugin_args::text(*c, "onEvent");
        auto it = c->shell->offered_updates.find(rid);
        if (it == c->shell->offered_updates.end()) {
            throw Error("update failed: no release with id " + std::to_string(rid) + " was offered");
        }
        updater::UpdateRecord record = it->second;
        updater::UpdaterSettings settings = c->shell->update_settings;
        std::filesystem::path target = c->shell->install_target;
        Shell* shell = c->shell;
        std::string label = c->window_label;
        in_background<bool>(
            c,
            [=] {
            updater::DownloadEvents events;
            events.started = [=](std::optional<std::uint64_t> total) {
                send_event(shell, label, event,
                           {{"event", "Started"}, {"contentLength", total ? json(*total) : json(nullptr)}});
            };
            events.progress = [=](std::size_t n) {
                send_event(shell, label, event, {{"event", "Progress"}, {"chunkLength", n}});
            };
            events.finished = [=] { send_event(shell, label, event, {{"event", "Finished"}}); };
            log::info("tlw::shell", "[updater] installing " + record.version + " over " + target.string());
            updater::download_and_install(settings, record, target, events);
            return true;
            },
            [c](bool) { c->resolve(Reply(json(nullptr))); });
    });
}

}  // namespace tlw::shell
