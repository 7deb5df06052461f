// Poisoning: a panic unwinding while a lock is held poisons it; an ordinary error does not.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/locked.hpp"
#include "support/expect_error.hpp"

namespace {

// Checks when a tlw::Locked becomes poisoned, and that a tlw::OnceSlot keeps the first value built
// successfully. A guard from lock() is destroyed while an exception unwinds: tlw::panic leaves the
// lock poisoned, tlw::Error does not. Each test that panics catches tlw::Panic and calls
// clear_thread_panicking() before it uses a lock again.
TEST(Locked, PanicPoisonsErrorDoesNot) {
    tlw::Locked<int> value(1);
    try {
        auto g = value.lock();
        *g = 2;
        throw tlw::Error("a command failed cleanly");
    } catch (const tlw::Error&) {
    }
    // The 2 written before the throw is still there: an error releases the lock but does not undo
    // changes.
    EXPECT_EQ(*value.lock(), 2);
    EXPECT_FALSE(value.poisoned());

    // The panic report is written under TMPDIR, so a missing directory keeps the test from leaving
    // one behind. The setting lasts for the rest of the process.
    setenv("TMPDIR", "/nonexistent-dir-for-the-report", 1);
    try {
        auto g = value.lock();
        tlw::panic("half-way through");
    } catch (const tlw::Panic&) {
        tlw::clear_thread_panicking();
    }
    EXPECT_TRUE(value.poisoned());
    EXPECT_ERROR_TEXT(value.lock(), "poisoned lock: another task failed inside") << "a poisoned lock must refuse";
}

TEST(Locked, ReadingThroughPoisonLeavesTheLockPoisoned) {
    tlw::Locked<std::string> language(std::string("en_GB"));
    setenv("TMPDIR", "/nonexistent-dir-for-the-report", 1);
    try {
        auto g = language.lock();
        tlw::panic("failed while holding the language");
    } catch (const tlw::Panic&) {
        tlw::clear_thread_panicking();
    }
    EXPECT_EQ(*language.lock_through_poison(), "en_GB");
    EXPECT_TRUE(language.poisoned());
    EXPECT_ERROR_TEXT(language.lock(), "poisoned lock: another task failed inside");
}

TEST(Locked, PanicElsewhereLeavesOtherLocksAlone) {
    tlw::Locked<int> held(0);
    tlw::Locked<int> untouched(0);
    setenv("TMPDIR", "/nonexistent-dir-for-the-report", 1);
    try {
        auto g = held.lock();
        tlw::panic("boom");
    } catch (const tlw::Panic&) {
        tlw::clear_thread_panicking();
    }
    // Only the lock whose guard was unwound is poisoned, not others the same thread can reach.
    EXPECT_FALSE(untouched.poisoned());
    // A lock taken after the panic was handled is not poisoned by it.
    { auto g = untouched.lock(); }
    EXPECT_FALSE(untouched.poisoned());
}

TEST(OnceSlot, BuildsOnceAndRetriesAfterAFailedBuild) {
    tlw::OnceSlot<int> slot;
    int builds = 0;
    // The return type is spelled out because a body that only throws would be deduced as void.
    EXPECT_THROW(slot.get_or_init([&]() -> std::shared_ptr<int> {
        ++builds;
        throw tlw::Error("dictionary missing");
    }),
                 tlw::Error);
    auto make = [&] {
        ++builds;
        return std::make_shared<int>(42);
    };
    EXPECT_EQ(*slot.get_or_init(make), 42);
    EXPECT_EQ(*slot.get_or_init(make), 42);
    // One failed build and one successful one; the third call returned the stored 42 without
    // running make.
    EXPECT_EQ(builds, 2);
}

}  // namespace
