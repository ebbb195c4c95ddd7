// Game-thread hand-over through osSendMesg / osRecvMesg against its floor, a
// raw semaphore ping-pong between two host threads, with the run semaphores
// spinning (10000 times, as the OS layer does) and not spinning; and one
// external-message delivery pass with messages waiting in retry.
#include <atomic>
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>
#include <concurrentqueue/blockingconcurrentqueue.h>

#include "kestrel/external_messages.h"
#include "kestrel/message_health.h"
#include "kestrel/messages.h"
#include "kestrel/threads.h"
#include "testsupport/manual_clock.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/scripted_game.h"

namespace {

constexpr int kDefaultSpins = 10000;
// Round trips (two hand-overs each) per benchmark iteration.
constexpr int kRoundTrips = 1000;

void BM_SemaphorePingPong(benchmark::State& state) {
    const int spins = static_cast<int>(state.range(0));
    moodycamel::LightweightSemaphore ping(0, spins);
    moodycamel::LightweightSemaphore pong(0, spins);
    std::atomic<bool> stop{false};
    std::thread partner([&] {
        for (;;) {
            ping.wait();
            if (stop.load(std::memory_order_relaxed)) {
                return;
            }
            pong.signal();
        }
    });
    for (auto _ : state) {
        for (int i = 0; i < kRoundTrips; i++) {
            ping.signal();
            pong.wait();
        }
    }
    stop.store(true);
    ping.signal();
    partner.join();
    state.SetItemsProcessed(state.iterations() * kRoundTrips * 2);
    state.SetLabel("hand-overs");
}
BENCHMARK(BM_SemaphorePingPong)->Arg(kDefaultSpins)->Arg(0)->ArgName("spins")->UseRealTime();

// Two game threads of equal priority: Ping sends to Pong's queue and waits
// on its own; Pong answers. The benchmark loop itself runs inside Ping.
void BM_GameThreadPingPong(benchmark::State& state) {
    kestrel::set_run_semaphore_spins(static_cast<int>(state.range(0)));
    {
        xlate::test::Rdram rdram;
        xlate::test::ScriptedGame game(rdram);
        const uint32_t to_ping = game.queue(1);
        const uint32_t to_pong = game.queue(1);
        const uint32_t word = game.word();
        const xlate::test::ScriptedThread& pong = game.thread("Pong", 2, 10, [&](uint8_t* r, xlate_context*) {
            for (;;) {
                kestrel::osRecvMesg(r, to_pong, word, kestrel::kMesgBlock);
                kestrel::osSendMesg(r, to_ping, 0, kestrel::kMesgBlock);
            }
        });
        const xlate::test::ScriptedThread& ping = game.thread("Ping", 1, 10, [&](uint8_t* r, xlate_context*) {
            game.start(pong);
            for (auto _ : state) {
                for (int i = 0; i < kRoundTrips; i++) {
                    kestrel::osSendMesg(r, to_pong, static_cast<uint32_t>(i), kestrel::kMesgBlock);
                    kestrel::osRecvMesg(r, to_ping, word, kestrel::kMesgBlock);
                }
            }
            game.finish();
        });
        game.run([&](uint8_t*, xlate_context*) { game.start(ping); }, std::chrono::minutes(10));
    }
    kestrel::set_run_semaphore_spins(kDefaultSpins);
    state.SetItemsProcessed(state.iterations() * kRoundTrips * 2);
    state.SetLabel("hand-overs");
}
BENCHMARK(BM_GameThreadPingPong)->Arg(kDefaultSpins)->Arg(0)->ArgName("spins")->UseRealTime();

// One delivery pass while N requeued messages wait for a full queue; N = 0
// is the empty pass every message call makes.
void BM_DeliveryPass(benchmark::State& state) {
    constexpr uint32_t kFull = 0x80001000;
    const auto waiting = static_cast<uint32_t>(state.range(0));
    xlate::test::Rdram rdram;
    xlate::test::ManualClock clock; // standing still: nothing ages out of the window
    kestrel::osCreateMesgQueue(rdram, kFull, kFull + 0x20, 1);
    kestrel::mesg_send(rdram, kFull, 0, false, false);
    for (uint32_t i = 0; i < waiting; i++) {
        kestrel::enqueue_external_message(kFull, i, false, true);
    }
    for (auto _ : state) {
        kestrel::deliver_external_messages(rdram);
    }
    clock.advance(std::chrono::seconds(2));
    kestrel::deliver_external_messages(rdram);
    kestrel::take_health_counters();
    state.SetItemsProcessed(state.iterations() * waiting);
}
BENCHMARK(BM_DeliveryPass)->Arg(0)->Arg(60)->Arg(600)->ArgName("waiting");

} // namespace
