// Many hand-overs among six game threads, with a host thread posting events
// meanwhile: never two threads inside game code. Built with -DBRX_TSAN=ON the
// same run checks that every hand-over orders RDRAM accesses.
#include <array>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "kestrel/threads.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/scripted_game.h"

namespace kestrel::test {

namespace {

using kestrel::kMesgBlock;
using xlate::test::Rdram;
using xlate::test::ScriptedGame;
using xlate::test::ScriptedThread;

constexpr int kRingSize = 6;
constexpr uint32_t kHandOvers = 100'000;
constexpr int kEvents = 2'000;

TEST(GameThreadStress, HandOversAmongSixThreadsNeverOverlap) {
    Rdram rdram;
    ScriptedGame game(rdram);
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<bool> done{false};
    // A plain RDRAM word every thread bumps: without an ordering hand-over the
    // sanitizer reports the pair.
    const uint32_t passes = game.word();
    const uint32_t events = game.queue(4);
    std::array<uint32_t, kRingSize> inbox{};
    for (uint32_t& q : inbox) {
        q = game.queue(1);
    }

    auto enter = [&] {
        if (inside.fetch_add(1) != 0) {
            overlaps.fetch_add(1);
        }
    };
    auto leave = [&] { inside.fetch_sub(1); };

    std::array<const ScriptedThread*, kRingSize> ring{};
    for (int i = 0; i < kRingSize; i++) {
        // Two priorities, so both the preempting send and the blocking receive
        // hand over.
        ring[i] = &game.thread("R" + std::to_string(i), 10 + i, 10 + i % 2, [&, i](uint8_t* r, xlate_context*) {
            const uint32_t token = game.word();
            enter();
            for (;;) {
                leave();
                kestrel::osRecvMesg(r, inbox[i], token, kMesgBlock);
                enter();
                const uint32_t n = xlate::rd_u32(r, passes) + 1;
                xlate::wr_u32(r, passes, n);
                if (n == kHandOvers) {
                    done.store(true);
                    game.finish();
                }
                // Drains whatever the host posted, refused or not.
                leave();
                kestrel::osRecvMesg(r, events, 0, 0);
                kestrel::osSendMesg(r, inbox[(i + 1) % kRingSize], n, kMesgBlock);
                enter();
            }
        });
    }
    const ScriptedThread& starter = game.thread("Start", 1, 1, [&](uint8_t* r, xlate_context*) {
        for (const ScriptedThread* t : ring) {
            game.start(*t);
        }
        kestrel::osSendMesg(r, inbox[0], 0, kMesgBlock);
        kestrel::pause_self(r);
    });

    std::thread poster([&] {
        for (int i = 0; i < kEvents && !done.load(); i++) {
            kestrel::enqueue_external_message(events, static_cast<uint32_t>(i), false, i % 2 == 0);
            std::this_thread::yield();
        }
    });
    game.run([&](uint8_t*, xlate_context*) { game.start(starter); }, std::chrono::minutes(5));
    poster.join();

    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(inside.load(), 1) << "the finishing thread is inside game code";
    EXPECT_EQ(rdram.u32(passes), kHandOvers);
}

} // namespace

} // namespace kestrel::test
