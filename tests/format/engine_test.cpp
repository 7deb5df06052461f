// The typesetting engine through its C++ client, on small markups: page counts and label pages, the
// error texts of failed compiles, packages, the debug file, and the engine dying, hanging or growing.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include "base/errors.hpp"
#include "format/compile.hpp"
#include "format/depth.hpp"
#include "format/engine.hpp"
#include "format/fonts.hpp"
#include "format/pipeline.hpp"
#include "full_book.hpp"
#include "support/expect_error.hpp"
#include "support/temp_dir.hpp"

namespace tlw::format {
namespace {

using tlw::testing::TempDir;

// A 1×1 transparent PNG.
const std::vector<std::uint8_t> kPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
    0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
    0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class EngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Only the fixture folder's fonts, whatever the machine has installed.
        std::string conf = std::string(std::getenv("TLW_SOURCE_DIR")) + "/tests/fixtures/fonts/fonts.conf";
        ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    }

    EngineOptions options() const {
        EngineOptions o;
        o.script = std::filesystem::path(TLW_BINARY_DIR) / "resources" / "engine" / "engine.js";
        o.package_cache = package_cache_dir(dir.path() / "cache", dir.path());
        o.temp_dir = dir.path();
        return o;
    }

    std::shared_ptr<CompiledDocument> compile(Engine& engine, const std::string& markup) {
        CompileInput input;
        input.markup = markup;
        input.render = true;  // the engine's own drawing of every page, to check it
        return compile_document(engine, input, dir.path());
    }

    TempDir dir{"tlw-engine"};
};

TEST_F(EngineTest, PageCountsLabelPagesAndSplitPages) {
    Engine engine(options());
    CompileInput input;
    input.markup =
        "#set page(width: 10cm, height: 8cm)\n"
        "#[#metadata(none) <tlw-fp-1>]Front\n#pagebreak()\n"
        "#[#metadata(none) <tlw-ch-7>]#metadata(none) <tlw-par-0>One\n#pagebreak()\n"
        "#metadata(none) <tlw-par-1>Two #metadata(none) <tlw-twice> #metadata(none) <tlw-twice>\n#pagebreak()\n";
    input.labels = {"tlw-fp-1", "tlw-ch-7", "tlw-missing", "tlw-twice"};
    input.paragraphs = 3;
    input.render = true;
    auto doc = compile_document(engine, input, dir.path());
    // The trailing page break leaves a blank last page; the label block adds none.
    EXPECT_EQ(doc->page_count, 4u);
    using P = std::optional<std::uint64_t>;
    EXPECT_EQ(doc->label_pages, (std::vector<P>{0, 1, std::nullopt, std::nullopt}));
    EXPECT_EQ(doc->paragraph_pages, (std::vector<P>{1, 2, std::nullopt}));
    ASSERT_EQ(doc->pages.size(), 4u);
    for (const auto& page : doc->pages) {
        EXPECT_EQ(page.rfind("<svg", 0), 0u);
        EXPECT_EQ(page.substr(page.size() - 6), "</svg>");
        EXPECT_NE(page.find("viewBox=\"0 0 284 227\""), std::string::npos) << page.substr(0, 200);
        EXPECT_EQ(page.find("class=\"typst-page\"", page.find("class=\"typst-page\"") + 1), std::string::npos);
    }

    // The markup's first line starts a line: a heading there is a heading.
    EXPECT_EQ(compile(engine, "= Title\n#context if query(heading).len() != 1 { panic(\"no heading\") }")->page_count,
              1u);

    // A second document with no labels; the first stays as it was.
    auto small = compile(engine, "Hello");
    EXPECT_EQ(small->page_count, 1u);
    EXPECT_TRUE(small->label_pages.empty());
    EXPECT_EQ(doc->pages.size(), 4u);
}

// The generator's book with every option on (running heads, matter pages of each kind, drop caps
// joining paragraphs, lead-ins) compiles, and its sections land in order, the map spread taking two
// pages.
TEST_F(EngineTest, TheGeneratedFullBookCompiles) {
    Engine engine(options());
    testing::Book book;
    testing::make_full_book(book);
    const GeneratedMarkup out = book.build();
    CompileInput input{out.markup, out.images, out.labels, out.paragraph_count};
    auto doc = compile_document(engine, input, dir.path());
    ASSERT_EQ(doc->label_pages.size(), out.labels.size());
    std::uint64_t last = 0;
    for (std::size_t i = 0; i < out.labels.size(); ++i) {
        ASSERT_TRUE(doc->label_pages[i].has_value()) << out.labels[i];
        EXPECT_GE(*doc->label_pages[i], last) << out.labels[i];
        last = *doc->label_pages[i];
    }
    EXPECT_EQ(*doc->label_pages.back() - *doc->label_pages[out.labels.size() - 2], 2u);

    // A drop-cap colour that tries to leave its string reaches the engine as a string only.
    book.profile.paragraph_json = R"j({"drop_cap_enabled": true, "drop_cap_color": "red\"); #panic(\"ran\")"})j";
    input.markup = book.build().markup;
    try {
        compile_document(engine, input, dir.path());
        ADD_FAILURE() << "an unreadable colour compiled";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("\"color string contains non-hexadecimal letters\""), std::string::npos)
            << e.what();
    }
}

