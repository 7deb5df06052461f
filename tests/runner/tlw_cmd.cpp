// tlw-cmd — reads one request per line, {"cmd": NAME, "args": {...}}, runs it through the real
// dispatcher and writes one answer per line: {"ok": VALUE}, {"err": "TEXT"} or {"bytes": "BASE64"}.
// With --test-commands it also registers test-only commands: "test_echo:NAME" decodes like NAME and
// answers the decoded arguments, "test_panic" panics inside a command and "test_error" fails;
// "test_engine_limits" {deadlineMs, memoryLimit} gives the typesetting engine a shorter deadline and a
// lower memory limit, and "test_engine_pid" answers its process id (0 when none runs), so that a
// case can kill it. "test_engine_compile" {markup} compiles the markup as it stands and answers its
// page count, so that a case can give the engine work of a known length (an endless loop).
// "test_export_pdf_broken_face" runs export_pdf with the bold face's bytes cut short, as a face the generator rejects.
// "test_preview_page" {path} hands the path to the "tlw" scheme's handler and answers its status, content type,
// headers, and the body (an SVG body as its size and 64-bit FNV-1a hash, "svg N HASH", so that two answers can be
// compared). A request with a "bytes" member sends a raw byte body instead of the argument object.
// TLW_CMD_RESOURCE_DIR, when set, replaces the resource folder beside the executable (a seed library
// made by a case). TLW_CMD_LOG, when set, writes the log's lines to standard output among the
// answers (for reading a typesetting's phase times by hand).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "base/errors.hpp"
#include "base/panic.hpp"
#include "db/backup.hpp"
#include "format/compile.hpp"
#include "format/engine.hpp"
#include "format/fonts_embedded.hpp"
#include "format/image_ingest.hpp"
#include "lib/commands/export_pdf.hpp"
#include "lib/dispatcher.hpp"
#include "lib/schemes/preview.hpp"
#include "lib/startup.hpp"
#include "log/log.hpp"

