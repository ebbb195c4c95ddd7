// The game's boot: the entry's BSS clear, the ROM read in chunks, overlay
// loading and running, the save-memory handle, and the whole boot under the
// runtime with a synthetic ROM: the game's main thread makes its set-ups over
// the audio library's recording fakes, then runs two test overlays in turn.
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_library_fakes.h"
#include "boot_rom_fixture.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/audio_records.h"
#include "game/engine/boot.h"
#include "game/engine/file_table_records.h"
#include "game/engine/main_thread.h"
#include "game/engine/main_thread_records.h"
#include "game/functions.h"
#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "kestrel/threads.h"
#include "synthetic_game.h"
#include "testsupport/call.h"
#include "testsupport/files.h"
#include "testsupport/hex.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/recording_renderer.h"
#include "testsupport/rom_builder.h"
#include "unreached_routines.h"
#include "xlate/code_registry.h"
#include "xlate/function_lookup.h"
#include "xlate/os_wrappers.h"
#include "xlate/overlays.h"
#include "xlate/pi_dma.h"
#include "xlate/rdram.h"
#include "xlate/rom_check.h"
#include "xlate/rom_image.h"
#include "xlate/runtime.h"

namespace brx::test {

namespace {

using xlate::test::call;
using xlate::test::CallArgs;
using xlate::test::fresh_dir;
using xlate::test::hex;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kBssStart = 0x800387F0;
constexpr uint32_t kBssEnd = 0x80062090;
constexpr uint32_t kDmaReplyQueue = 0x8003CA40;
constexpr uint32_t kDmaReplyMessage = 0x8003CA38;
constexpr uint32_t kCartHandleWord = 0x8003CA58;
constexpr uint32_t kIoMessage = 0x8003CA60;
constexpr uint32_t kIdleThread = 0x800387F0;
constexpr uint32_t kSchedulerThread = 0x8003CB28;
constexpr uint32_t kRandomSeed = 0x80032C40;
using brx::engine::kMainThread;
using brx::engine::kMainThreadStackTop;

// ---- Entry ------------------------------------------------------------------

struct EntryProbe {
    bool called = false;
    uint64_t sp = 0, a0 = 0;
};
EntryProbe g_entry_probe;

void boot_procedure_probe(uint8_t*, xlate_context* ctx) {
    g_entry_probe = {true, ctx->r29, ctx->r4};
}

TEST(GameEntry, ClearsTheBssThroughItsLastByteAndContinuesOnTheBootStack) {
    xlate::test::Rdram ram;
    ram.fill(kBssStart - 0x10, kBssEnd - kBssStart + 0x20, 0xA5);
    xlate::overlays::add_loaded_function(0x80000450, boot_procedure_probe);
    xlate_context ctx = xlate::test::make_context();
    call(func_80000400, ram, ctx, regs(sx(0x80123456)));

    ASSERT_TRUE(g_entry_probe.called);
    EXPECT_EQ(g_entry_probe.sp, sx(0x8003A9A0));
    EXPECT_EQ(g_entry_probe.a0, sx(0x80123456));
    uint32_t first_left = 0;
    for (uint32_t a = kBssStart; a < kBssEnd && first_left == 0; a += 4) {
        first_left = ram.u32(a) != 0 ? a : 0;
    }
    EXPECT_EQ(first_left, 0u) << std::hex << "BSS word left at 0x" << first_left;
    EXPECT_EQ(ram.u32(kBssStart - 4), 0xA5A5A5A5u);
    EXPECT_EQ(ram.u32(kBssEnd), 0xA5A5A5A5u);
}

// ---- ROM reads and overlays -------------------------------------------------

constexpr std::size_t kRomSize = 0x8000;
constexpr uint32_t kRam = 0x80100000;

class RomRead : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<uint8_t> rom(kRomSize);
        for (std::size_t i = 0; i < rom.size(); i++) {
            rom[i] = xlate::test::rom_pattern_byte(i);
        }
        xlate::set_rom_contents(std::move(rom));
        kestrel::osCreateMesgQueue(ram, kDmaReplyQueue, kDmaReplyMessage, 1);
        kestrel::deliver_external_messages(ram); // nothing left from an earlier test
        kestrel::osCreateMesgQueue(ram, kDmaReplyQueue, kDmaReplyMessage, 1);
        ram.set_u32(kCartHandleWord, call(xlate::os::osCartRomInit, ram, {}).v0_u32());
    }