TEST_F(EngineTest, FailedCompilesGiveOneErrorText) {
    Engine engine(options());
    const std::string bracket = "unexpected closing bracket, hints: try using a backslash escape: \\\\]";
    struct Case {
        std::string markup;
        std::string error;
    };
    const Case cases[] = {
        // Offset 0 is line 1, column 1.
        {"]x", "Typst compilation failed: \"" + bracket + "\" at line 1:1 | context: ...]x..."},
        // Byte columns; the context shows a newline as backslash n.
        {"ab\nc]", "Typst compilation failed: \"" + bracket + "\" at line 2:2 | context: ...ab\\nc]..."},
        {"é\n#zz", "Typst compilation failed: \"unknown variable: zz\" at line 2:2 | context: ...é\\n#zz..."},
        // Every error, joined.
        {"] ]", "Typst compilation failed: \"" + bracket + "\" at line 1:1 | context: ...] ]...; \"" + bracket +
                    "\" at line 1:3 | context: ...] ]..."},
        // Files not handed over are not found, named by their virtual path without the leading slash.
        {"#image(\"/tlw-img-0a1b.png\")",
         "Typst compilation failed: \"file not found (searched at tlw-img-0a1b.png)\" at line 1:8 | context: "
         "...#image(\"/tlw-img-0a1b.png\")..."},
        {"#read(\"notes.txt\")",
         "Typst compilation failed: \"file not found (searched at notes.txt)\" at line 1:7 | context: "
         "...#read(\"notes.txt\")..."},
        // The date is not available.
        {"#datetime.today().display()",
         "Typst compilation failed: \"panicked with: \\\"unable to get the current date\\\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_ERROR_TEXT(compile(engine, c.markup), c.error) << c.markup;
    }
    // The context is at most 100 bytes each side.
    std::string before(150, 'a');
    std::string after(150, 'b');
    EXPECT_ERROR_TEXT(compile(engine, before + "]" + after),
                      "Typst compilation failed: \"" + bracket + "\" at line 1:151 | context: ..." +
                          std::string(100, 'a') + "]" + std::string(99, 'b') + "...");
    // The engine is still usable.
    EXPECT_EQ(compile(engine, "fine")->page_count, 1u);
}

TEST_F(EngineTest, ImagesAreThoseOfTheCompileOnly) {
    Engine engine(options());
    CompileInput input;
    input.markup = "#image(\"/tlw-img-0a1b.png\", width: 1cm)";
    input.images["/tlw-img-0a1b.png"] = kPng;
    EXPECT_EQ(compile_document(engine, input, dir.path())->page_count, 1u);
    // The next compile does not see the image of the one before.
    input.images.clear();
    EXPECT_ERROR_TEXT(compile_document(engine, input, dir.path()),
                      "Typst compilation failed: \"file not found (searched at tlw-img-0a1b.png)\" at line 1:8 | "
                      "context: ...#image(\"/tlw-img-0a1b.png\", width: 1cm)...");
}

TEST_F(EngineTest, PackagesComeFromTheCacheAndAreNeverDownloaded) {
    Engine engine(options());
    // Our own drop-cap package is in the cache folder.
    auto doc = compile(engine,
                       "#import \"@preview/droplet:0.3.1\": dropcap\n"
                       "#dropcap(height: 2, gap: 4pt, font: \"EB Garamond 12\", fill: rgb(\"#8b0000\"))[I][t was "
                       "late, and the rain had not stopped since noon.]");
    EXPECT_EQ(doc->page_count, 1u);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "cache/tlw/typst-packages/preview/droplet/0.3.1/typst.toml"));
    try {
        compile(engine, "#import \"@preview/tlw-no-such-package:0.1.0\": *");
        ADD_FAILURE() << "an unknown package compiled";
    } catch (const Error& e) {
        std::string text = e.what();
        EXPECT_EQ(text.rfind("Typst compilation failed: \"failed to download package (", 0), 0u) << text;
        EXPECT_NE(text.find("at line 1:9"), std::string::npos) << text;
    }
}

TEST_F(EngineTest, WithoutAUserCacheFolderPackagesAreCachedInTheTemporaryFolder) {
    EXPECT_EQ(package_cache_dir("", "/tmp/x"), std::filesystem::path("/tmp/x/tlw-typst-packages"));
    EXPECT_EQ(package_cache_dir("/home/a/.cache", "/tmp"), std::filesystem::path("/home/a/.cache/tlw/typst-packages"));
    auto o = options();
    o.package_cache = package_cache_dir("", dir.path());
    Engine engine(o);
    auto doc = compile(engine, "#import \"@preview/droplet:0.3.1\": dropcap\n#dropcap[A][fter the storm.]");
    EXPECT_EQ(doc->page_count, 1u);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "tlw-typst-packages/preview/droplet/0.3.1/droplet.typ"));
}

TEST_F(EngineTest, ACacheFolderThatIsALinkIsNotUsed) {
    // Someone else's folder at the cache's place (here a link to one) is neither written nor read.
    auto elsewhere = dir.path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, dir.path() / "tlw-typst-packages");
    auto o = options();
    o.package_cache = package_cache_dir("", dir.path());
    Engine engine(o);
    try {
        compile(engine, "#import \"@preview/droplet:0.3.1\": dropcap\n#dropcap[A][fter.]");
        ADD_FAILURE() << "a package came from a folder that is not ours";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Typst compilation failed: \"failed to download package (", 0), 0u)
            << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST_F(EngineTest, AKilledEngineFailsItsCompileAndTheNextOneStartsAfresh) {
    auto o = options();
    bool kill_next = false;
    o.on_compile_sent = [&](pid_t pid) {
        if (kill_next) ::kill(pid, SIGKILL);
    };
    Engine engine(o);
    auto kept = compile(engine, "Kept");
    pid_t first = engine.pid();
    kill_next = true;
    EXPECT_ERROR_TEXT(compile(engine, "Killed"),
                      "Typst compilation failed: \"the typesetting engine stopped unexpectedly\"");
    EXPECT_EQ(engine.pid(), 0);
    kill_next = false;
    EXPECT_EQ(compile(engine, "Again")->page_count, 1u);
    EXPECT_NE(engine.pid(), first);
    EXPECT_EQ(engine.starts(), 2);
    ASSERT_EQ(kept->pages.size(), 1u);
    EXPECT_EQ(kept->pages[0].rfind("<svg", 0), 0u);
}

// Whether process `pid` has ended (gone, or a zombie not yet reaped by its parent).
bool process_ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z' || line[close + 2] == 'X';
}

TEST_F(EngineTest, AnEngineThatEndedWhileIdleIsReplacedAtTheNextCompile) {
    for (int sig : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        Engine engine(options());
        compile(engine, "Before");
        pid_t first = engine.pid();
        ASSERT_GT(first, 0);
        ASSERT_EQ(::kill(first, sig), 0);
        while (!process_ended(first)) std::this_thread::yield();
        EXPECT_EQ(compile(engine, "After")->page_count, 1u);
        EXPECT_NE(engine.pid(), first);
        EXPECT_EQ(engine.starts(), 2);
    }
}

TEST_F(EngineTest, ACompileThatGrowsPastTheMemoryLimitIsStoppedWhileItRuns) {
    Engine engine(options());
    auto kept = compile(engine, "Kept");
    pid_t first = engine.pid();
    // Far more than the idle engine, far less than the compile below would take.
    const std::uint64_t limit = engine.last_rss() + 256ull * 1024 * 1024;
    engine.set_memory_limit(limit);
    EXPECT_ERROR_TEXT(compile(engine, "#let a = range(200000000).map(i => str(i))\n#a.len()"),
                      "Typst compilation failed: \"the typesetting engine went past its memory limit of " +
                          std::to_string(limit / (1024 * 1024)) + " MB and was stopped\"");
    // It ran on an engine kept from before, so it was done again on a new one, which stopped too.
    EXPECT_EQ(engine.starts(), 2);
    EXPECT_EQ(engine.pid(), 0);
    EXPECT_EQ(compile(engine, "Again")->page_count, 1u);
    EXPECT_NE(engine.pid(), first);
    EXPECT_EQ(kept->page_count, 1u);
}

