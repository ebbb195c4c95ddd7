// The OS-call wrappers: argument registers and stack words in, results with
// their extension out, and registers left alone by the calls without effect.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestrel/audio.h"
#include "kestrel/callbacks.h"
#include "kestrel/clock.h"
#include "kestrel/events.h"
#include "kestrel/external_messages.h"
#include "kestrel/input_glue.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "testsupport/call.h"
#include "testsupport/manual_clock.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"

namespace xlate::test {

namespace {

namespace os = xlate::os;

constexpr uint32_t kQueue = 0x80200000;
constexpr uint32_t kRing = 0x80200040;
constexpr uint32_t kThread = 0x80210000;
constexpr uint32_t kMsgOut = 0x80220000;
// Both halves are nonzero and unlike any expected result, so a write of the full register or of
// its low word alone shows.
constexpr uint64_t kPoison = 0x1122334455667788ull;
constexpr uint32_t kAudioBuffer = 0x80230000;
// An odd address on purpose: the pattern is a single byte, and its three neighbours in the word
// must survive.
constexpr uint32_t kPatternOut = 0x80240001;
constexpr uint32_t kStatusArray = 0x80240010;

// The audio callback has no context argument, so what it receives is kept in globals for the row's
// check.
int16_t* g_queued_samples = nullptr;
std::size_t g_queued_count = 0;
void record_samples(int16_t* samples, std::size_t count) {
    g_queued_samples = samples;
    g_queued_count = count;
}

using Setup = std::function<void(Rdram&)>;
using Check = std::function<void(Rdram&, const xlate_context&)>;

// One wrapper call with its expectations. Setup runs before the call and check after it, both on
// the memory that the rows share.
struct Row {
    Row(const char* name, xlate_func_t* func, CallArgs args, std::optional<uint64_t> v0,
        std::optional<uint64_t> v1 = {}, Setup setup = {}, Check check = {})
        : name(name), func(func), args(std::move(args)), v0(v0), v1(v1), setup(std::move(setup)),
          check(std::move(check)) {}
    const char* name;
    xlate_func_t* func;
    CallArgs args;
    std::optional<uint64_t> v0; // nullopt: v0 must keep kPoison
    // When empty, v1 is not compared at all, whereas an empty v0 demands that the register be
    // untouched.
    std::optional<uint64_t> v1;
    Setup setup;
    Check check;
};

// Two 64-bit arguments as register pairs: high word first (a0:a1, a2:a3).
CallArgs pair_args(uint64_t a, uint64_t b) {
    // Both halves are passed zero-extended: 0x100000000 gives a0 = 1 and a1 = 0, and -7 gives
    // 0xFFFFFFFF and 0xFFFFFFF9.
    return regs(a >> 32, a & 0xFFFFFFFF, b >> 32, b & 0xFFFFFFFF);
}

class OsWrappers : public ::testing::Test {
protected:
    // Setup runs first, then the result registers and one temporary are poisoned, so after the
    // call any register still holding the poison was left alone.
    void run(const Row& row) {
        SCOPED_TRACE(row.name);
        if (row.setup) {
            row.setup(rdram);
        }
        xlate_context ctx = make_context(row.args.sp);
        ctx.r2 = kPoison;
        ctx.r3 = kPoison;
        ctx.r8 = kPoison;
        // call() loads the arguments into this context and returns its results.
        call(row.func, rdram, ctx, row.args);
        EXPECT_EQ(ctx.r2, row.v0.value_or(kPoison));
        if (row.v1) {
            EXPECT_EQ(ctx.r3, *row.v1);
        }
        EXPECT_EQ(ctx.r8, kPoison); // no wrapper touches a temporary
        if (row.check) {
            row.check(rdram, ctx);
        }
    }
    // Lives for a whole test, so what one row writes is there for the next.
    Rdram rdram;
};

// The rows depend on their order. The queue made by the first takes the message of the second, the
// third receives it, and the fourth then finds the queue empty. Likewise the framebuffer swapped
// in is the next one reported, and the length row counts on the 32000 Hz set before it.
TEST_F(OsWrappers, EveryWrapperTakesItsArgumentsAndReturnsItsResult) {
    // Time stands still unless the test moves it, so the count and time read here are exactly
    // those the wrappers must return later.
    ManualClock clock;
    // Past 0x7FFFFFFF counts: the count register's top bit is set.
    clock.set_since_start(std::chrono::seconds(50));
    const uint32_t count = kestrel::osGetCount();
    // With the top bit set, zero and sign extension differ, and the osGetCount row expects the
    // zero-extended value. With a smaller count either would pass.
    ASSERT_GT(count, 0x7FFFFFFFu);
    const uint64_t time = kestrel::osGetTime();

    // Expected values show the extension of each result: sx() marks a sign-extended word, a plain
    // number a zero-extended one. In the 64-bit rows, 0x100000000 / 2 is 0x80000000, whose low
    // word is negative and so sign-extended in v1. Signed division truncates toward zero, -7 / 2
    // being -3. Division by zero gives 0, a remainder by zero gives the dividend back, and the
    // smallest value divided by -1 wraps to itself.
    const std::vector<Row> rows = {
        {"osCreateMesgQueue", os::osCreateMesgQueue, regs(sx(kQueue), sx(kRing), 4), std::nullopt, {},
         [](auto& r) {
             // A queue that held messages.
             r.set_words(kQueue, {1, 2, 3, 1, 9, 0x80000000});
         },
         [](auto& r, auto&) {
             // The setup filled these fields with other values, so the zeros prove that creation
             // resets a used queue and does not rely on fresh memory.
             EXPECT_EQ(r.u32(kQueue + kestrel::kOSMesgQueueMtQueue), 0u);
             EXPECT_EQ(r.u32(kQueue + kestrel::kOSMesgQueueFullQueue), 0u);
             EXPECT_EQ(r.u32(kQueue + kestrel::kOSMesgQueueValidCount), 0u);
             EXPECT_EQ(r.u32(kQueue + kestrel::kOSMesgQueueFirst), 0u);
             EXPECT_EQ(r.u32(kQueue + kestrel::kOSMesgQueueMsgCount), 4u);
             EXPECT_EQ(r.u32(kQueue + kestrel::kOSMesgQueueMsg), kRing);
         }},
        // From a host thread a send is posted and succeeds at once.
        {"osSendMesg", os::osSendMesg, regs(sx(kQueue), 0xABCD, 0), 0, {}, {},
         [](auto& r, auto&) {
             // The posted send reaches the ring only on delivery; without this call the receive
             // row after it would find nothing.
             kestrel::deliver_external_messages(r);
             EXPECT_EQ(r.s32(kQueue + kestrel::kOSMesgQueueValidCount), 1);
             EXPECT_EQ(r.u32(kRing), 0xABCDu);
         }},
        {"osRecvMesg", os::osRecvMesg, regs(sx(kQueue), sx(kMsgOut), 0), 0, {}, {},
         [](auto& r, auto&) { EXPECT_EQ(r.u32(kMsgOut), 0xABCDu); }},
        {"osRecvMesg on empty", os::osRecvMesg, regs(sx(kQueue), sx(kMsgOut), 0), sx(0xFFFFFFFF)},
        {"osGetThreadPri", os::osGetThreadPri, regs(sx(kThread)), sx(0xFFFFFFF0),
         {}, [](auto& r) { r.set_u32(kThread + kestrel::kOSThreadPriority, 0xFFFFFFF0); }},
        {"osViSwapBuffer", os::osViSwapBuffer, regs(sx(0x80300000)), std::nullopt},
        {"osViGetNextFramebuffer", os::osViGetNextFramebuffer, {}, sx(0x80300000)},
        {"osGetCount", os::osGetCount, {}, uint64_t{count}},
        {"osGetTime", os::osGetTime, {}, sx(static_cast<uint32_t>(time >> 32)), sx(static_cast<uint32_t>(time))},
        // The requested rate comes back zero-extended, and becomes the current one.
        {"osAiSetFrequency", os::osAiSetFrequency, regs(sx(0x8000AC44)), 0x8000AC44, {}, {},
         [](auto&, auto&) { EXPECT_EQ(kestrel::current_audio_frequency(), 0x8000AC44u); }},
        {"osAiSetFrequency 32000", os::osAiSetFrequency, regs(32000), 32000},
        {"osAiSetNextBuffer", os::osAiSetNextBuffer, regs(sx(kAudioBuffer), 0x200), 0,
         {}, [](auto&) { kestrel::set_audio_callbacks({.queue_samples = record_samples}); },
         [](auto& r, auto&) {
             EXPECT_EQ(g_queued_samples, reinterpret_cast<int16_t*>(xlate::host_ptr(r.base(), kAudioBuffer)));
             // The length is given in bytes and the callback counts 16-bit samples, so 0x200
             // becomes 0x100.
             EXPECT_EQ(g_queued_count, 0x100u);
         }},
        // 0x20001000 frames are 0x80004000 bytes; 32000 Hz holds back 533 * 12 = 0x18FC.
        {"osAiGetLength", os::osAiGetLength, {}, 0x80002704, {},
         [](auto&) { kestrel::set_audio_callbacks({.get_frames_remaining = [] { return std::size_t{0x20001000}; }}); }},
        // The pattern is one byte at a1, whatever its alignment.
        {"osContInit", os::osContInit, regs(sx(kQueue), sx(kPatternOut), sx(kStatusArray)), 0, {},
         [](auto& r) {
             // Fills the whole word around the pattern byte, so that a write wider than one byte
             // would show.
             r.set_u32(kPatternOut & ~3u, 0xAAAAAAAA);
             kestrel::set_input_callbacks({.get_connected_device_info = [](int port) {
                 return kestrel::device_word(port == 2 ? kestrel::kDeviceNone : kestrel::kDeviceStandardController,
                                             false);
             }});
         },
         [](auto& r, auto&) {
             // Ports 0, 1 and 3 report a controller and port 2 none, so the pattern is binary
             // 1011, 0x0B. It lands in the second byte of the word, and the other three keep 0xAA.
             EXPECT_EQ(r.u32(kPatternOut & ~3u), 0xAA0BAAAAu);
             EXPECT_EQ(r.u16(kStatusArray + kestrel::kControllerStatusType), kestrel::kControllerTypeStandard);
         }},
        {"osVirtualToPhysical", os::osVirtualToPhysical, regs(sx(0x80001234)), 0x1234},
        {"osVirtualToPhysical unmapped", os::osVirtualToPhysical, regs(sx(0xC0000000)), 0xC0000000},
        {"osSpTaskYielded", os::osSpTaskYielded, regs(sx(0x80400000)), 0},
        {"no effect", os::no_effect, regs(1, 2, 3, 4), std::nullopt},

        // The 64-bit routines: a0:a1 and a2:a3 in, v0:v1 out, each word sign-extended.
        {"__ull_div", os::ull_div, pair_args(0x100000000ull, 2), 0, sx(0x80000000)},
        {"__ull_div by zero", os::ull_div, pair_args(5, 0), 0, 0},
        {"__ll_div", os::ll_div, pair_args(static_cast<uint64_t>(-7ll), 2), sx(0xFFFFFFFF), sx(0xFFFFFFFD)},
        {"__ll_div by zero", os::ll_div, pair_args(7, 0), 0, 0},
        {"__ll_div min by -1", os::ll_div, pair_args(0x8000000000000000ull, static_cast<uint64_t>(-1ll)),
         sx(0x80000000), 0},
        {"__ull_rem", os::ull_rem, pair_args(0xFFFFFFFFFFFFFFFFull, 10), 0, 5},
        {"__ull_rem by zero", os::ull_rem, pair_args(0x123456789ull, 0), 1, sx(0x23456789)},
        {"__ull_to_d", os::ull_to_d, pair_args(0xFFFFFFFFFFFFFFFFull, 0), std::nullopt, {}, {},
         [](auto&, const xlate_context& c) { EXPECT_EQ(c.f0.d, 18446744073709551615.0); }},
        {"__ull_to_f", os::ull_to_f, pair_args(0x8000000000000000ull, 0), std::nullopt, {}, {},
         [](auto&, const xlate_context& c) { EXPECT_EQ(c.f0.fl, 9223372036854775808.0f); }},
        {"__ll_to_f", os::ll_to_f, pair_args(static_cast<uint64_t>(-3ll), 0), std::nullopt, {}, {},
         [](auto&, const xlate_context& c) { EXPECT_EQ(c.f0.fl, -3.0f); }},
    };
    for (const Row& row : rows) {
        run(row);
    }
    // The callbacks are process-wide, so they are cleared to keep later tests from calling into
    // this one's functions.
    kestrel::set_audio_callbacks({});
    kestrel::set_input_callbacks({});
}

TEST_F(OsWrappers, TaskTotalsAreTracedOnTheFirstCallAndEvery64th) {
    // A task of an unknown type counts in neither total and goes to the OS
    // layer's SP queue, which nothing runs here.
    rdram.set_u32(0x80400000, 7);
    testing::internal::CaptureStderr();
    // Calls count from 0, so 65 of them reach number 64 and give two lines, for calls 0 and 64.
    // With 64 calls the repeat would not show.
    for (int i = 0; i < 65; i++) {
        call(os::osSpTaskStartGo, rdram, regs(sx(0x80400000)));
    }
    const std::string err = testing::internal::GetCapturedStderr();
    std::size_t lines = 0;
    // The first search requires the complete line with both totals at zero; the following ones
    // look only for its beginning.
    for (std::size_t p = err.find("[brx][sp] task totals: gfx=0 aud=0\n"); p != std::string::npos;
         p = err.find("[brx][sp] task totals", p + 1)) {
        lines++;
    }
    EXPECT_EQ(lines, 2u);
}

TEST(AudioWrapperTraces, NextBufferTracesEvery64thCallAndGetLengthEvery256th) {
    // The trace counters live for the whole process: count in a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test binary again for the child, whose counters therefore
    // start at zero whatever ran before. Expectations failing in a child do not reach the parent,
    // so the outcome is passed back as an exit code.
    EXPECT_EXIT(
        {
            Rdram rdram;
            // 2500 frames are 10000 bytes; 48000 Hz holds back 9600.
            kestrel::set_audio_callbacks({.get_frames_remaining = [] { return std::size_t{2500}; }});
            kestrel::osAiSetFrequency(48000);
            testing::internal::CaptureStderr();
            for (uint32_t i = 0; i < 129; i++) {
                // The length grows with the call number, so each trace line shows which call it
                // came from: call 64 has 0x100 + 64 = 0x140, and call 128 has 0x180. 129 calls end
                // exactly on number 128.
                call(os::osAiSetNextBuffer, rdram, regs(sx(kAudioBuffer), 0x100 + i));
            }
            for (int i = 0; i < 257; i++) {
                // 257 calls end on number 256, the second one traced. Each returns 10000 - 9600 =
                // 400, which is 0x190.
                call(os::osAiGetLength, rdram, {});
            }
            const std::string err = testing::internal::GetCapturedStderr();
            const std::string expected = "[brx][ai] osAiSetNextBuffer #0 len=0x100\n"
                                         "[brx][ai] osAiSetNextBuffer #64 len=0x140\n"
                                         "[brx][ai] osAiSetNextBuffer #128 len=0x180\n"
                                         "[brx][ai] osAiGetLength #0 -> 0x190\n"
                                         "[brx][ai] osAiGetLength #256 -> 0x190\n";
            if (err != expected) {
                // The capture has ended by now, so this text goes to the child's real stderr,
                // which the failed death test reports.
                std::fprintf(stderr, "%s", err.c_str());
                std::exit(1);
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(OsWrapperTable, AddressesAndPatchSymbolsAreUnique) {
    std::vector<uint32_t> addresses;
    std::vector<uint32_t> symbols;
    for (const xlate::OsWrapper& w : xlate::os_wrappers()) {
        ASSERT_NE(w.func, nullptr) << w.name;
        // Zero stands for "none" in either field, and an entry needs at least one of the two to be
        // reachable.
        EXPECT_TRUE(w.address != 0 || w.patch_symbol != 0) << w.name;
        // Zeros are left out of the lists, since two entries without an address would otherwise
        // count as duplicates.
        if (w.address != 0) {
            addresses.push_back(w.address);
        }
        if (w.patch_symbol != 0) {
            EXPECT_GE(w.patch_symbol, xlate::kManualPatchSymbolFirst) << w.name;
            symbols.push_back(w.patch_symbol);
        }
    }
    for (auto* list : {&addresses, &symbols}) {
        std::sort(list->begin(), list->end());
        // adjacent_find compares neighbours only, which is why the list is sorted first: 5, 3, 5
        // shows its duplicate only as 3, 5, 5.
        EXPECT_EQ(std::adjacent_find(list->begin(), list->end()), list->end());
    }
}

TEST(HostCalls, PrintTextWritesTheRdramBytesToStandardOutput) {
    Rdram rdram;
    const std::string text = "hello, patch\n";
    // The text starts at an odd address and has no terminator in memory, so the wrapper must read
    // byte by byte in guest order and stop by the length in a1.
    rdram.set_bytes(0x80500001, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    testing::internal::CaptureStdout();
    call(os::print_text, rdram, regs(sx(0x80500001), text.size()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
}

} // namespace

} // namespace xlate::test