    std::vector<uint8_t> rom_bytes(std::size_t offset, std::size_t count) const {
        std::vector<uint8_t> out(count);
        for (std::size_t i = 0; i < count; i++) {
            out[i] = xlate::test::rom_pattern_byte(offset + i);
        }
        return out;
    }

    xlate::test::Rdram ram;
};

TEST_F(RomRead, ReadsInChunksOfAtMost8192BytesAndNothingForNoLength) {
    struct Case {
        int32_t length;
        uint32_t reads;
        uint32_t last_chunk;
    };
    const Case cases[] = {{8193, 2, 1},   {8192, 1, 8192}, {16385, 3, 1}, {1, 1, 1},
                          {0, 0, 0},      {-1, 0, 0},      {INT32_MIN, 0, 0}};
    constexpr uint32_t kRom = 0x0123;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const uint32_t count = c.length > 0 ? static_cast<uint32_t>(c.length) : 0;
        ram.fill(kRam, 0x4100, 0xEE);
        ram.fill(kIoMessage, 0x18, 0xFF);
        const uint32_t before = xlate::rom_read_count();
        xlate_context ctx = xlate::test::make_context();
        call(func_80000650, ram, ctx, regs(kRom, sx(kRam), sx(static_cast<uint32_t>(c.length))));

        EXPECT_EQ(xlate::rom_read_count() - before, c.reads);
        EXPECT_EQ(ram.bytes(kRam, count), rom_bytes(kRom, count));
        EXPECT_EQ(ram.u8(kRam + count), 0xEE);
        EXPECT_EQ(ram.s32(kDmaReplyQueue + kestrel::kOSMesgQueueValidCount), 0);
        EXPECT_EQ(ctx.r29, sx(xlate::test::kDefaultTestSp));
        if (c.reads == 0) {
            EXPECT_EQ(ram.u32(kIoMessage + 0x10), 0xFFFFFFFFu) << "a transfer was set up";
            continue;
        }
        const uint32_t last_offset = (c.reads - 1) * 8192;
        EXPECT_EQ(ram.u32(kIoMessage + 4), kDmaReplyQueue);
        EXPECT_EQ(ram.u8(kIoMessage + 2), 0);
        EXPECT_EQ(ram.u32(kIoMessage + 8), kRam + last_offset);
        EXPECT_EQ(ram.u32(kIoMessage + 0xC), kRom + last_offset);
        EXPECT_EQ(ram.u32(kIoMessage + 0x10), c.last_chunk);
    }
}

TEST_F(RomRead, OverlayLoadReadsItsRomRangeAndClearsOnlyItsBss) {
    ram.fill(kRam, 0x2400, 0xEE);
    CallArgs args = regs(0x200, 0x200 + 0x2100, sx(kRam), sx(kRam));
    // text end, data start, data end, BSS start, BSS end
    args.stack = {kRam + 0x1000, kRam + 0x1000, kRam + 0x2100, kRam + 0x2200, kRam + 0x2300};
    const uint32_t before = xlate::rom_read_count();
    xlate_context ctx = xlate::test::make_context();
    call(func_8000075C, ram, ctx, args);

    EXPECT_EQ(xlate::rom_read_count() - before, 2u);
    EXPECT_EQ(ram.bytes(kRam, 0x2100), rom_bytes(0x200, 0x2100));
    EXPECT_EQ(ram.bytes(kRam + 0x2100, 0x100), std::vector<uint8_t>(0x100, 0xEE));
    EXPECT_EQ(ram.bytes(kRam + 0x2200, 0x100), std::vector<uint8_t>(0x100, 0));
    EXPECT_EQ(ram.bytes(kRam + 0x2300, 0x100), std::vector<uint8_t>(0x100, 0xEE));
    EXPECT_EQ(ctx.r29, sx(xlate::test::kDefaultTestSp));
}

struct OverlayProbe {
    uint64_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
};
OverlayProbe g_overlay_probe;

void overlay_entry_probe(uint8_t*, xlate_context* ctx) {
    g_overlay_probe = {ctx->r4, ctx->r5, ctx->r6, ctx->r7};
    ctx->r2 = sx(0x89ABCDEF);
}