TEST_F(EngineTest, AnEndlessCompileIsStoppedAtTheDeadline) {
    Engine engine(options());
    auto kept = compile(engine, "Kept");
    engine.set_deadline(std::chrono::milliseconds(1500));
    // Endless but flat in memory (each inner range is a million values, made again and dropped),
    // so the deadline, not the memory limit, is what stops it.
    EXPECT_ERROR_TEXT(compile(engine, "#for i in range(1000000) { for j in range(1000000) { } }"),
                      "Typst compilation failed: \"the typesetting engine did not finish within 1.5 s and was "
                      "stopped\"");
    // The fresh engine's first compile may take longer than the short deadline on a busy machine.
    engine.set_deadline(kEngineDeadline);
    EXPECT_EQ(compile(engine, "Again")->page_count, 1u);
    EXPECT_EQ(engine.starts(), 2);
    EXPECT_EQ(kept->pages.size(), 1u);
}

TEST_F(EngineTest, AnEngineWithoutRoomForTheNextCompileIsReplacedBeforeIt) {
    Engine engine(options());
    auto kept = compile(engine, "Kept");
    pid_t first = engine.pid();
    // With no growth seen yet, an engine past two thirds of the limit has no room for a compile.
    engine.set_memory_limit(engine.last_rss() * 6 / 5);
    auto next = compile(engine, "Next");
    pid_t second = engine.pid();
    EXPECT_NE(second, first);
    EXPECT_EQ(engine.starts(), 2);
    // The compile and its PDF come from the same new process; the earlier document is gone.
    auto pdf = engine.pdf(next->engine_compile);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
    EXPECT_ERROR_TEXT(engine.pdf(kept->engine_compile), "no compiled document");
    // With room again, the engine is kept.
    engine.set_memory_limit(kEngineMemoryLimit);
    EXPECT_EQ(compile(engine, "Last")->page_count, 1u);
    EXPECT_EQ(engine.pid(), second);
    EXPECT_EQ(engine.starts(), 2);
    EXPECT_EQ(kept->pages.size(), 1u);
}

TEST_F(EngineTest, ACompileThatAKeptEngineTakesPastTheLimitIsDoneAgainOnANewOne) {
    // The engine keeps what the compile before made until the next one ends: a large text held by
    // the first compile below stays beside the second's, which a new engine compiles alone. The
    // second holds its own text for a while, so the memory is looked at while it is there.
    constexpr std::uint64_t MB = 1024ull * 1024;
    const std::uint64_t held = 128 * MB;
    const std::string first_markup = "#let held = \"x\" * " + std::to_string(held) + "\n#held.len()";
    const std::string second_markup = "#let big = \"y\" * " + std::to_string(320 * MB) +
                                      "\n#for i in range(100) { for j in range(1000) {} }\n#big.len()";
    std::uint64_t alone = 0;
    {
        Engine fresh(options());
        compile(fresh, second_markup);
        alone = fresh.last_rss();
    }
    Engine engine(options());
    compile(engine, first_markup);
    pid_t first = engine.pid();
    // Half the held text above what the second compile needs alone; the engine is kept for it (it
    // holds less than two thirds of that, and no growth was seen yet).
    const std::uint64_t limit = alone + held / 2;
    ASSERT_LE(engine.last_rss(), limit / 3 * 2);
    engine.set_memory_limit(limit);
    auto doc = compile(engine, second_markup);
    EXPECT_EQ(doc->page_count, 1u);
    EXPECT_NE(engine.pid(), first);
    EXPECT_EQ(engine.starts(), 2);
    auto pdf = engine.pdf(doc->engine_compile);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
}

TEST_F(EngineTest, AnEngineThatCannotStartFailsTheCompile) {
    auto o = options();
    o.script = dir.path() / "missing" / "engine.js";
    Engine engine(o);
    try {
        compile(engine, "x");
        ADD_FAILURE() << "compiled without an engine";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Typst compilation failed: \"the typesetting engine ", 0), 0u)
            << e.what();
    }
    EXPECT_EQ(engine.pid(), 0);
}

