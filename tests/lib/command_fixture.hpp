#pragma once
// A test that drives commands through the real dispatcher, for what no command case can bring
// about: every shared state owned by the test, every command registered, and panic reports written
// into the test's own folder.
#include <gtest/gtest.h>

#include <string>

#include "base/json_io.hpp"
#include "base/locked.hpp"
#include "base/panic.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "lib/states.hpp"
#include "support/temp_dir.hpp"

namespace tlw::testing {

class CommandFixture : public ::testing::Test {
protected:
    TempDir dir;
    OwnedStates owned;
    CommandRegistry registry;
    States states;
    TmpdirOverride tmpdir{dir.path()};

    void SetUp() override {
        register_all_commands(registry);
        states = owned.registry();
    }

    /// The command's answer as JSON text, or "err: " and its error.
    std::string run(const std::string& name, json args = json::object()) {
        Payload payload;
        payload.value = std::move(args);
        Outcome out = dispatch(registry, states, name, payload);
        if (out.kind != Outcome::Kind::Ok) return "err: " + out.error;
        return out.is_text ? out.text : to_json_text(out.value);
    }

    /// Poisons `lock` as a command that panics while holding it would.
    template <class T>
    static void poison(Locked<T>& lock) {
        try {
            auto guard = lock.lock();
            panic("failure inside a command");
        } catch (const Panic&) {
            clear_thread_panicking();
        }
        ASSERT_TRUE(lock.poisoned());
    }
};

}  // namespace tlw::testing
