// The run state: how a game thread enters translated code, and the status
// word's changes and waits.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/rdram_fixture.h"
#include "xlate/function_lookup.h"
#include "xlate/run_state.h"

namespace xlate::test {

namespace {

// Covers two parts of the run state. The first test registers a function at this address;
// run_thread_function must then run the optional hook and the entry function on one context, and
// both leave what they saw in g_seen. The second test works the status word, with one thread
// waiting while another changes it. Hook, function table and status are shared by the process, so
// the tests put them back at the end.
constexpr uint32_t kEntry = 0x80100000;

struct Seen {
    std::vector<char> order;
    gpr sp = 0;
    gpr a0 = 0;
    const uint32_t* f_odd = nullptr;
    const xlate_context* hook_ctx = nullptr;
    const xlate_context* entry_ctx = nullptr;
};
Seen g_seen;

void hook(uint8_t*, xlate_context* ctx) {
    g_seen.order.push_back('h');
    g_seen.hook_ctx = ctx;
}

void entry(uint8_t*, xlate_context* ctx) {
    g_seen.order.push_back('e');
    g_seen.entry_ctx = ctx;
    g_seen.sp = ctx->r29;
    g_seen.a0 = ctx->r4;
    g_seen.f_odd = ctx->f_odd;
}

TEST(GameThreadEntry, FreshContextThenTheHookThenTheEntryFunction) {
    struct Case {
        xlate_func_t* hook;
        std::vector<char> order;
    };
    const Case cases[] = {{hook, {'h', 'e'}}, {nullptr, {'e'}}};
    Rdram rdram;
    xlate::loaded_functions().set(kEntry, entry);
    for (const Case& c : cases) {
        // Clears the previous case's record; otherwise the second run would end with h, e, e.
        g_seen = {};
        xlate::set_thread_hook(c.hook);
        xlate::run_thread_function(rdram, kEntry, 0xFFFFFFFF80200000ull, 0x1234);
        EXPECT_EQ(g_seen.order, c.order);
        // The stack pointer goes in as the sign-extended 64-bit form of 0x80200000 and must reach
        // r29 with its upper half intact.
        EXPECT_EQ(g_seen.sp, 0xFFFFFFFF80200000ull);
        EXPECT_EQ(g_seen.a0, 0x1234u);
        // The 32-bit float mode: odd registers pair with the even ones.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(g_seen.f_odd),
                  reinterpret_cast<const uint8_t*>(g_seen.entry_ctx) + xlate::kFOddFr0Offset);
        if (c.hook != nullptr) {
            EXPECT_EQ(g_seen.hook_ctx, g_seen.entry_ctx);
        }
    }
    xlate::set_thread_hook(nullptr);
    xlate::loaded_functions().erase(kEntry);
}

TEST(GameStatus, ChangesOnlyFromTheExpectedStatusAndWakesTheWaiter) {
    xlate::set_game_status(xlate::GameStatus::Idle);
    EXPECT_FALSE(xlate::change_game_status(xlate::GameStatus::Running, xlate::GameStatus::Quit));
    EXPECT_EQ(xlate::get_game_status(), xlate::GameStatus::Idle);
    EXPECT_FALSE(xlate::is_game_started());

    xlate::GameStatus woke_with = xlate::GameStatus::Idle;
    // The change may come before or after the thread begins to wait; either way it must return
    // Quit. The join orders its write to woke_with before the read below.
    std::thread waiter([&] { woke_with = xlate::wait_while_idle(); });
    EXPECT_TRUE(xlate::change_game_status(xlate::GameStatus::Idle, xlate::GameStatus::Quit));
    waiter.join();
    EXPECT_EQ(woke_with, xlate::GameStatus::Quit);
    // Quit counts as started as well, although Running was never set here.
    EXPECT_TRUE(xlate::is_game_started());

    xlate::set_game_status(xlate::GameStatus::Idle);
}

} // namespace

} // namespace xlate::test