TEST_F(EngineTest, TheDebugFileIsANewFileOfOursAndNoLinkIsFollowed) {
    Engine engine(options());
    auto target = dir.path() / "victim.txt";
    { std::ofstream(target) << "untouched"; }
    std::filesystem::create_symlink(target, debug_file_path(dir.path()));
    compile(engine, "First markup");
    EXPECT_EQ(read_file(target), "untouched");
    EXPECT_FALSE(std::filesystem::is_symlink(debug_file_path(dir.path())));
    EXPECT_EQ(read_file(debug_file_path(dir.path())), "First markup");
    struct stat st {};
    ASSERT_EQ(::stat(debug_file_path(dir.path()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A failed compile leaves its markup there too.
    EXPECT_THROW(compile(engine, "]"), Error);
    EXPECT_EQ(read_file(debug_file_path(dir.path())), "]");
}

TEST_F(EngineTest, SystemFontsAreTheFamiliesTheEngineAccepts) {
    Engine engine(options());
    OnceSlot<FontCache> slot;
    auto fonts = list_system_fonts(slot, engine);
    // fontconfig also lists "EB Garamond", which the engine does not know; the embedded serif is there.
    EXPECT_EQ(fonts, (std::vector<std::string>{"EB Garamond 08", "EB Garamond 12", "Liberation Serif"}));
    EXPECT_EQ(get_or_init_fonts(slot)->slots, 5u);
    // The catalogue is searched once per process.
    EXPECT_EQ(get_or_init_fonts(slot).get(), get_or_init_fonts(slot).get());
}

// Runs a shell command and answers its standard output.
std::string shell_output(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

// The PDF of a compiled document, written to `path`.
void write_pdf(Engine& engine, const CompiledDocument& doc, const std::filesystem::path& path) {
    auto pdf = engine.pdf(doc.engine_compile);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
}

// Chapters compiled from sources of their own typeset as the one source does, byte for byte, also
// on a later compile that changes one chapter and leaves the others' sources as they were; a
// chapter may use what the markup defines before its first page.
TEST_F(EngineTest, ChaptersInSourcesOfTheirOwnTypesetAsInOneSource) {
    testing::Book book;
    testing::make_full_book(book);
    for (auto& chapter : book.chapters) chapter.blocks.push_back(ydoc::ChapterBlock{});  // a scene break
    auto typeset = [&](Engine& engine, const GeneratedMarkup& out, bool parts) {
        CompileInput input{out.markup, out.images, out.labels, out.paragraph_count};
        if (parts) {
            input.parts = out.parts;
            input.definitions_end = out.definitions_end;
        }
        auto doc = compile_document(engine, input, dir.path());
        return std::make_pair(doc, finish_document(engine, *doc)->pdf);
    };
    Engine whole(options());
    Engine split(options());
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        if (step == 1) book.tracking[book.chapters.size() > 1 ? 3 : 0] = -0.02;
        const GeneratedMarkup out = book.build();
        ASSERT_EQ(out.parts.size(), book.chapters.size());
        EXPECT_EQ(out.markup.compare(out.parts[0].first, 3, "#[\n"), 0);
        auto [one_doc, one_pdf] = typeset(whole, out, false);
        auto [parts_doc, parts_pdf] = typeset(split, out, true);
        EXPECT_EQ(parts_doc->page_count, one_doc->page_count);
        EXPECT_EQ(parts_doc->label_pages, one_doc->label_pages);
        EXPECT_EQ(parts_doc->paragraph_pages, one_doc->paragraph_pages);
        EXPECT_EQ(parts_doc->counted_lines.size(), one_doc->counted_lines.size());
        EXPECT_TRUE(*parts_pdf == *one_pdf) << "the PDFs differ";
    }
}

// An error inside a part of the markup is placed in the markup as a whole, and a part sees the
// names defined before it.
TEST_F(EngineTest, ErrorsInAPartPointIntoTheMarkup) {
    Engine engine(options());
    CompileInput input;
    input.markup = "#let x = [X]\nab\n#[c #x #zz]\nd";
    input.definitions_end = 13;
    input.parts = {{16, 27}};
    EXPECT_ERROR_TEXT(
        compile_document(engine, input, dir.path()),
        "Typst compilation failed: \"unknown variable: zz\" at line 3:9 | context: ...#let x = [X]\\nab\\n"
        "#[c #x #zz]\\nd...");
    // The spaces around a part stay as they were.
    input.markup = "#let x = [X]\nab\n#[c #x]\nd";
    auto text = [&](std::vector<std::pair<std::size_t, std::size_t>> parts) {
        input.parts = std::move(parts);
        write_pdf(engine, *compile_document(engine, input, dir.path()), dir.path() / "part.pdf");
        return shell_output("pdftotext '" + (dir.path() / "part.pdf").string() + "' -");
    };
    EXPECT_NE(text({}).find("ab c X d"), std::string::npos);
    EXPECT_EQ(text({{16, 23}}), text({}));
}

// The run reader is tied to the engine's SVG markup (hence the pinned engine package): on a page
// with ligatures, small capitals, a smaller run sharing a baseline and wrapped justified lines, it
// finds one line per baseline and the same horizontal extents as poppler finds in the PDF.
TEST_F(EngineTest, TextRunsAgreeWithPopplerOnThePage) {
    Engine engine(options());
    auto doc = compile(engine,
                       "#set page(width: 300pt, height: 400pt, margin: 36pt)\n"
                       "#set par(justify: true)\n"
                       "Official #text(size: 0.74em)[small print] flour & \\<fine\\> waffles, #smallcaps[Harbour Wall] "
                       "on one baseline; the harbour wall held against the grey water while lanterns swung above "
                       "the quay and the fishing boats came in one by one under a low sky.\n\n"
                       "A second paragraph, short.\n");
    ASSERT_EQ(doc->pages.size(), 1u);
    std::vector<TextRun> runs;
    collect_text_runs(doc->pages[0], runs);
    const std::vector<Line> lines = runs_to_lines(runs);

    write_pdf(engine, *doc, dir.path() / "runs.pdf");
    const std::string bbox = shell_output("pdftotext -bbox-layout '" + (dir.path() / "runs.pdf").string() + "' -");
    const std::regex line_re(R"re(<line xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">)re");
    std::vector<std::pair<double, double>> poppler;
    for (std::sregex_iterator it(bbox.begin(), bbox.end(), line_re), end; it != end; ++it) {
        poppler.emplace_back(std::stod((*it)[1]), std::stod((*it)[3]));
    }
    ASSERT_EQ(lines.size(), poppler.size()) << bbox;
    ASSERT_GE(lines.size(), 4u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(lines[i].x_min, poppler[i].first, 0.01) << lines[i].text;
        EXPECT_NEAR(lines[i].x_max, poppler[i].second, 0.01) << lines[i].text;
        if (i > 0) {
            EXPECT_GT(lines[i].y, lines[i - 1].y);
        }
    }
    EXPECT_EQ(lines[0].text.rfind("Official small print flour & <fine> waffles, Harbour", 0), 0u) << lines[0].text;
    EXPECT_EQ(lines.back().text, "A second paragraph, short.");
}

// Counted body lines on a book of several pages per chapter with running heads, folios, a drop cap,
// a scene break and a centred line: the counting draws nothing (every page's text lines and the
// PDF's text are those of the book without it), each page's counted lines are its rendered lines
// between the running head and the folio, baseline for baseline, and the chapter endings measured
// from them agree with those measured from the rendered pages. Pages rendered afterwards are those
// rendered with the compile.
TEST_F(EngineTest, CountedLinesAgreeWithTheRenderedPages) {
    Engine engine(options());
    testing::Book book;
    book.profile.paragraph_json = R"({"drop_cap_enabled": true, "drop_cap_lines": 3})";
    book.profile.header_footer_json = R"({"suppress_on_chapter_start": true, "slots": {
        "verso_header_center": {"content": "book_title"}, "recto_header_center": {"content": "chapter_title"},
        "verso_footer_center": {"content": "page_number"}, "recto_footer_center": {"content": "page_number"}}})";
    const std::string sentence = "The lanterns swung above the quay while the boats came in under a low grey sky. ";
    std::vector<ChapterInput> chapters;
    for (int c = 1; c <= 3; ++c) {
        std::vector<ydoc::ChapterBlock> blocks;
        for (int p = 0; p < 9 * c + 2; ++p) {
            std::string text;
            for (int k = 0; k < 1 + (p * 7 + c) % 6; ++k) text += sentence;
            blocks.push_back(testing::para(text));
            if (p == 4) blocks.push_back(testing::scene_break());
            if (p == 6) blocks.push_back(testing::para("A centred line.", 1));
        }
        chapters.push_back(testing::chapter(c, "Chapter " + std::to_string(c), blocks));
    }
    book.chapters = chapters;

    const GeneratedMarkup plain_markup = book.build();
    for (std::uint64_t n = 0; n < plain_markup.paragraph_count; ++n) book.count_lines_from.insert(n);
    const GeneratedMarkup counted_markup = book.build();
    ASSERT_NE(counted_markup.markup, plain_markup.markup);
    auto input = [](const GeneratedMarkup& m, bool render) {
        return CompileInput{m.markup, m.images, m.labels, m.paragraph_count, render};
    };
    auto plain = compile_document(engine, input(plain_markup, true), dir.path());
    write_pdf(engine, *plain, dir.path() / "plain.pdf");
    auto counted = compile_document(engine, input(counted_markup, true), dir.path());
    write_pdf(engine, *counted, dir.path() / "counted.pdf");
    ASSERT_GE(plain->page_count, 8u);
    EXPECT_TRUE(plain->counted_lines.empty());

    // Nothing shows and nothing moves.
    ASSERT_EQ(counted->page_count, plain->page_count);
    auto lines_of = [](const CompiledDocument& doc, std::size_t i) {
        std::vector<TextRun> runs;
        collect_text_runs(doc.pages.at(i), runs);
        return runs_to_lines(runs);
    };
    for (std::size_t i = 0; i < plain->page_count; ++i) {
        const auto a = lines_of(*plain, i);
        const auto b = lines_of(*counted, i);
        ASSERT_EQ(a.size(), b.size()) << "page " << i;
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].text, b[k].text);
            EXPECT_EQ(a[k].y, b[k].y);
            EXPECT_EQ(a[k].x_min, b[k].x_min);
        }
    }
    const std::string text = shell_output("pdftotext '" + (dir.path() / "plain.pdf").string() + "' -");
    EXPECT_NE(text.find("lanterns"), std::string::npos);
    EXPECT_EQ(shell_output("pdftotext '" + (dir.path() / "counted.pdf").string() + "' -"), text);

    // Each page's counted lines are its body lines (the lines beside the drop cap among them); the
    // heads, openers and folios are the rendered lines outside them.
    const SectionPages sections = resolve_section_pages(*plain, plain_markup.labels);
    const std::uint64_t first_body = chapter_starts(sections).front();
    const auto counted_pages = counted_lines_by_page(*counted);
    std::size_t heads_and_folios = 0;
    for (std::uint64_t i = first_body; i < plain->page_count; ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        const auto& body = counted_pages.at(i);
        const auto rendered = lines_of(*plain, i);
        if (body.empty()) {
            EXPECT_TRUE(rendered.empty());
            continue;
        }
        std::vector<Line> between;
        for (const auto& line : rendered) {
            if (line.y >= body.front().y - 0.001 && line.y <= body.back().y + 0.001) between.push_back(line);
        }
        // A running head or a chapter's opener above, a folio below.
        EXPECT_LE(rendered.size() - between.size(), 2u);
        heads_and_folios += rendered.size() - between.size();
        ASSERT_EQ(body.size(), between.size());
        for (std::size_t k = 0; k < body.size(); ++k) EXPECT_NEAR(body[k].y, between[k].y, 0.001) << between[k].text;
    }
    EXPECT_GT(heads_and_folios, plain->page_count - first_body);

    // The chapter endings, every one of them reported.
    CompiledDocument unrendered = *counted;
    unrendered.rendered = false;
    const DepthReport from_pages = analyze_depth(*plain, sections, true, 1000);
    const DepthReport from_counts = analyze_depth(unrendered, sections, true, 1000);
    EXPECT_EQ(from_pages.widows, 3u);
    EXPECT_EQ(from_counts.pages, from_pages.pages);

    // Rendered afterwards: the same pages. A compile since, and there is nothing to render.
    auto later = compile_document(engine, input(counted_markup, false), dir.path());
    EXPECT_FALSE(later->rendered);
    EXPECT_TRUE(later->pages.empty());
    EXPECT_EQ(later->counted_lines, counted->counted_lines);
    auto rendered_later = render_document(engine, *later);
    EXPECT_TRUE(rendered_later->rendered);
    EXPECT_EQ(rendered_later->pages, counted->pages);
    EXPECT_EQ(rendered_later->counted_lines, counted->counted_lines);
    compile(engine, "Another");
    EXPECT_ERROR_TEXT(render_document(engine, *later), "Typst compilation failed: \"no compiled document\"");
}

