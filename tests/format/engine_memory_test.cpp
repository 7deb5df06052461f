// Whether the typesetting engine is kept for the next compile, from its memory and the growth seen
// for each kind of compile.
#include <gtest/gtest.h>

#include "format/engine.hpp"

namespace tlw::format {
namespace {

constexpr std::uint64_t MB = 1024ull * 1024;
constexpr std::uint64_t kLimit = 1536 * MB;

TEST(EngineMemory, PassesAreOpeningFirstFittingOrLaterFitting) {
    EXPECT_EQ(compile_kind(0), CompileKind::Opening);
    EXPECT_EQ(compile_kind(1), CompileKind::FirstFitting);
    EXPECT_EQ(compile_kind(2), CompileKind::LaterFitting);
    EXPECT_EQ(compile_kind(9), CompileKind::LaterFitting);
}

TEST(EngineMemory, GrowthKeepsTheLargestOfEachKind) {
    EngineGrowth growth;
    record_growth(growth, CompileKind::LaterFitting, 900 * MB, 1000 * MB);
    record_growth(growth, CompileKind::LaterFitting, 1000 * MB, 1030 * MB);
    // Memory given back counts as no growth.
    record_growth(growth, CompileKind::Opening, 1000 * MB, 950 * MB);
    EXPECT_EQ(growth.largest[static_cast<std::size_t>(CompileKind::LaterFitting)], 100 * MB);
    EXPECT_EQ(growth.largest[static_cast<std::size_t>(CompileKind::Opening)], 0u);
    EXPECT_FALSE(growth.largest[static_cast<std::size_t>(CompileKind::FirstFitting)]);
}

TEST(EngineMemory, TheEngineIsKeptWhileTheExpectedGrowthFits) {
    struct Case {
        const char* what;
        std::uint64_t resident;
        CompileKind kind;
        std::optional<std::uint64_t> opening, first, later;  // largest growth seen, MB
        bool keep;
    };
    const std::vector<Case> cases = {
        // Nothing seen yet: up to two thirds of the limit.
        {"nothing seen, low", 689 * MB, CompileKind::FirstFitting, {}, {}, {}, true},
        {"nothing seen, at two thirds", 1024 * MB, CompileKind::FirstFitting, {}, {}, {}, true},
        {"nothing seen, past two thirds", 1025 * MB, CompileKind::FirstFitting, {}, {}, {}, false},
        // A fitting run of a long book: left at 955-1135 MB after a pass that grew it by 336 MB, the
        // later passes grow it by up to 125 MB, and it is kept for them.
        {"later pass after a large first one", 1135 * MB, CompileKind::LaterFitting, {}, 336, 125, true},
        {"later pass, no room", 1400 * MB, CompileKind::LaterFitting, {}, 336, 125, false},
        // A kind not seen yet expects the largest growth of any kind.
        {"later pass not seen, room for the first's", 989 * MB, CompileKind::LaterFitting, {}, 336, {}, true},
        {"later pass not seen, no room for the first's", 1135 * MB, CompileKind::LaterFitting, {}, 336, {}, false},
        {"opening not seen", 1100 * MB, CompileKind::Opening, {}, 40, 20, true},
        // A quarter more than the growth and the headroom must fit, exactly.
        {"exactly fits", kLimit - 100 * MB - 25 * MB - kEngineHeadroom, CompileKind::Opening, 100, {}, {}, true},
        {"a byte over", kLimit - 100 * MB - 25 * MB - kEngineHeadroom + 1, CompileKind::Opening, 100, {}, {}, false},
        // No growth seen still leaves the headroom, and an engine past the limit always goes.
        {"no growth, headroom left", kLimit - kEngineHeadroom, CompileKind::LaterFitting, {}, {}, 0, true},
        {"no growth, past the limit", kLimit + 1, CompileKind::LaterFitting, {}, {}, 0, false},
    };
    for (const auto& c : cases) {
        EngineGrowth growth;
        auto mb = [](std::optional<std::uint64_t> v) { return v ? std::optional<std::uint64_t>(*v * MB) : v; };
        growth.largest = {mb(c.opening), mb(c.first), mb(c.later)};
        EXPECT_EQ(keep_engine(c.resident, kLimit, c.kind, growth), c.keep) << c.what;
    }
}

}  // namespace
}  // namespace tlw::format
