// Faults on the OS layer's own threads: each host thread has a fault stack,
// so even a game thread whose stack runs out is reported.
#include <csignal>
#include <cstdio>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/scripted_game.h"

namespace kestrel::test {

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using xlate::test::Rdram;
using xlate::test::ScriptedGame;
using xlate::test::ScriptedThread;

// Never ends: the stack runs out on the thread that calls it.
[[gnu::noinline]] int overflow(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    return depth == -1 ? 0 : overflow(depth + 1) + pad[0];
}

} // namespace

TEST(GameThreadFaultDeathTest, StackOverflowOnAGameThreadIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::install_crash_handlers();
            Rdram rdram;
            ScriptedGame game(rdram);
            const ScriptedThread& deep = game.thread(
                "deep", 1, 10, [](uint8_t*, xlate_context*) { std::fprintf(stderr, "deep: %d\n", overflow(0)); });
            game.run([&](uint8_t*, xlate_context*) { game.start(deep); });
        },
        ::testing::KilledBySignal(SIGSEGV),
        AllOf(HasSubstr("==== [brx] unhandled exception 0xC0000005 at 0x"),
              HasSubstr("[brx]   access WRITE address 0x"), HasSubstr("==== [brx] end backtrace ====\n")));
}

} // namespace kestrel::test