TEST(OverlayRun, PassesItsArgumentsToTheMappedEntryAndReturnsItsResult) {
    xlate::test::Rdram ram;
    xlate::overlays::add_loaded_function(0x80090000, overlay_entry_probe);
    xlate_context ctx = xlate::test::make_context();
    const auto r = call(func_800007C8, ram, ctx, regs(1, sx(0x80400000), 3, sx(0xFFFFFFFF)));
    EXPECT_EQ(r.v0, sx(0x89ABCDEF));
    EXPECT_EQ(g_overlay_probe.a0, 1u);
    EXPECT_EQ(g_overlay_probe.a1, sx(0x80400000));
    EXPECT_EQ(g_overlay_probe.a2, 3u);
    EXPECT_EQ(g_overlay_probe.a3, sx(0xFFFFFFFF));
    EXPECT_EQ(ctx.r29, sx(xlate::test::kDefaultTestSp));
}

// ---- Save-memory handle -----------------------------------------------------

TEST(SaveMemoryHandle, IsSetUpAndLinkedOnceInFrontOfTheHandleList) {
    constexpr uint32_t kHandle = 0x8003ED10;
    constexpr uint32_t kList = 0x80032C2C;
    constexpr uint32_t kOtherHandle = 0x80123450;
    xlate::test::Rdram ram;
    ram.set_u32(kList, kOtherHandle);
    ram.fill(kHandle, 0x74, 0xCC);
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        EXPECT_EQ(call(func_800009FC, ram, {}).v0, sx(kHandle));
        EXPECT_EQ(ram.u32(kList), kHandle);
        EXPECT_EQ(ram.u32(kHandle), kOtherHandle) << "linked twice";
        EXPECT_EQ(ram.bytes(kHandle + 4, 6), (std::vector<uint8_t>{3, 5, 13, 2, 12, 1}));
        EXPECT_EQ(ram.u32(kHandle + 0xC), 0xA8000000u);
        EXPECT_EQ(ram.bytes(kHandle + 0x14, 96), std::vector<uint8_t>(96, 0));
    }
}

// ---- The boot under the runtime ---------------------------------------------

constexpr const char* kGameId = "test.boot";
constexpr uint32_t kBootArg = 0x13572468;
// A queue of the front-end overlay's own, with its ring, and where its ROM
// read lands: above the heap, below the framebuffers.
constexpr uint32_t kWakeQueue = 0x80600000;
constexpr uint32_t kWakeRing = 0x80600020;
constexpr uint32_t kLanding = 0x80600100;
constexpr uint32_t kLandingRom = 0x2000;
constexpr int32_t kLandingLength = 8193;

// The library's bank set-up as far as the game reads the bank afterwards.
void relocate_bank_file(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t file = static_cast<uint32_t>(ctx->r4);
    const auto relocate = [rdram, file](uint32_t word) {
        xlate::wr_u32(rdram, word, xlate::rd_u32(rdram, word) + file);
    };
    relocate(file + kBankFileBank0);
    const uint32_t bank = xlate::rd_u32(rdram, file + kBankFileBank0);
    relocate(bank + kBankPercussion);
    relocate(bank + kBankInstrument0);
}

// The fakes stay for the rest of the process: the audio threads go on
// calling the library after the boot.
void install_audio_library_fakes() {
    static auto* fakes = new AudioLibraryFakes;
    fakes->on_call(kAudioBankFileSetUp, relocate_bank_file);
}

struct ThreadSeen {
    int32_t id = -1;
    int32_t priority = -1;
    uint32_t sp = 0;
    uint16_t state = 0;
    uint32_t queue = 0;
};

ThreadSeen thread_at(const uint8_t* rdram, uint32_t record) {
    return {xlate::rd_s32(rdram, record + kestrel::kOSThreadId),
            xlate::rd_s32(rdram, record + kestrel::kOSThreadPriority),
            xlate::rd_u32(rdram, record + kestrel::kOSThreadSp), xlate::rd_u16(rdram, record + kestrel::kOSThreadState),
            xlate::rd_u32(rdram, record + kestrel::kOSThreadQueue)};
}