// Every committed golden document compiles (its pictures given as a one-pixel PNG), and the texts
// that look like markup print as written.
TEST_F(EngineTest, EveryGoldenDocumentCompilesAndPrintsItsTextAsWritten) {
    Engine engine(options());
    for (const char* name : {"book_defaults.typ", "book_every_option.typ", "book_full.typ"}) {
        SCOPED_TRACE(name);
        CompileInput input;
        input.markup = read_file(testing::source_dir() / "tests/fixtures/format" / name);
        const std::regex image("/tlw-img-[0-9a-f]+\\.[a-z]+");
        for (std::sregex_iterator it(input.markup.begin(), input.markup.end(), image), end; it != end; ++it) {
            input.images[it->str()] = kPng;
        }
        auto doc = compile_document(engine, input, dir.path());
        EXPECT_GT(doc->page_count, 2u);
        const auto pdf = dir.path() / "golden.pdf";
        write_pdf(engine, *doc, pdf);
        std::string text = shell_output("pdftotext '" + pdf.string() + "' -");
        std::replace(text.begin(), text.end(), '\n', ' ');  // a text may break across lines
        // In the full book "= Title" opens its chapter, set with a drop cap and a small-caps lead-in.
        for (const char* written :
             {"= Title", "1. Item", "and//or", "- not a list", "#let x = $y$ <z> @w [a] *b* _c_"}) {
            if (std::string(name) == "book_full.typ" && std::string(written) == "= Title") continue;
            EXPECT_NE(text.find(written), std::string::npos) << written;
        }
    }

    testing::Book book;
    book.chapters = {testing::chapter(
        1, "Marks",
        {testing::para("a_b #1 [x]"), testing::para("- item"), testing::para("<b>"), testing::para("= Title")})};
    const GeneratedMarkup out = book.build();
    auto doc =
        compile_document(engine, CompileInput{out.markup, out.images, out.labels, out.paragraph_count}, dir.path());
    write_pdf(engine, *doc, dir.path() / "marks.pdf");
    const std::string text = shell_output("pdftotext '" + (dir.path() / "marks.pdf").string() + "' -");
    for (const char* written : {"a_b #1 [x]", "- item", "<b>", "= Title"}) {
        EXPECT_NE(text.find(written), std::string::npos) << written << " in " << text;
    }
}

