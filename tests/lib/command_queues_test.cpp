// The shell's command queues without a display, with the real commands and the real engine: a
// compile held inside the engine (by the engine's compile seam, until the test lets it go) while
// other commands come and go, as another window would send them.
#include "lib/command_queues.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json_io.hpp"
#include "format/engine.hpp"
#include "lib/commands/register.hpp"
#include "lib/schemes/preview.hpp"
#include "lib/states.hpp"
#include "support/main_loop.hpp"
#include "support/temp_dir.hpp"

namespace tlw {
namespace {

// Holds every compile the engine is sent until opened, and counts the compiles that reached it.
class EngineGate {
public:
    void enter() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void wait_entered(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this, n] { return entered_ >= n; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    bool open_ = false;
};

class CommandQueuesTest : public ::testing::Test {
protected:
    using Answer = std::shared_ptr<std::optional<std::string>>;

    static void SetUpTestSuite() {
        // Only the fixture folder's fonts, whatever the machine has installed.
        std::string conf = std::string(std::getenv("TLW_SOURCE_DIR")) + "/tests/fixtures/fonts/fonts.conf";
        ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    }

    void SetUp() override {
        owned.handle.temp_dir = dir.path();
        owned.handle.cache_dir = dir.path() / "cache";
        format::EngineOptions o;
        o.script = std::filesystem::path(TLW_BINARY_DIR) / "resources" / "engine" / "engine.js";
        o.package_cache = format::package_cache_dir(dir.path() / "cache", dir.path());
        o.temp_dir = dir.path();
        o.on_compile_sent = [this](pid_t) { gate.enter(); };
        owned.format.engine = std::make_shared<format::Engine>(std::move(o));
        register_all_commands(registry);
        queues = std::make_unique<CommandQueues>(registry, owned.registry(), loop.post_back());

        EXPECT_EQ(call("open_project", {{"filepath", (dir.path() / "book.tlw").string()}}), "null");
        EXPECT_EQ(call("add_format_profile",
                       {{"name", "Print"}, {"targetType", "print"}, {"trimWidthIn", 5}, {"trimHeightIn", 8}}),
                  "1");
        EXPECT_EQ(call("add_chapter", {{"title", "The First"}}), "1");
    }

    void TearDown() override {
        gate.open();
        queues.reset();
    }

    // Sends a command as a window would; its answer ("err: " and the text for an error) fills the
    // slot when the main loop delivers it, and its name is appended to `delivered`.
    Answer send(const std::string& name, json args = json::object()) {
        auto slot = std::make_shared<std::optional<std::string>>();
        Payload payload;
        payload.value = std::move(args);
        queues->post_command(
            name, payload,
            [this, slot, name](Outcome o) -> std::function<void()> {
                std::string text = o.kind == Outcome::Kind::Ok ? to_json_text(o.value) : "err: " + o.error;
                return [this, slot, name, text] {
                    *slot = text;
                    delivered.push_back(name);
                };
            },
            [slot](const std::string& text) { *slot = "failed: " + text; });
        return slot;
    }

    // The status of a preview page as the "tlw" scheme answers it.
    int preview_status(std::uint64_t page) {
        SchemeRequest r;
        r.method = "GET";
        r.uri = "tlw://localhost/preview/page/" + std::to_string(page) + ".svg";
        return serve_preview_page(owned.registry(), r).status;
    }

    // Sends a command and runs the main loop until it is answered.
    std::string call(const std::string& name, json args = json::object()) {
        Answer a = send(name, std::move(args));
        loop.run_until([&] { return a->has_value(); });
        return **a;
    }