// The threads the main thread's set-ups create, and the queue each waits on
// once it has run.
struct SetUpThread {
    const char* name;
    uint32_t record;
    int32_t id;
    int32_t priority;
    uint32_t stack_top;
    uint32_t waits_on;
};
constexpr SetUpThread kSetUpThreads[] = {
    {"graphics", 0x8003EDB0, 3, 99, 0x80040F60, 0x80040FC0},
    {"audio manager", 0x80042CC0, 2, 100, 0x80044E70, 0x800455A0},
    {"sound request", 0x800455E8, 11, 6, 0x80047798, 0x80047798},
};
constexpr std::size_t kSetUpThreadCount = std::size(kSetUpThreads);

bool all_zero(const uint8_t* rdram, uint32_t from, uint32_t to) {
    for (uint32_t a = from; a < to; a += 4) {
        if (xlate::rd_u32(rdram, a) != 0) {
            return false;
        }
    }
    return true;
}

// What the main thread and the overlays see; written before the boot is
// reported done, read after xlate::start has returned.
struct BootSeen {
    uint32_t boot_arg = 0;
    ThreadSeen idle, scheduler, main;
    ThreadSeen set_up_threads[kSetUpThreadCount];
    uint32_t first_waiter[kSetUpThreadCount] = {}; // of each one's queue
    uint32_t command_queue_word = 0;
    uint32_t cart_handle_word = 0;
    uint32_t reply_capacity = 0, reply_ring = 0;
    uint32_t bss_last_word = 1, word_after_bss = 0;
    bool untouched_bss_clear = false;
    uint32_t seed_at_start = 0, seed_when_parked = 0;
    int32_t idle_priority_when_parked = -1;
    uint32_t run_queue_head_when_parked = 0;
    uint32_t rom_reads = 0;
    bool landing_matches = false;
    // Each overlay entry in turn: which, whether its image and zeroed BSS
    // were there, and the file table's heap copy by then (a second table
    // load would take a new block).
    std::string overlays_run;
    bool overlay_images_loaded = true;
    bool overlay_bss_zeroed = true;
    uint32_t file_table_at_first_entry = 0, file_table_at_last_entry = 0;
    bool effect_ring_set_up = false;
    // At every entry: the descriptor in the main thread's outgoing argument
    // area and its first words in a0..a3, and the body's argument kept in
    // its caller's slot.
    bool descriptor_passed = true;
    bool argument_kept = true;
};
BootSeen g_boot;
std::atomic<bool> g_main_wants_waking{false};
std::atomic<bool> g_boot_done{false};

// The boot with the start inhibit set: the main thread is created, never
// started. The host ends the game's threads before it looks at RDRAM, so
// nothing writes there while it reads.
std::atomic<bool> g_inhibited{false};
std::atomic<uint8_t*> g_rdram{nullptr};
std::atomic<bool> g_main_thread_ran{false};
uint32_t g_seed_before_entry = 0;
struct InhibitedSeen {
    bool threads_stopped = false;
    ThreadSeen main;
    int32_t idle_priority = -1;
    bool seed_stepped_once = false;
    int32_t graphics_thread_id = -1;
    uint32_t file_table = 1;
    bool overlay_image_there = true;
};
InhibitedSeen g_inhibited_seen;
// Game threads still live once xlate::start has returned and RDRAM is gone.
std::size_t g_threads_left_at_return = 0;

uint32_t next_seed(uint32_t s) {
    uint32_t x = 4 * s + 2;
    x = x * (x + 1);
    return x >> 2;
}

// In front of the game's main thread body: what the boot left before the
// body's set-ups.
void main_thread_start_probe(uint8_t* rdram, xlate_context* ctx) {
    BootSeen& seen = g_boot;
    g_main_thread_ran = true;
    seen.boot_arg = static_cast<uint32_t>(ctx->r4);
    seen.idle = thread_at(rdram, kIdleThread);
    seen.scheduler = thread_at(rdram, kSchedulerThread);
    seen.main = thread_at(rdram, kMainThread);
    seen.command_queue_word = xlate::rd_u32(rdram, 0x8003CD00);
    seen.cart_handle_word = xlate::rd_u32(rdram, kCartHandleWord);
    seen.reply_capacity = xlate::rd_u32(rdram, kDmaReplyQueue + kestrel::kOSMesgQueueMsgCount);
    seen.reply_ring = xlate::rd_u32(rdram, kDmaReplyQueue + kestrel::kOSMesgQueueMsg);
    seen.bss_last_word = xlate::rd_u32(rdram, kBssEnd - 4);
    seen.word_after_bss = xlate::rd_u32(rdram, kBssEnd);
    // Between the scheduler's stack and the main thread's record, and above
    // the main thread's stack, nothing of the boot writes.
    seen.untouched_bss_clear =
        all_zero(rdram, 0x8003ED08, kMainThread) && all_zero(rdram, kMainThreadStackTop, kBssEnd);
    seen.seed_at_start = xlate::rd_u32(rdram, kRandomSeed);
    func_80011134(rdram, ctx);
}