// Typst ends a markup line at CR, VT, FF, NEL, U+2028 and U+2029 as well as at a line feed: text
// after any of them, in a paragraph, a title, a matter page or a running head, prints as written and
// opens no heading or list; the contents and the PDF's outline hold only the chapter.
TEST_F(EngineTest, TextAfterAnyLineBreakStaysText) {
    Engine engine(options());
    testing::Book book;
    book.texts = {"Book\u2028= Injected Book", "", "", ""};
    book.profile.header_footer_json = R"({"slots": {
        "verso_footer_left": {"content": "book_title"},
        "verso_header_center": {"content": "custom", "custom": "Proof\u0085= Injected Custom"}}})";
    book.front = {testing::matter_page(1, "toc", R"({"toc_title": "Contents"})"),
                  testing::matter_page(2, "copyright", "Free\u2029= Injected Matter")};
    std::vector<ydoc::ChapterBlock> blocks = {testing::para("line1\u2028= Injected Chapter\u2029- bullet item"),
                                              testing::para("cr\r= Injected CR\r\n+ plus item"),
                                              testing::para("vt\v= Injected VT\f/ term: x")};
    for (int i = 0; i < 40; ++i) blocks.push_back(testing::para("Filler for the running heads of later pages."));
    book.chapters = {testing::chapter(1, "Harbour\u2028= Injected Title", std::move(blocks))};
    book.chapters[0].subtitle = "Sub\r= Injected Sub";
    const GeneratedMarkup out = book.build();
    auto doc =
        compile_document(engine, CompileInput{out.markup, out.images, out.labels, out.paragraph_count}, dir.path());
    const std::string pdf = (dir.path() / "breaks.pdf").string();
    write_pdf(engine, *doc, pdf);

    std::string text = shell_output("pdftotext '" + pdf + "' -");
    std::replace(text.begin(), text.end(), '\n', ' ');
    for (const char* written :
         {"= Injected Book", "= Injected Custom", "= Injected Matter", "line1 = Injected Chapter", "- bullet item",
          "= Injected CR", "+ plus item", "= Injected VT", "/ term: x", "Harbour = Injected Title", "= Injected Sub"}) {
        EXPECT_NE(text.find(written), std::string::npos) << written << " in " << text;
    }
    // The chapter's one heading, in the contents page and the outline; no bullet drawn.
    std::size_t entries = 0;
    for (std::size_t at = 0; (at = text.find("Injected Chapter", at)) != std::string::npos; at += 16) ++entries;
    EXPECT_EQ(entries, 1u) << text;
    EXPECT_EQ(text.find("\u2022"), std::string::npos) << text;
    const std::string outline = shell_output("qpdf --json --json-key=outlines '" + pdf + "'");
    const std::regex title_re(R"re("title": "([^"]*)")re");
    std::vector<std::string> titles;
    for (std::sregex_iterator it(outline.begin(), outline.end(), title_re), end; it != end; ++it) {
        titles.push_back((*it)[1]);
    }
    EXPECT_EQ(titles, std::vector<std::string>{"Harbour = Injected Title"}) << outline;
}

// The text of the PDF with every line end and break opportunity taken out: what a reader sees,
// however the lines fell.
std::string printed_letters(const std::string& pdf) {
    std::string text = shell_output("pdftotext '" + pdf + "' -");
    for (const std::string invisible : {"\n", "\u200B", "\u00AD", "\f"}) {
        for (std::size_t at = 0; (at = text.find(invisible, at)) != std::string::npos;)
            text.erase(at, invisible.size());
    }
    return text;
}

// Text with the characters of Typst's shorthands prints as typed, in a paragraph, a chapter title
// and a matter page; only "--" and "---" still become dashes.
TEST_F(EngineTest, TextPrintsAsTyped) {
    Engine engine(options());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x-?y", "x-?y"},
        {"-5 degrees", "-5 degrees"},
        {"1990-2000 and 555-1234", "1990-2000 and 555-1234"},
        {"wait... and ....", "wait... and ...."},
        {"'tis \"so\", don't", "'tis \"so\", don't"},
        {"a~b ----1", "a~b \u2014-1"},
        {"en--dash em---dash", "en\u2013dash em\u2014dash"},
    };
    testing::Book book;
    std::vector<ydoc::ChapterBlock> blocks;
    std::string page;
    for (const auto& [typed, printed] : cases) {
        blocks.push_back(testing::para(typed));
        page += typed + "\n\n";
    }
    book.chapters = {testing::chapter(1, "Title 'q' -1...", std::move(blocks))};
    book.front = {testing::matter_page(1, "copyright", page)};
    const GeneratedMarkup out = book.build();
    auto doc =
        compile_document(engine, CompileInput{out.markup, out.images, out.labels, out.paragraph_count}, dir.path());
    const std::string pdf = (dir.path() / "typed.pdf").string();
    write_pdf(engine, *doc, pdf);
    std::string text = shell_output("pdftotext '" + pdf + "' -");
    for (const auto& [typed, printed] : cases) {
        std::size_t seen = 0;
        for (std::size_t at = 0; (at = text.find(printed, at)) != std::string::npos; at += printed.size()) ++seen;
        EXPECT_EQ(seen, 2u) << typed << " in " << text;  // the matter page and the chapter
    }
    EXPECT_NE(text.find("Title 'q' -1..."), std::string::npos) << text;
}

// A word wider than the line breaks where it must, so that every letter prints: in a paragraph
// beside other words, in a paragraph too long for the engine's paragraph-wide line breaking, and
// on a matter page.
TEST_F(EngineTest, AWordWiderThanTheLinePrintsEveryLetter) {
    Engine engine(options());
    auto word = [](char letter, std::size_t n) {
        std::string w;
        for (std::size_t i = 0; i < n; ++i) w += i % 7 == 6 ? 'o' : letter;
        return w;
    };
    const std::string medium = word('q', 300);
    const std::string huge = word('z', 6000);
    const std::string on_page = word('x', 400);
    testing::Book book;
    book.chapters = {testing::chapter(
        1, "One", {testing::para("Before " + medium + " after."), testing::para("Then " + huge + " done.")})};
    book.front = {testing::matter_page(
        1, "dedication",
        R"({"type": "doc", "content": [{"type": "paragraph", "content": [{"type": "text", "text": "For )" + on_page +
            R"("}]}]})")};
    const GeneratedMarkup out = book.build();
    auto doc =
        compile_document(engine, CompileInput{out.markup, out.images, out.labels, out.paragraph_count}, dir.path());
    const std::string pdf = (dir.path() / "long.pdf").string();
    write_pdf(engine, *doc, pdf);
    const std::string text = printed_letters(pdf);
    for (const std::string& w : {medium, huge, on_page}) {
        EXPECT_NE(text.find(w), std::string::npos) << w.substr(0, 20) << "... (" << w.size() << " letters)";
    }
    EXPECT_NE(text.find("Before " + medium + " after."), std::string::npos);
    EXPECT_NE(text.find("For " + on_page), std::string::npos);

    // A chapter's opening paragraph, under a drop cap and a small-caps lead-in or a lead-in alone.
    for (const char* opening : {R"({"drop_cap_enabled": true, "small_caps_enabled": true, "small_caps_words": 1})",
                                R"({"small_caps_enabled": true, "small_caps_words": 1})"}) {
        SCOPED_TRACE(opening);
        testing::Book opened;
        opened.profile.paragraph_json = opening;
        opened.chapters = {testing::chapter(1, "One", {testing::para("Then " + huge + " done.")})};
        const GeneratedMarkup markup = opened.build();
        write_pdf(
            engine,
            *compile_document(engine, CompileInput{markup.markup, markup.images, markup.labels, markup.paragraph_count},
                              dir.path()),
            pdf);
        EXPECT_NE(printed_letters(pdf).find(huge), std::string::npos);
    }
}