    testing::TempDir dir{"tlw-queues"};
    testing::TmpdirOverride tmpdir{dir.path()};
    EngineGate gate;
    OwnedStates owned;
    CommandRegistry registry;
    testing::MainLoop loop;
    std::unique_ptr<CommandQueues> queues;
    std::vector<std::string> delivered;
};

std::uint64_t chapters_typeset(const std::string& answer) {
    return parse_json(answer)["timing"]["chapter_count"].get<std::uint64_t>();
}

TEST_F(CommandQueuesTest, CommandsAnswerWhileACompileHoldsTheEngineAndTheNextCompileTypesetsTheirEdits) {
    Answer first = send("compile_preview", {{"profileId", 1}});
    gate.wait_entered(1);

    // The book was read and its lock let go: reads and edits of the project answer meanwhile.
    std::string chapters = call("get_chapters");
    EXPECT_NE(chapters.find("The First"), std::string::npos) << chapters;
    EXPECT_EQ(call("add_chapter", {{"title", "The Second"}}), "2");
    Answer second = send("compile_preview", {{"profileId", 1}});
    EXPECT_FALSE(first->has_value());

    gate.open();
    loop.run_until([&] { return first->has_value() && second->has_value(); });
    EXPECT_EQ(chapters_typeset(**first), 1u) << **first;
    EXPECT_EQ(chapters_typeset(**second), 2u) << **second;
    // Compiles answer in the order they were sent, after the commands that overtook the first.
    EXPECT_EQ(delivered, (std::vector<std::string>{"open_project", "add_format_profile", "add_chapter", "get_chapters",
                                                   "add_chapter", "compile_preview", "compile_preview"}));
}

TEST_F(CommandQueuesTest, ACompileWhoseProjectClosedMeanwhileKeepsNothing) {
    Answer compile = send("compile_preview", {{"profileId", 1}});
    gate.wait_entered(1);
    EXPECT_EQ(call("close_project"), "null");
    gate.open();
    loop.run_until([&] { return compile->has_value(); });
    EXPECT_EQ(**compile, "err: The project was closed before its book was typeset");
    EXPECT_EQ(owned.format.document.lock()->document, nullptr);
}

// The compile's project goes away while the engine holds it, and a new, empty project is opened at
// the same path: the compile is refused all the same, and the new project shows none of its pages.
TEST_F(CommandQueuesTest, ACompileWhoseProjectWasReplacedAtItsPathKeepsNothing) {
    const std::string path = (dir.path() / "book.tlw").string();
    Answer compile = send("compile_preview", {{"profileId", 1}});
    gate.wait_entered(1);
    EXPECT_EQ(call("delete_project_file", {{"path", path}}), "null");
    EXPECT_EQ(call("open_project", {{"filepath", path}}), "null");
    EXPECT_EQ(call("get_chapters"), "[]");
    gate.open();
    loop.run_until([&] { return compile->has_value(); });
    EXPECT_EQ(**compile, "err: The project was closed before its book was typeset");
    EXPECT_EQ(owned.format.document.lock()->document, nullptr);
    EXPECT_EQ(preview_status(0), 500);
}

// The pages of a typeset book are shown while its project stays open, and go when it closes or
// another project opens; the same file opened again shows nothing until it is typeset again.
TEST_F(CommandQueuesTest, PreviewPagesBelongToTheOpeningTheyWereTypesetFor) {
    gate.open();
    const std::string book = (dir.path() / "book.tlw").string();
    EXPECT_EQ(chapters_typeset(call("compile_preview", {{"profileId", 1}})), 1u);
    EXPECT_EQ(preview_status(0), 200);

    EXPECT_EQ(call("close_project"), "null");
    EXPECT_EQ(owned.format.document.lock()->document, nullptr);
    EXPECT_EQ(preview_status(0), 500);

    EXPECT_EQ(call("open_project", {{"filepath", book}}), "null");
    EXPECT_EQ(chapters_typeset(call("compile_preview", {{"profileId", 1}})), 1u);
    EXPECT_EQ(call("open_project", {{"filepath", (dir.path() / "other.tlw").string()}}), "null");
    EXPECT_EQ(owned.format.document.lock()->document, nullptr);
    EXPECT_EQ(preview_status(0), 500);

    EXPECT_EQ(call("open_project", {{"filepath", book}}), "null");
    EXPECT_EQ(preview_status(0), 500);
    EXPECT_EQ(chapters_typeset(call("compile_preview", {{"profileId", 1}})), 1u);
    EXPECT_EQ(preview_status(0), 200);
}

}  // namespace
}  // namespace tlw