uint32_t file_table_copy(const uint8_t* rdram) {
    return xlate::read(rdram, brx::engine::kFileTableWords.address, brx::engine::FileTableWords::table);
}

bool holds_image(const uint8_t* rdram, const TestOverlay& o) {
    const std::span<const uint8_t> rom = xlate::get_rom();
    for (uint32_t i = 0; i < kOverlayImage; i++) {
        if (xlate::rd_u8(rdram, 0x80090000 + i) != rom[o.rom + i]) {
            return false;
        }
    }
    return true;
}

// What every overlay entry checks: its own image and a zeroed BSS, which the
// entry then fills for the next load to clear, and its descriptor passed by
// value. The main thread's sp lies above the run routine's frame.
void enter_overlay(uint8_t* rdram, const xlate_context* ctx, const TestOverlay& o, char name) {
    BootSeen& seen = g_boot;
    const uint32_t main_sp = static_cast<uint32_t>(ctx->r29) + brx::kCallFrame;
    const uint64_t a[4] = {ctx->r4, ctx->r5, ctx->r6, ctx->r7};
    for (uint32_t w = 0; w < brx::engine::OverlayDescriptor::words; w++) {
        const uint32_t word = xlate::rd_u32(rdram, o.descriptor + 4 * w);
        seen.descriptor_passed =
            seen.descriptor_passed && xlate::rd_u32(rdram, main_sp + 4 * w) == word && (w >= 4 || a[w] == sx(word));
    }
    seen.argument_kept = seen.argument_kept && xlate::rd_u32(rdram, main_sp + 0x38) == kBootArg;
    seen.overlay_images_loaded = seen.overlay_images_loaded && holds_image(rdram, o);
    seen.overlay_bss_zeroed = seen.overlay_bss_zeroed && all_zero(rdram, kOverlayBss, kOverlayBssEnd);
    for (uint32_t a = kOverlayBss; a < kOverlayBssEnd; a += 4) {
        xlate::wr_u32(rdram, a, 0xEEEEEEEE);
    }
    seen.overlays_run += name;
    seen.file_table_at_last_entry = file_table_copy(rdram);
}