// A matter page's word carrying thousands of marks typesets, set with each of its formats once.
TEST_F(EngineTest, AWordWithThousandsOfMarksTypesets) {
    Engine engine(options());
    json marks = json::array();
    for (int i = 0; i < 20000; ++i) marks.push_back({{"type", i % 2 ? "bold" : "italic"}});
    const json doc_json = {
        {"type", "doc"},
        {"content",
         json::array({{{"type", "paragraph"},
                       {"content", json::array({{{"type", "text"}, {"text", "Harbour"}, {"marks", marks}}})}}})}};
    testing::Book book;
    book.front = {testing::matter_page(1, "dedication", doc_json.dump())};
    const GeneratedMarkup out = book.build();
    auto doc =
        compile_document(engine, CompileInput{out.markup, out.images, out.labels, out.paragraph_count}, dir.path());
    const std::string pdf = (dir.path() / "marks.pdf").string();
    write_pdf(engine, *doc, pdf);
    EXPECT_NE(shell_output("pdftotext '" + pdf + "' -").find("Harbour"), std::string::npos);
    const std::string fonts = shell_output("pdffonts '" + pdf + "'");
    EXPECT_NE(fonts.find("BoldItalic"), std::string::npos) << fonts;
}

// A drop cap three lines high stands to the left of the first three lines of its paragraph, its
// top at the first line's, and the whole paragraph is printed.
TEST_F(EngineTest, ADropCapStandsBesideItsFirstLines) {
    Engine engine(options());
    testing::Book book;
    book.profile.paragraph_json = R"({"drop_cap_enabled": true, "drop_cap_lines": 3})";
    std::string body;
    for (int i = 0; i < 60; ++i) body += "harbour ";
    body += "ends";
    book.chapters = {testing::chapter(1, "Opening", {testing::para("Wide " + body)})};
    const GeneratedMarkup out = book.build();
    auto doc =
        compile_document(engine, CompileInput{out.markup, out.images, out.labels, out.paragraph_count}, dir.path());
    write_pdf(engine, *doc, dir.path() / "drop.pdf");
    const std::string pdf = (dir.path() / "drop.pdf").string();

    struct Word {
        double x_min, y_min, x_max, y_max;
        std::string text;
    };
    std::vector<Word> words;
    const std::string bbox = shell_output("pdftotext -bbox-layout '" + pdf + "' -");
    const std::regex word_re(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(bbox.begin(), bbox.end(), word_re), end; it != end; ++it) {
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    }
    auto cap = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == "W"; });
    ASSERT_NE(cap, words.end()) << bbox;
    // The lines that start beside the cap, and the first line below it.
    std::set<double> beside;
    double below = 1e9;
    for (const auto& w : words) {
        if (&w == &*cap || w.y_min < cap->y_min - 5) continue;
        if (w.y_min < cap->y_max - 5) {
            EXPECT_GT(w.x_min, cap->x_max) << w.text << " at " << w.y_min;
            beside.insert(w.y_min);
        } else {
            below = std::min(below, w.y_min);
        }
    }
    EXPECT_EQ(beside.size(), 3u) << bbox;
    ASSERT_LT(below, 1e9);
    // The cap's foot is within the third line, and the fourth line keeps the body's line pitch.
    std::vector<double> ys(beside.begin(), beside.end());
    ASSERT_EQ(ys.size(), 3u);
    EXPECT_GT(cap->y_max, ys[2]);
    EXPECT_NEAR(below - ys[2], ys[1] - ys[0], 0.01);
    EXPECT_NEAR(ys[2] - ys[1], ys[1] - ys[0], 0.01);
    // Nothing of the paragraph is lost beside the cap.
    std::string text = shell_output("pdftotext '" + pdf + "' -");
    for (const char* join : {"\xC2\xAD\n", "-\n", "\n"}) {
        for (std::size_t at; (at = text.find(join)) != std::string::npos;) {
            text.replace(at, std::strlen(join), std::string(join) == "\n" ? " " : "");
        }
    }
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find("harbour", at)) != std::string::npos; at += 7) ++count;
    EXPECT_EQ(count, 60u) << text;
    EXPECT_NE(text.find("ide harbour"), std::string::npos) << text;
    EXPECT_NE(text.find("harbour ends"), std::string::npos) << text;
}

// The chapter-ending report of a typesetting, which counts only each chapter's last lines, is the
// report of the same markup with every body line counted. One chapter is set so small that its
// last lines hold far more text than the guess allows, so its counting first starts on its last
// page, below a line it leaves out, and the compile is done again with that chapter counted whole.
TEST_F(EngineTest, CountingTheLastLinesReportsAsCountingEveryLine) {
    Engine engine(options());
    testing::Book book;
    book.profile.paragraph_json = R"({"fix_widows": false, "widow_max_lines": 12})";
    const double line_chars = book.build().line_chars;
    ASSERT_GT(line_chars, 0);
    const std::string sentence = "The lanterns swung above the quay while the boats came in under a low grey sky. ";
    for (int c = 1; c <= 4; ++c) {
        std::vector<ydoc::ChapterBlock> blocks;
        for (int p = 0; p < 14 * c; ++p) {
            std::string text;
            for (int k = 0; k < 1 + (p * 5 + c) % 7; ++k) text += sentence;
            blocks.push_back(testing::para(text));
            if (p == 5) blocks.push_back(testing::scene_break());
        }
        if (c == 3) {
            // A sentence, then a paragraph with more text than the guess of the fourteen lines
            // counted but in three-point type: the chapter's one page holds both in a few lines.
            std::string text;
            while (static_cast<double>(text.size()) < 15 * line_chars) text += sentence;
            blocks = {testing::para(sentence), testing::para(text)};
            blocks.back().spans[0].font_size = "3pt";
        }
        book.chapters.push_back(testing::chapter(c, "Chapter " + std::to_string(c), blocks));
    }
    const BookSource source = book.source();

    OnceSlot<FontCache> fonts;
    const TypesetBook typeset = typeset_book(source, EngineContext{engine, fonts, dir.path()}, CompileTiming{});
    ASSERT_EQ(typeset.passes.size(), 2u);  // the first compile counted the small chapter short

    const GeneratedMarkup plain = book.build();
    for (std::uint64_t n = 0; n < plain.paragraph_count; ++n) book.count_lines_from.insert(n);
    const GeneratedMarkup every = book.build();
    CompileInput input{every.markup, every.images, every.labels, every.paragraph_count, false};
    const auto counted = compile_document(engine, input, dir.path());
    const SectionPages sections = resolve_section_pages(*counted, every.labels);
    const DepthReport expected = analyze_depth(*counted, sections, false, 12);
    ASSERT_GE(expected.widows, 1u);
    EXPECT_EQ(typeset.result.depth.pages, expected.pages);
    EXPECT_EQ(typeset.result.section_pages, sections);
    EXPECT_EQ(typeset.result.page_count, counted->page_count);
}