namespace {

using tlw::json;

void register_test_commands(tlw::CommandRegistry& registry) {
    for (const auto& spec : tlw::command_table()) {
        registry.add_with_spec("test_echo:" + spec.name, spec, [&spec](const tlw::States&, const tlw::Args& a) {
            json out = json::object();
            for (const auto& arg : spec.args) {
                out[arg.key] = a.value(arg.key);
            }
            return tlw::Reply(out);
        });
    }
    tlw::CommandSpec none;
    registry.add_with_spec("test_panic", none, [](const tlw::States&, const tlw::Args&) -> tlw::Reply {
        tlw::panic("test panic inside a command");
    });
    registry.add_with_spec("test_error", none, [](const tlw::States&, const tlw::Args&) -> tlw::Reply {
        throw tlw::Error("test error text");
    });
    tlw::CommandSpec limits;
    limits.states = {tlw::StateKind::Format};
    limits.args = {{"deadlineMs", tlw::ArgKind::Integer, false, "integer", {}},
                   {"memoryLimit", tlw::ArgKind::Unsigned, false, "unsigned", {}}};
    registry.add_with_spec("test_engine_limits", limits, [](const tlw::States& s, const tlw::Args& a) {
        s.format->engine->set_deadline(std::chrono::milliseconds(a.value("deadlineMs").get<std::int64_t>()));
        s.format->engine->set_memory_limit(a.value("memoryLimit").get<std::uint64_t>());
        return tlw::Reply(json(nullptr));
    });
    tlw::CommandSpec compile;
    compile.states = {tlw::StateKind::Format};
    compile.args = {{"markup", tlw::ArgKind::String, false, "string", {}}};
    registry.add_with_spec("test_engine_compile", compile, [](const tlw::States& s, const tlw::Args& a) {
        tlw::format::CompileInput input;
        input.markup = a.value("markup").get<std::string>();
        const auto temp = s.handle ? s.handle->temp_dir : std::filesystem::temp_directory_path();
        return tlw::Reply(json(tlw::format::compile_document(*s.format->engine, input, temp)->page_count));
    });
    tlw::CommandSpec pid;
    pid.states = {tlw::StateKind::Format};
    registry.add_with_spec("test_engine_pid", pid, [](const tlw::States& s, const tlw::Args&) {
        return tlw::Reply(json(s.format->engine->pid()));
    });
    for (const auto& spec : tlw::command_table()) {
        if (spec.name != "export_pdf") {
            continue;
        }
        registry.add_with_spec("test_export_pdf_broken_face", spec, [](const tlw::States& s, tlw::Args& a) {
            std::vector<tlw::pdf::FaceBytes> faces;
            for (const auto& face : tlw::format::embedded_serif_faces()) {
                faces.push_back({face.name, face.bytes});
            }
            faces[1].bytes = faces[1].bytes.first(64);
            return tlw::export_pdf_with_faces(s, tlw::args::ExportPdf::from(a.values()), faces);
        });
    }
    tlw::CommandSpec preview;
    preview.states = {tlw::StateKind::App, tlw::StateKind::Format};
    preview.args = {{"path", tlw::ArgKind::String, false, "string", {}}};
    registry.add_with_spec("test_preview_page", preview, [](const tlw::States& s, const tlw::Args& a) {
        tlw::SchemeRequest request;
        request.method = "GET";
        request.uri = "tlw://localhost" + a.value("path").get<std::string>();
        tlw::SchemeResponse r = tlw::serve_preview_page(s, request);
        std::string body(r.body.begin(), r.body.end());
        if (r.content_type == "image/svg+xml") {
            body = "svg " + std::to_string(r.body.size()) + " " + std::to_string(tlw::format::fnv1a_64(r.body));
        }
        json headers = json::array();
        for (const auto& [k, v] : r.headers) headers.push_back(k + ": " + v);
        return tlw::Reply(json{{"status", r.status}, {"type", r.content_type}, {"headers", headers}, {"body", body}});
    });
    tlw::CommandSpec raw;
    registry.add_with_spec("test_raw", raw, [](const tlw::States&, const tlw::Args&) {
        return tlw::Reply::raw_bytes({0, 1, 2, 250, 255});
    });
}

std::string answer_line(tlw::Outcome o) {
    std::string line;
    switch (o.kind) {
        case tlw::Outcome::Kind::Ok:
            if (o.is_raw) {
                return "{\"bytes\":\"" + tlw::base64_encode(o.raw) + "\"}";
            }
            if (o.is_text) {
                // In the answer's own buffer, as the shell sends it: a large answer is not copied.
                line = std::move(o.text);
                line.insert(0, "{\"ok\":");
                line += "}";
                return line;
            }
            line = "{\"ok\":";
            tlw::append_json_text(line, o.value);
            line += "}";
            return line;
        case tlw::Outcome::Kind::NotFound:
        case tlw::Outcome::Kind::Err:
            line = "{\"err\":";
            tlw::append_json_text(line, json(o.error));
            line += "}";
            return line;
    }
    return line;
}

tlw::Outcome error_outcome(std::string text) {
    tlw::Outcome o;
    o.kind = tlw::Outcome::Kind::Err;
    o.error = std::move(text);
    return o;
}

std::string handle_line(const tlw::CommandRegistry& registry, const tlw::States& states, const std::string& text) {
    json request;
    try {
        request = tlw::parse_json(text);
    } catch (const tlw::Error& e) {
        return answer_line(error_outcome(std::string("malformed request: ") + e.what()));
    }
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
        return answer_line(error_outcome("malformed request: expected {\"cmd\": NAME, \"args\": {...}}"));
    }
    tlw::Payload payload;
    payload.value = request.contains("args") ? request["args"] : json::object();
    if (request.contains("bytes")) {
        // A raw byte body in place of the argument object, as the shell can carry one.
        payload.is_raw = true;
        payload.value = json(nullptr);
    }
    return answer_line(tlw::dispatch(registry, states, request["cmd"].get<std::string>(), payload));
}

}  // namespace

int main(int argc, char** argv) {
    tlw::install_panic_hook();
    return tlw::run_main([&] {
        bool test_commands = false;
        for (int i = 1; i < argc; ++i) {
            if (std::string(argv[i]) == "--test-commands") {
                test_commands = true;
            }
        }
        auto exe_dir = std::filesystem::canonical("/proc/self/exe").parent_path();
        auto owned = std::make_unique<tlw::OwnedStates>();
        owned->handle = tlw::platform_directories(exe_dir);
        // Cases that need a seed library of their own point the resource folder at it.
        if (const char* dir = std::getenv("TLW_CMD_RESOURCE_DIR")) {
            owned->handle.resource_dir = dir;
        }
        tlw::run_headless_setup(*owned);
        tlw::CommandRegistry registry;
        tlw::register_all_commands(registry);
        if (test_commands) {
            register_test_commands(registry);
        }
        auto states = owned->registry();
        if (std::getenv("TLW_CMD_LOG")) tlw::log::install({});
        std::ios::sync_with_stdio(false);
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.empty()) {
                continue;
            }
            std::string answer = handle_line(registry, states, line);
            answer += '\n';
            std::cout << answer;
            std::cout.flush();
        }
        tlw::db::finish_backups(tlw::db::kBackupExitWait);
    });
}