// The front end's first run holds the boot's checks of the running system;
// every run then spoils the main thread's outgoing argument area, which the
// next load must not depend on.
void front_end_entry(uint8_t* rdram, xlate_context* ctx) {
    BootSeen& seen = g_boot;
    enter_overlay(rdram, ctx, kFrontEnd, 'F');
    ctx->r2 = sx(0xFFFFFFFF); // whatever the front end returns, the match follows
    for (uint32_t a = 0; a < 0x24; a += 4) {
        xlate::wr_u32(rdram, static_cast<uint32_t>(ctx->r29) + brx::kCallFrame + a, 0xDEADBEEF);
    }
    if (seen.overlays_run.size() > 1) {
        return;
    }
    seen.file_table_at_first_entry = file_table_copy(rdram);
    seen.effect_ring_set_up = xlate::rd_s16(rdram, 0x80057464) == -1 && xlate::rd_s16(rdram, 0x8005748C) == -1;

    // The graphics and audio manager threads outrank the main thread and ran
    // to their first wait as soon as they started; the sound request thread
    // waits until this one blocks.
    // Blocking lets the sound request thread run, then the idle thread, now
    // at priority 0, reach its idle loop; a message from the host then wakes
    // this thread through it.
    kestrel::osCreateMesgQueue(rdram, kWakeQueue, kWakeRing, 8);
    g_main_wants_waking = true;
    do {
        kestrel::osRecvMesg(rdram, kWakeQueue, 0, kestrel::kMesgBlock);
    } while (xlate::rd_u32(rdram, kRandomSeed) == seen.seed_at_start);
    g_main_wants_waking = false;
    seen.seed_when_parked = xlate::rd_u32(rdram, kRandomSeed);
    seen.idle_priority_when_parked = xlate::rd_s32(rdram, kIdleThread + kestrel::kOSThreadPriority);
    seen.run_queue_head_when_parked = kestrel::thread_queue_peek(rdram, kestrel::kRunQueue);
    for (std::size_t i = 0; i < kSetUpThreadCount; i++) {
        seen.set_up_threads[i] = thread_at(rdram, kSetUpThreads[i].record);
        seen.first_waiter[i] = xlate::rd_u32(rdram, kSetUpThreads[i].waits_on + kestrel::kOSMesgQueueMtQueue);
    }

    // A ROM read over the idle thread's cartridge set-up.
    const uint32_t before = xlate::rom_read_count();
    ctx->r4 = kLandingRom;
    ctx->r5 = sx(kLanding);
    ctx->r6 = kLandingLength;
    func_80000650(rdram, ctx);
    seen.rom_reads = xlate::rom_read_count() - before;
    const std::span<const uint8_t> rom = xlate::get_rom();
    seen.landing_matches = true;
    for (int32_t i = 0; i < kLandingLength; i++) {
        seen.landing_matches = seen.landing_matches && xlate::rd_u8(rdram, kLanding + i) == rom[kLandingRom + i];
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80090000, 0, front_end_entry);

// The second match run ends the boot: the host asks to quit, and this thread
// keeps the CPU so that no game thread touches RDRAM while the runtime ends.
void match_entry(uint8_t* rdram, xlate_context* ctx) {
    enter_overlay(rdram, ctx, kMatch, 'M');
    ctx->r2 = 1;
    if (g_boot.overlays_run.size() < 4) {
        return;
    }
    g_boot_done = true;
    for (;;) {
        kestrel::wait_for_resumed(rdram, kestrel::this_thread_context());
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80090000, 0, match_entry);

// Runs once the game start has mapped the code, right before the entry.
void set_boot_argument(uint8_t* rdram, xlate_context* ctx) {
    g_seed_before_entry = xlate::rd_u32(rdram, kRandomSeed);
    g_rdram = rdram;
    count_unreached_lookups();
    install_audio_library_fakes();
    xlate::overlays::add_loaded_function(brx::engine::kMainThreadEntry, main_thread_start_probe);
    ctx->r4 = kBootArg;
}

// Right after the main thread's creation the idle thread lowers its priority
// and steps the seed: a main thread started there would have run by then.
// Once the idle, scheduler and main threads exist, a hundred host ticks give
// it every chance; then the host stops the game's threads, which orders all
// they wrote before its reads.
void look_at_the_inhibited_boot() {
    static int ticks_since_created = 0;
    const uint8_t* rdram = g_rdram;
    if (rdram == nullptr || kestrel::live_game_threads() < 3 || ++ticks_since_created < 100) {
        return;
    }
    g_boot_done = true;
    InhibitedSeen& seen = g_inhibited_seen;
    seen.threads_stopped = kestrel::stop_game_threads(std::chrono::seconds(5));
    if (!seen.threads_stopped) {
        return;
    }
    seen.main = thread_at(rdram, kMainThread);
    seen.idle_priority = xlate::rd_s32(rdram, kIdleThread + kestrel::kOSThreadPriority);
    seen.seed_stepped_once = xlate::rd_u32(rdram, kRandomSeed) == next_seed(g_seed_before_entry);
    seen.graphics_thread_id = xlate::rd_s32(rdram, kSetUpThreads[0].record + kestrel::kOSThreadId);
    seen.file_table = file_table_copy(rdram);
    seen.overlay_image_there = holds_image(rdram, kFrontEnd) || holds_image(rdram, kMatch);
}

void update_while_booting(kestrel::gfx_callbacks::gfx_data_t) {
    static bool started = false;
    static auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    if (!started) {
        started = true;
        xlate::start_game(kGameId, "");
        return;
    }
    if (g_boot_done) {
        xlate::quit();
        return;
    }
    if (g_inhibited) {
        look_at_the_inhibited_boot();
    } else if (g_main_wants_waking) {
        kestrel::enqueue_external_message(kWakeQueue, 1, false, false);
    }
    if (std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "the boot did not reach its end\n");
        std::fflush(stderr);
        std::_Exit(99);
    }
}

// Ends the child with 0 when every check holds, else 1 after naming the
// failed ones.
int check_boot(const xlate::test::RomBuilder& rom) {
    const std::vector<uint8_t> image = rom.big_endian();
    const uint32_t after_bss = rom_offset_of(kBssEnd);
    const uint32_t rom_word_after_bss = (uint32_t{image[after_bss]} << 24) | (uint32_t{image[after_bss + 1]} << 16) |
                                        (uint32_t{image[after_bss + 2]} << 8) | image[after_bss + 3];
    const BootSeen& s = g_boot;
    struct Check {
        std::string what;
        bool holds;
    };
    std::vector<Check> checks = {
        {"boot argument reaches the main thread", s.boot_arg == kBootArg},
        {"BSS cleared through its last word", s.bss_last_word == 0},
        {"BSS words the boot leaves alone are zero", s.untouched_bss_clear},
        {"data after the BSS kept", rom_word_after_bss != 0 && s.word_after_bss == rom_word_after_bss},
        {"idle thread id 1", s.idle.id == 1},
        {"idle thread at priority 0", s.idle.priority == 0},
        {"idle thread stack 0x8003C9A0", s.idle.sp == 0x8003C9A0 - 16},
        {"scheduler thread id 4", s.scheduler.id == 4},
        {"scheduler thread at priority 108", s.scheduler.priority == 108},
        {"scheduler thread stack 0x8003ED08", s.scheduler.sp == 0x8003ED08 - 16},
        {"scheduler thread waits on its interrupt queue", s.scheduler.queue == 0x8003CA78 + 0x40},
        {"main thread id 6", s.main.id == 6},
        {"main thread at priority 8", s.main.priority == 8},
        {"main thread stack 0x8005C9D0", s.main.sp == 0x8005C9D0 - 16},
        {"command queue word names scheduler + 0x78", s.command_queue_word == 0x8003CA78 + 0x78},
        {"cartridge handle kept", s.cart_handle_word == xlate::kCartHandleAddress},
        {"DMA reply queue holds one message", s.reply_capacity == 1 && s.reply_ring == kDmaReplyMessage},
        {"idle thread stepped the random seed once", s.seed_when_parked == next_seed(s.seed_at_start)},
        {"idle thread parked at priority 0", s.idle_priority_when_parked == 0},
        {"idle thread is the one left to run", s.run_queue_head_when_parked == kIdleThread},
        {"ROM read of 8,193 bytes made two transfers", s.rom_reads == 2},
        {"ROM read landed", s.landing_matches},
        {"overlays ran front end, match, front end, match", s.overlays_run == "FMFM"},
        {"every load copied its overlay's image", s.overlay_images_loaded},
        {"every load zeroed its overlay's BSS", s.overlay_bss_zeroed},
        {"every call was passed its descriptor", s.descriptor_passed},
        {"the main thread kept its argument in its caller's slot", s.argument_kept},
        {"the set-ups ran once before the first load", s.file_table_at_first_entry != 0 &&
                                                           s.file_table_at_last_entry == s.file_table_at_first_entry &&
                                                           s.effect_ring_set_up},
    };
    for (std::size_t i = 0; i < kSetUpThreadCount; i++) {
        const SetUpThread& t = kSetUpThreads[i];
        const ThreadSeen& seen = s.set_up_threads[i];
        const std::string name = std::string(t.name) + " thread";
        checks.push_back({name + " id " + std::to_string(t.id), seen.id == t.id});
        checks.push_back({name + " at priority " + std::to_string(t.priority), seen.priority == t.priority});
        checks.push_back({name + " stack " + hex(t.stack_top), seen.sp == t.stack_top - 16});
        checks.push_back({name + " started", seen.state == kestrel::kThreadQueued});
        checks.push_back({name + " waits on its queue", seen.queue == t.waits_on && s.first_waiter[i] == t.record});
    }
    checks.push_back({"every game thread ended before the runtime returned", g_threads_left_at_return == 0});
    const std::vector<std::string> reached = reached_unreached_routines();
    checks.push_back({"no routine outside the running game ran", reached.empty()});
    for (const std::string& r : reached) {
        std::fprintf(stderr, "reached: %s\n", r.c_str());
    }
    int failed = 0;
    for (const Check& c : checks) {
        if (!c.holds) {
            std::fprintf(stderr, "boot check failed: %s\n", c.what.c_str());
            failed++;
        }
    }
    return failed == 0 ? 0 : 1;
}

int check_inhibited_boot() {
    const InhibitedSeen& s = g_inhibited_seen;
    const bool holds[] = {
        s.threads_stopped,
        s.main.id == 6 && s.main.priority == 8 && s.main.sp == kMainThreadStackTop - 16,
        s.main.state == kestrel::kThreadStopped,
        !g_main_thread_ran,
        s.graphics_thread_id == 0 && s.file_table == 0,
        !s.overlay_image_there,
        s.idle_priority == 0 && s.seed_stepped_once,
        g_threads_left_at_return == 0,
    };
    const char* what[] = {
        "the game's threads stopped before the host looked",
        "main thread record filled: id 6, priority 8, its stack",
        "main thread never made runnable",
        "main thread body never ran",
        "no set-up ran",
        "no overlay loaded",
        "idle thread parked at priority 0 and stepped the seed once",
        "every game thread ended before the runtime returned",
    };
    int failed = 0;
    for (std::size_t i = 0; i < std::size(holds); i++) {
        if (!holds[i]) {
            std::fprintf(stderr, "inhibited boot check failed: %s\n", what[i]);
            failed++;
        }
    }
    return failed == 0 ? 0 : 1;
}

void run_boot(uint32_t inhibit) {
    g_inhibited = inhibit != 0;
    const std::filesystem::path dir = fresh_dir("boot");
    xlate::register_config_path(dir);

    xlate::test::RomBuilder rom(kBootRomSize);
    rom.internal_name("BOOT TEST").pattern(11).word(rom_offset_of(brx::rom::kMainThreadInhibit.address), inhibit);
    place_set_up_data(rom);
    if (!register_and_select(rom, {kGameId, "BOOT TEST", "Boot Test", set_boot_argument}, dir)) {
        std::fprintf(stderr, "test ROM was refused\n");
        std::exit(90);
    }
    brx::code::register_code_tables();
    reset_unreached_calls(); // the child inherits what earlier tests counted

    kestrel::gfx_callbacks gfx{};
    gfx.update_gfx = update_while_booting;
    // The Gfx Thread needs a renderer; the recording one draws nothing.
    xlate::start(xlate::Version(0, 1, 2), {reinterpret_cast<void*>(1), 7}, {}, {xlate::test::recording_factory}, {}, {},
                 gfx, {}, {}, {});
    g_threads_left_at_return = kestrel::live_game_threads();
    std::filesystem::remove_all(dir);
    std::exit(g_inhibited ? check_inhibited_boot() : check_boot(rom));
}

TEST(GameBoot, UnderTheRuntimeBringsUpTheSystemThreadsAndParksTheIdleThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threads announce themselves in creation order, with their entries;
    // the main thread's own ROM read makes two transfers after them.
    EXPECT_EXIT(run_boot(0), ::testing::ExitedWithCode(0),
                "id=1 entry=0x800004AC pri=8\n"
                ".*id=4 entry=0x80000CBC pri=108\n"
                ".*id=6 entry=0x80011134 pri=8\n"
                ".*id=3 entry=0x80003450 pri=99\n"
                ".*id=2 entry=0x8000455C pri=100\n"
                ".*id=11 entry=0x80004078 pri=6\n"
                ".*rom_read#[0-9]+\\] [^\n]* ram=0xFFFFFFFF80600100 [^\n]* nbytes=0x2000 rom\\.size"
                ".*rom_read#[0-9]+\\] [^\n]* ram=0xFFFFFFFF80602100 [^\n]* nbytes=0x1 rom\\.size");
}

TEST(GameBoot, WithTheStartInhibitSetFillsTheMainThreadsRecordAndNeverRunsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_boot(0x00000100), ::testing::ExitedWithCode(0),
                "id=1 entry=0x800004AC pri=8\n"
                ".*id=4 entry=0x80000CBC pri=108\n"
                ".*id=6 entry=0x80011134 pri=8\n");
}

} // namespace

} // namespace brx::test
