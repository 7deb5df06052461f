// Upload of a camera photo: a 6000x4000 JPEG of about 20 MB with EXIF orientation 6, end to end
// through the `upload_image` command (the request's JSON text parsed, the argument decoded, the
// picture turned upright, re-encoded at quality 95, its preview made, hashed and inserted), and the
// same with the bytes already binary (the in-app bridge carries them as base64, not numbers);
// then each step on its own. Run with --benchmark_repetitions=3 on a quiet machine; the log
// lines of each upload (its normalise and preview times) appear with TLW_BENCH_LOG=1. The photo is made once with
// ImageMagick and exiftool (install-deps). Each upload runs on an empty image table: the row of the previous one is
// deleted untimed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "db/active_book.hpp"
#include "db/schema.hpp"
#include "images/images.hpp"
#include "lib/dispatcher.hpp"
#include "log/log.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::filesystem::path work_dir() {
    static std::filesystem::path dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tlw-images-bench-XXXXXX";
        if (!::mkdtemp(tmpl.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        static const std::string* made = new std::string(tmpl);  // outlives every static destructor
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*made, ignored);
        });
        return std::filesystem::path(tmpl);
    }();
    return dir;
}

const Bytes& photo() {
    static Bytes bytes = [] {
        auto path = work_dir() / "photo.jpg";
        std::string cmd = "convert -seed 1 -size 6000x4000 xc: +noise Random -quality 89 '" + path.string() +
                          "' && exiftool -q -q -overwrite_original -n -Orientation=6 '" + path.string() + "'";
        if (std::system(cmd.c_str()) != 0) {
            throw std::runtime_error("could not make the photo with ImageMagick and exiftool");
        }
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

struct Project {
    tlw::AppState app;
    tlw::States states;
    tlw::CommandRegistry registry;
    Project() {
        auto path = work_dir() / "bench.tlw";
        std::filesystem::remove(path);
        auto conn = tlw::db::open_database(path.string(), tlw::db::OpenMode::Create);
        tlw::db::init_schema(conn);
        tlw::db::ensure_books(conn, "Bench");
        *app.db.lock() = std::move(conn);
        states.app = &app;
        tlw::register_all_commands(registry);
    }
    void clear() { (*app.db.lock())->exec("DELETE FROM image_blobs"); }
};

void report(benchmark::State& state) { state.counters["MB"] = static_cast<double>(photo().size()) / 1e6; }

void check(const tlw::Outcome& out) {
    if (out.kind != tlw::Outcome::Kind::Ok) {
        throw std::runtime_error("upload failed: " + out.error);
    }
}

void BM_UploadCommandFromJsonText(benchmark::State& state) {
    std::string text = "{\"cmd\":\"upload_image\",\"args\":{\"bytes\":" + tlw::to_json_text(tlw::bytes_value(photo())) +
                       ",\"mime\":\"image/jpeg\"}}";
    Project p;
    for (auto _ : state) {
        tlw::json request = tlw::parse_json(text);
        check(tlw::dispatch(p.registry, p.states, "upload_image", tlw::Payload{request["args"], false}));
        state.PauseTiming();
        p.clear();
        state.ResumeTiming();
    }
    state.counters["JSON_MB"] = static_cast<double>(text.size()) / 1e6;
    report(state);
}

void BM_UploadCommandBinaryBytes(benchmark::State& state) {
    if (std::getenv("TLW_BENCH_LOG")) {  // the upload's own timing lines, for a breakdown
        tlw::log::Settings settings;
        settings.to_stdout = true;
        tlw::log::install(settings);
    }
    Project p;
    tlw::json args = tlw::json::object();
    args["bytes"] = tlw::bytes_value(photo());
    args["mime"] = "image/jpeg";
    for (auto _ : state) {
        check(tlw::dispatch(p.registry, p.states, "upload_image", tlw::Payload{args, false}));
        state.PauseTiming();
        p.clear();
        state.ResumeTiming();
    }
    tlw::log::uninstall();
    report(state);
}

void BM_RepeatedUploadFindsTheRow(benchmark::State& state) {
    Project p;
    tlw::json args = tlw::json::object();
    args["bytes"] = tlw::bytes_value(photo());
    args["mime"] = "image/jpeg";
    check(tlw::dispatch(p.registry, p.states, "upload_image", tlw::Payload{args, false}));
    for (auto _ : state) {
        check(tlw::dispatch(p.registry, p.states, "upload_image", tlw::Payload{args, false}));
    }
    report(state);
}

void BM_StepDecodePlain(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(tlw::images::decode(photo()));
    }
}

void BM_StepDecodeUpright(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(tlw::images::decode_upright(photo(), 6));
    }
}

void BM_StepEncodeJpeg95(benchmark::State& state) {
    auto picture = tlw::images::apply_orientation(tlw::images::decode(photo()), 6);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tlw::images::encode_jpeg(picture, 95));
    }
}

void BM_StepPreviewFromPicture(benchmark::State& state) {
    auto picture = tlw::images::apply_orientation(tlw::images::decode(photo()), 6);
    for (auto _ : state) {
        auto small = tlw::images::resize(picture, 667, 1000);
        benchmark::DoNotOptimize(tlw::images::encode_jpeg(small, 75));
    }
}

void BM_StepPreviewFromBytes(benchmark::State& state) {
    auto picture = tlw::images::apply_orientation(tlw::images::decode(photo()), 6);
    Bytes canonical = *tlw::images::encode_jpeg(picture, 95);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tlw::images::generate_preview(canonical, "image/jpeg"));
    }
    state.counters["canonical_MB"] = static_cast<double>(canonical.size()) / 1e6;
}

void BM_StepHash(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(tlw::images::sha256_hex(photo()));
    }
}

}  // namespace

BENCHMARK(BM_UploadCommandFromJsonText)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UploadCommandBinaryBytes)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RepeatedUploadFindsTheRow)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_StepDecodePlain)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_StepDecodeUpright)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_StepEncodeJpeg95)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_StepPreviewFromPicture)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_StepPreviewFromBytes)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_StepHash)->Unit(benchmark::kMillisecond)->MinTime(3);