// Six chapters that fitting to 9 lines tightens in several passes, two of them as far as it goes.
void add_chapters_to_fit(testing::Book& book) {
    book.profile.paragraph_json = R"({"fix_widows": true, "widow_max_lines": 9})";
    const std::string sentence = "The lanterns swung above the quay while the boats came in under a low grey sky. ";
    for (int c = 1; c <= 6; ++c) {
        std::vector<ydoc::ChapterBlock> blocks;
        for (int p = 0; p < 9 + 5 * c; ++p) {
            std::string text;
            for (int k = 0; k < 1 + (p * 3 + c) % 5; ++k) text += sentence;
            blocks.push_back(testing::para(text));
        }
        book.chapters.push_back(testing::chapter(c, "Chapter " + std::to_string(c), blocks));
    }
}

// Fitting that compiles only the chapters it tightens ends where fitting the whole book at every
// pass, every line counted, ends, whichever side chapters start on.
TEST_F(EngineTest, FittingChaptersAloneEndsAsFittingTheWholeBook) {
    Engine engine(options());
    OnceSlot<FontCache> fonts;
    for (const char* start_on : {"any", "recto", "verso"}) {
        SCOPED_TRACE(start_on);
        testing::Book book;
        add_chapters_to_fit(book);
        book.profile.chapter_headings_json = std::string(R"({"start_on": ")") + start_on + "\"}";
        const TypesetBook alone =
            typeset_book(book.source(), EngineContext{engine, fonts, dir.path()}, CompileTiming{});
        ASSERT_GE(alone.fitting_passes, 2u);
        // The book's first pass, a pass for each step of the chapters tightened, the last pass.
        EXPECT_EQ(alone.passes.size(), alone.fitting_passes + 2);

        const GeneratedMarkup plain = book.build();
        for (std::uint64_t n = 0; n < plain.paragraph_count; ++n) book.count_lines_from.insert(n);
        auto whole_book = [&](const TrackingMap& tracking) {
            book.tracking = tracking;
            TypesetPass pass;
            pass.markup = book.build();
            const GeneratedMarkup& m = pass.markup;
            pass.document = compile_document(
                engine, CompileInput{m.markup, m.images, m.labels, m.paragraph_count, false}, dir.path());
            return pass;
        };
        TrackingMap tracking;
        TypesetPass whole = whole_book(tracking);
        EXPECT_EQ(fit_widows(whole, tracking, 9, whole_book), alone.fitting_passes);
        const SectionPages sections = resolve_section_pages(*whole.document, whole.markup.labels);
        EXPECT_EQ(alone.tightened_paragraphs, tracking.size());
        EXPECT_EQ(alone.result.section_pages, sections);
        EXPECT_EQ(alone.result.page_count, whole.document->page_count);
        const DepthReport report = analyze_depth(*whole.document, sections, true, 9);
        EXPECT_FALSE(report.pages.empty());
        EXPECT_EQ(alone.result.depth.pages, report.pages);
        EXPECT_EQ(alone.result.depth.widows, report.widows);
    }
}

// What fitting settled is kept for the next typesetting: after an edit the book comes out exactly
// as from a typesetting that kept nothing, an unchanged book needs no fitting pass, and a kept
// chapter that no longer measures as it did sends the whole book through fitting afresh.
TEST_F(EngineTest, KeptFittingSetsTheBookAsAFreshFitting) {
    Engine engine(options());
    testing::Book book;
    add_chapters_to_fit(book);
    OnceSlot<FontCache> fonts;
    Locked<FittingMemory> memory;
    auto typeset = [&](Locked<FittingMemory>* kept) {
        return typeset_book(book.source(), EngineContext{engine, fonts, dir.path(), kept}, CompileTiming{});
    };
    auto expect_same_book = [](const TypesetBook& got, const TypesetBook& want, const char* what) {
        EXPECT_EQ(got.result.page_count, want.result.page_count) << what;
        EXPECT_EQ(got.result.section_pages, want.result.section_pages) << what;
        EXPECT_EQ(got.result.depth.pages, want.result.depth.pages) << what;
        EXPECT_EQ(got.tightened_paragraphs, want.tightened_paragraphs) << what;
        EXPECT_TRUE(*got.document->pdf == *want.document->pdf) << what << ": the PDFs differ";
    };

    const TypesetBook first = typeset(&memory);
    ASSERT_GE(first.fitting_passes, 2u);
    ASSERT_GT(first.tightened_paragraphs, 0u);
    expect_same_book(typeset(&memory), first, "unchanged");
    EXPECT_EQ(typeset(&memory).passes.size(), 1u);

    // One word more in two chapters.
    for (std::size_t c : {1u, 4u}) book.chapters[c].blocks[2].spans[0].text += "again ";
    const TypesetBook fresh = typeset(nullptr);
    const TypesetBook edited = typeset(&memory);
    expect_same_book(edited, fresh, "edited");
    EXPECT_LE(edited.passes.size(), fresh.passes.size());

    // A kept chapter that no longer measures as it was kept: one whose paragraph now seems to
    // stand a page further on, then one whose last page seems to hold a line more.
    struct Change {
        const char* what;
        void (*apply)(SettledChapter&);
    };
    const Change changes[] = {
        {"a paragraph moved", [](SettledChapter& c) { ++c.paragraph_pages.back(); }},
        {"a line more", [](SettledChapter& c) { c.baselines.back().push_back(c.baselines.back().back() + 1); }},
    };
    for (const Change& change : changes) {
        {
            auto kept = memory.lock();
            ASSERT_FALSE(kept->books.empty());
            auto& chapters = kept->books.front().chapters;
            auto found = std::find_if(chapters.begin(), chapters.end(), [&](const auto& chapter) {
                return !chapter.second.paragraph_pages.empty() && !chapter.second.baselines.empty() &&
                       !chapter.second.baselines.back().empty();
            });
            ASSERT_NE(found, chapters.end()) << change.what;
            change.apply(found->second);
        }
        const TypesetBook refitted = typeset(&memory);
        expect_same_book(refitted, fresh, change.what);
        EXPECT_GT(refitted.passes.size(), 1u) << change.what;
        expect_same_book(typeset(&memory), fresh, "after the refit");
    }
    EXPECT_EQ(typeset(&memory).passes.size(), 1u);
}

}  // namespace
}  // namespace tlw::format
