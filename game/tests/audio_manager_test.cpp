// The audio manager: the sample cache and the frame build called directly,
// and the set-up and the audio manager thread in a scene under the real OS
// layer, with the audio library's recording fakes in place of the library.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "audio_library_fakes.h"
#include "game/engine/addresses.h"
#include "game/engine/audio_manager.h"
#include "game/engine/audio_records.h"
#include "game/engine/scheduler_records.h"
#include "game/engine/sound_requests_records.h"
#include "kestrel/audio.h"
#include "kestrel/callbacks.h"
#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "kestrel/os_task.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/rom_builder.h"
#include "testsupport/scripted_game.h"
#include "xlate/os_wrappers.h"
#include "xlate/overlays.h"
#include "xlate/pi_dma.h"
#include "xlate/rdram.h"
#include "xlate/rom_image.h"

namespace brx::test {

namespace {

using namespace brx::engine;
using brx::audiolib::SynthConfig;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using xlate::test::call;
using xlate::test::CallArgs;
using xlate::test::Rdram;
using xlate::test::regs;
using xlate::test::sx;

// The music volume the fade works on (the music requests' word).

constexpr uint32_t kReadFactory = 0x80004AB8;
constexpr uint32_t kLineBytes = kSampleCacheLineBytes;

std::vector<uint8_t> rom_bytes(std::size_t offset, std::size_t count) {
    std::vector<uint8_t> out(count);
    for (std::size_t i = 0; i < count; i++) {
        out[i] = xlate::test::rom_pattern_byte(offset + i);
    }
    return out;
}

uint32_t kseg0(uint32_t physical) {
    return physical | 0x80000000u;
}

// Everything posted to the game's queues from the host side so far, taken
// out again so that nothing reaches the next test.
void drain_external_messages(uint8_t* rdram, std::initializer_list<uint32_t> queues) {
    const uint32_t slot = 0x807F0000;
    for (int round = 0; round < 64 && kestrel::pending_external_messages() > 0; round++) {
        kestrel::deliver_external_messages(rdram);
        for (uint32_t q : queues) {
            while (kestrel::mesg_recv(rdram, q, slot, false)) {
            }
        }
    }
}

// ---- The sample cache ---------------------------------------------------------

// A cache as the set-up leaves it: 32 lines linked in address order with
// buffers, the factory called once; a ROM with a byte pattern.
class SampleCache : public ::testing::Test {
protected:
    static constexpr uint32_t kBuffers = 0x80300000;
    static constexpr uint32_t kFactoryWord = 0x80380000;

    void SetUp() override {
        xlate::set_rom_contents(rom_bytes(0, 0x40000));
        drain_external_messages(ram, {});
        kestrel::osCreateMesgQueue(ram, kSampleReadQueue, kSampleReadSlots, kSampleReadCapacity);
        ram.set_u32(kAudioCartHandleWord, call(xlate::os::osCartRomInit, ram, {}).v0_u32());
        for (uint32_t i = 0; i < kSampleCacheLineCount; i++) {
            const uint32_t l = line(i);
            xlate::write(ram, l, SampleCacheLine::next, i + 1 < kSampleCacheLineCount ? line(i + 1) : 0);
            xlate::write(ram, l, SampleCacheLine::previous, i > 0 ? line(i - 1) : 0);
            xlate::write(ram, l, SampleCacheLine::buffer, kBuffers + i * kLineBytes);
        }
        call(func_80004AB8, ram, regs(sx(kFactoryWord)));
    }

    void TearDown() override { drain_external_messages(ram, {kSampleReadQueue}); }

    static uint32_t line(uint32_t i) { return kSampleCacheLineBlock.at(i); }

    // A read callback call; v0 as an N64 (KSEG0) address.
    uint32_t read(uint32_t rom, uint32_t length) {
        return kseg0(call(func_80004934, ram, regs(sx(rom), sx(length))).v0_u32());
    }
    void age() { call(func_80004AF0, ram, {}); }

    // ROM addresses of the used lines in list order; checks the back links.
    std::vector<uint32_t> used() const { return walk(SampleCacheState::used, true); }
    std::vector<uint32_t> free_lines() const { return walk(SampleCacheState::free, false); }

    uint32_t line_holding(uint32_t rom) const {
        for (uint32_t i = 0; i < kSampleCacheLineCount; i++) {
            if (xlate::read(ram, line(i), SampleCacheLine::rom) == rom) {
                return line(i);
            }
        }
        return 0;
    }

    Rdram ram;
    AudioLibraryFakes fakes;

private:
    // Each line's ROM address, or the line itself.
    template <typename Head>
    std::vector<uint32_t> walk(Head head, bool rom) const {
        std::vector<uint32_t> out;
        uint32_t previous = 0;
        for (uint32_t l = xlate::read(ram, kSampleCacheState, head); l != 0 && out.size() <= kSampleCacheLineCount;
             l = xlate::read(ram, l, SampleCacheLine::next)) {
            EXPECT_EQ(xlate::read(ram, l, SampleCacheLine::previous), previous)
                << "back link of line " << std::hex << l;
            out.push_back(rom ? xlate::read(ram, l, SampleCacheLine::rom) : l);
            previous = l;
        }
        return out;
    }
};

TEST_F(SampleCache, FactorySetsTheCacheUpOnceAndHandsOutItsState) {
    EXPECT_EQ(xlate::read(ram, kSampleCacheState, SampleCacheState::ready), 1);
    EXPECT_EQ(ram.u32(kFactoryWord), kSampleCacheState);
    EXPECT_EQ(free_lines().size(), kSampleCacheLineCount);
    EXPECT_EQ(free_lines().front(), kSampleCacheLines);

    read(0x1000, 16);
    const auto r = call(func_80004AB8, ram, regs(sx(kFactoryWord + 4)));
    EXPECT_EQ(r.v0, sx(kSampleReadCallback));
    EXPECT_EQ(ram.u32(kFactoryWord + 4), kSampleCacheState);
    EXPECT_THAT(used(), ElementsAre(0x1000u)) << "a second loader keeps the lines in use";
}

TEST_F(SampleCache, TwoRequestsInsideOneLineReadRomOnce) {
    const uint32_t before = xlate::rom_read_count();
    const uint32_t first = read(0x1000, 0x100);
    const uint32_t second = read(0x1800, 0x100);

    EXPECT_EQ(xlate::rom_read_count() - before, 1u);
    EXPECT_EQ(second, first + 0x800);
    EXPECT_EQ(first, kBuffers);
    EXPECT_EQ(ram.bytes(second, 0x100), rom_bytes(0x1800, 0x100));
    EXPECT_EQ(ram.u32(kSampleReadsThisFrame), 1u);
}

TEST_F(SampleCache, OddAddressLoadsTheLineFromTheEvenByteBelow) {
    const uint32_t at = read(0x2001, 0x10);

    EXPECT_EQ(at, kBuffers + 1);
    EXPECT_EQ(ram.bytes(at, 0x10), rom_bytes(0x2001, 0x10));
    EXPECT_EQ(xlate::read(ram, line(0), SampleCacheLine::rom), 0x2000u);
    // The I/O message of the frame's first read.
    EXPECT_EQ(ram.u32(kSampleReadMessages + 0x4), kSampleReadQueue);
    EXPECT_EQ(ram.u8(kSampleReadMessages + 0x2), 0);
    EXPECT_EQ(ram.u32(kSampleReadMessages + 0x8), kBuffers);
    EXPECT_EQ(ram.u32(kSampleReadMessages + 0xC), 0x2000u);
    EXPECT_EQ(ram.u32(kSampleReadMessages + 0x10), kLineBytes);
}

TEST_F(SampleCache, ALineHoldsRangesUpToItsLastByte) {
    struct Case {
        uint32_t rom, length;
        bool hit;
    };
    // The line at 0x1000 holds 0x1000 .. 0x1DFF.
    const Case cases[] = {
        {0x1000, kLineBytes, true},      {0x1DF0, 0x10, true},  {0x1DF0, 0x11, false},
        {0x0FFF, 0x2, false},            {0x1DFF, 0x1, true},   {0x1E00, 0x1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.rom << "+" << c.length);
        age();
        age();
        age(); // every line free again
        ASSERT_TRUE(used().empty());
        read(0x1000, 0x10);
        const uint32_t before = xlate::rom_read_count();
        const uint32_t at = read(c.rom, c.length);
        EXPECT_EQ(xlate::rom_read_count() - before, c.hit ? 0u : 1u);
        EXPECT_EQ(ram.bytes(at, c.length), rom_bytes(c.rom, c.length));
    }
}

TEST_F(SampleCache, NewLinesKeepTheUsedListInRomOrder) {
    for (uint32_t rom : {0x5000u, 0x1000u, 0x3000u, 0x7000u, 0x0800u}) {
        read(rom, 0x20);
    }
    EXPECT_THAT(used(), ElementsAre(0x0800u, 0x1000u, 0x3000u, 0x5000u, 0x7000u));
    EXPECT_EQ(free_lines().size(), kSampleCacheLineCount - 5);
    EXPECT_EQ(ram.u32(kSampleReadsThisFrame), 5u);
    // Message n belongs to read n of the frame.
    EXPECT_EQ(ram.u32(kSampleReadMessages + 1 * kSampleReadMessageSize + 0xC), 0x1000u);
    EXPECT_EQ(ram.u32(kSampleReadMessages + 4 * kSampleReadMessageSize + 0xC), 0x0800u);
}

TEST_F(SampleCache, LineUnusedForTwoFramesIsFreedAtTheStartOfTheThird) {
    age(); // frame 1
    read(0x1000, 0x10);
    read(0x4000, 0x10);
    EXPECT_EQ(xlate::read(ram, line_holding(0x1000), SampleCacheLine::last_use), 1u);

    age(); // frame 2: only 0x4000 is used again
    EXPECT_EQ(ram.u32(kSampleReadsThisFrame), 0u);
    read(0x4000, 0x10);
    age(); // frame 3
    EXPECT_THAT(used(), ElementsAre(0x1000u, 0x4000u));

    age(); // frame 4
    EXPECT_THAT(used(), ElementsAre(0x4000u));
    const std::vector<uint32_t> free_list = free_lines();
    ASSERT_GE(free_list.size(), 2u);
    EXPECT_EQ(free_list[1], line_holding(0x1000)) << "a freed line goes behind the first free line";
    age(); // frame 5: the third after 0x4000's last use
    EXPECT_TRUE(used().empty());
    EXPECT_EQ(free_lines().size(), kSampleCacheLineCount);
    EXPECT_EQ(ram.u32(kAudioFrameCounter), 5u);
}

TEST_F(SampleCache, FullCacheReusesTheLineUsedLongestAgo) {
    age();
    for (uint32_t i = 0; i < 16; i++) {
        read(0x10000 + i * 0x1000, 0x10);
    }
    age();
    for (uint32_t i = 16; i < 32; i++) {
        read(0x10000 + i * 0x1000, 0x10);
    }
    ASSERT_TRUE(free_lines().empty());
    // The 17th read of this frame: its I/O message must stay inside the 16.
    ram.fill(kSampleReadMessages + kSampleReadMessageCount * kSampleReadMessageSize, 0x40, 0xEE);
    read(0x10000 + 0x1000, 0x10); // a hit: the set stays as it is
    const uint32_t at = read(0x8000, 0x10);

    EXPECT_EQ(ram.bytes(at, 0x10), rom_bytes(0x8000, 0x10));
    std::vector<uint32_t> expected{0x8000};
    expected.push_back(0x11000); // used this frame; 0x10000 is one of the oldest
    for (uint32_t i = 2; i < 32; i++) {
        expected.push_back(0x10000 + i * 0x1000);
    }
    EXPECT_THAT(used(), ElementsAreArray(expected));
    EXPECT_EQ(ram.bytes(kSampleReadMessages + kSampleReadMessageCount * kSampleReadMessageSize, 0x40),
              std::vector<uint8_t>(0x40, 0xEE));
}

// ---- One audio frame ---------------------------------------------------------

// The state the set-up leaves for a frame at 22,050 Hz, the queued length
// reported through the audio callbacks and task submission into a queue of
// the test's.
std::size_t g_frames_remaining = 0;

class AudioFrameBuild : public ::testing::Test {
protected:
    static constexpr uint32_t kFrame = 0x80300000;
    static constexpr uint32_t kOutput = 0x80310000;
    static constexpr uint32_t kLists[2] = {0x80320000, 0x80330000};
    static constexpr uint32_t kCommandQueue = 0x80340000;
    static constexpr uint32_t kCommandSlots = 0x80340020;
    static constexpr uint32_t kReceived = 0x80340040;

    void SetUp() override {
        drain_external_messages(ram, {});
        kestrel::osAiSetFrequency(22050);
        g_frames_remaining = 0;
        kestrel::set_audio_callbacks({.get_frames_remaining = [] { return g_frames_remaining; }});
        xlate::write(ram, kAudioSamplesPerFrame, 368);
        xlate::write(ram, kAudioLeastSamples, 352);
        xlate::write(ram, kAudioMostSamples, 544);
        ram.set_u32(kAudioCommandLists, kLists[0]);
        ram.set_u32(kAudioCommandLists + 4, kLists[1]);
        xlate::write(ram, kFrame, AudioFrame::output, kOutput);
        xlate::write(ram, kFrame, AudioFrame::done_frame, kFrame);
        kestrel::osCreateMesgQueue(ram, kCommandQueue, kCommandSlots, 8);
        ram.set_u32(kSchedulerCommandQueueWord, kCommandQueue);
        fakes.set_frame(5);
    }

    void TearDown() override {
        kestrel::set_audio_callbacks({});
        drain_external_messages(ram, {kCommandQueue});
    }

    // The audio interface reports `bytes` queued: it holds back three frames
    // of 60 Hz audio (367 x 12 bytes at 22,050 Hz) from what the device has.
    static void report_queued(uint32_t bytes) { g_frames_remaining = (bytes + 367 * 12) / 4; }

    uint32_t build() { return call(func_80004750, ram, regs(sx(kFrame))).v0_u32(); }

    // The tasks submitted so far.
    std::vector<uint32_t> submitted() {
        kestrel::deliver_external_messages(ram);
        std::vector<uint32_t> out;
        while (kestrel::mesg_recv(ram, kCommandQueue, kReceived, false)) {
            out.push_back(ram.u32(kReceived));
        }
        return out;
    }

    uint32_t os_task(std::size_t offset) const {
        return ram.u32(SchedulerTask::task.at(AudioFrame::task.at(kFrame)) + static_cast<uint32_t>(offset));
    }

    Rdram ram;
    AudioLibraryFakes fakes;
};

TEST_F(AudioFrameBuild, SampleCountKeepsTheOutputQueueFilled) {
    struct Case {
        uint32_t queued_bytes;
        int16_t samples;
    };
    const Case cases[] = {
        {0, 544},    // empty queue: the most
        {4, 528},    // 543 rounded down to a multiple of 16
        {700, 368},  // 175 samples queued: 369 rounded down
        {704, 368},
        {764, 352},  // 191 queued: 353 rounded down
        {768, 352},  // 192 queued: exactly the least
        {772, 352},  // below the least: the least
        {3584, 352}, // 896 queued, more than a frame at its most: negative
        {0xFFFFFFFCu - 367 * 12, 352},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queued_bytes);
        report_queued(c.queued_bytes);
        fakes.clear_calls();
        EXPECT_EQ(build(), 1u);
        EXPECT_EQ(submitted().size(), 1u);
        EXPECT_EQ(xlate::read(ram, kFrame, AudioFrame::samples), c.samples);
        const std::vector<AudioLibraryCall> frames = fakes.calls_to(kAudioLibraryFrame);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].a2, kOutput & 0x1FFFFFFF) << "the output buffer's physical address";
        EXPECT_EQ(frames[0].a3, static_cast<uint32_t>(c.samples));
    }
}

TEST_F(AudioFrameBuild, FrameWithCommandsSubmitsAnRspAudioTaskOverItsList) {
    // The list's end as the library returns it need not be a whole command.
    fakes.on_call(kAudioLibraryFrame, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(kLists[0] + 43); });
    ram.fill(AudioFrame::task.at(kFrame), 0x58, 0xAA);

    ASSERT_EQ(build(), 1u);
    EXPECT_THAT(submitted(), ElementsAre(AudioFrame::task.at(kFrame)));
    const std::vector<AudioLibraryCall> frames = fakes.calls_to(kAudioLibraryFrame);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].a0, kLists[0]);

    const uint32_t task = AudioFrame::task.at(kFrame);
    EXPECT_EQ(xlate::read(ram, task, SchedulerTask::next), 0u);
    EXPECT_EQ(xlate::read(ram, task, SchedulerTask::flags), 2u) << "RSP only";
    EXPECT_EQ(xlate::read(ram, task, SchedulerTask::reply_queue), kAudioTaskReplyQueue);
    EXPECT_EQ(xlate::read(ram, task, SchedulerTask::reply_message), AudioFrame::done_message.at(kFrame));
    using kestrel::OSTask;
    const std::pair<std::size_t, uint32_t> fields[] = {
        {offsetof(OSTask, type), kestrel::kTaskTypeAudio},
        {offsetof(OSTask, flags), 0},
        {offsetof(OSTask, ucode_boot), 0x80029B80},
        {offsetof(OSTask, ucode_boot_size), 0xD0},
        {offsetof(OSTask, ucode), 0x80029C50},
        {offsetof(OSTask, ucode_size), 0x1000},
        {offsetof(OSTask, ucode_data), 0x80037530},
        {offsetof(OSTask, ucode_data_size), 0x800},
        {offsetof(OSTask, dram_stack), 0},
        {offsetof(OSTask, dram_stack_size), 0},
        {offsetof(OSTask, output_buff), 0},
        {offsetof(OSTask, output_buff_size), 0},
        {offsetof(OSTask, data_ptr), kLists[0]},
        {offsetof(OSTask, data_size), 40},
        {offsetof(OSTask, yield_data_ptr), 0},
        {offsetof(OSTask, yield_data_size), 0},
    };
    for (const auto& [offset, value] : fields) {
        EXPECT_EQ(os_task(offset), value) << "OSTask + 0x" << std::hex << offset;
    }

    // The next frame takes the other list.
    fakes.on_call(kAudioLibraryFrame, nullptr);
    fakes.clear_calls();
    ASSERT_EQ(build(), 1u);
    EXPECT_EQ(fakes.calls_to(kAudioLibraryFrame).at(0).a0, kLists[1]);
    EXPECT_EQ(os_task(offsetof(OSTask, data_ptr)), kLists[1]);
    EXPECT_EQ(ram.u32(kAudioCommandListIndex), 0u);
}

TEST_F(AudioFrameBuild, FrameWithoutCommandsSubmitsNothingButStillCounts) {
    fakes.set_frame(0);
    EXPECT_EQ(build(), 0u);
    EXPECT_TRUE(submitted().empty());
    EXPECT_EQ(ram.u32(kAudioCommandListIndex), 0u) << "the list is used again";
    EXPECT_EQ(ram.u32(kAudioFrameCounter), 1u);
    EXPECT_EQ(xlate::read(ram, kFrame, AudioFrame::samples), 544);
}

// ---- Set-up and the audio manager thread -------------------------------------

// What the audio interface was handed: (N64 address, bytes) per buffer.
struct AiBuffers {
    std::mutex mutex;
    uint8_t* rdram = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> buffers;
};
AiBuffers& ai() {
    static auto* a = new AiBuffers;
    return *a;
}

void record_samples(int16_t* samples, std::size_t count) {
    std::lock_guard lock(ai().mutex);
    const auto offset = static_cast<uint32_t>(reinterpret_cast<uint8_t*>(samples) - ai().rdram);
    ai().buffers.emplace_back(0x80000000u + offset, static_cast<uint32_t>(count * 2));
}

// The request thread's stand-in: notes how it was started and wakes the
// console.
struct RequestThreadSeen {
    bool ran = false;
    uint64_t a0 = 1;
    uint32_t sp = 0;
    uint32_t wake_queue = 0;
    uint32_t park_queue = 0; // where it waits for good
};
RequestThreadSeen g_request_thread;

void request_thread_stand_in(uint8_t* rdram, xlate_context* ctx) {
    g_request_thread.ran = true;
    g_request_thread.a0 = ctx->r4;
    g_request_thread.sp = static_cast<uint32_t>(ctx->r29);
    kestrel::osSendMesg(rdram, g_request_thread.wake_queue, 1, kestrel::kMesgBlock);
    for (;;) {
        kestrel::osRecvMesg(rdram, g_request_thread.park_queue, 0, kestrel::kMesgBlock);
    }
}

// The bank files as seen when their set-up is called, and what stands in for
// the library's set-up: a bank 0 whose instruments have no sounds.
struct BankSeen {
    uint32_t file = 0;
    bool landed = false;
};

constexpr uint32_t kMusicBankRom = 0x8E8C60;
constexpr uint32_t kMusicBankSize = 24320;
constexpr uint32_t kSoundBankRom = 0x7C7070;
constexpr uint32_t kSoundBankSize = 36016;
constexpr uint32_t kSongTableRom = 0xA092D0;
constexpr uint32_t kStandInBanks = 0x80790000;

const std::vector<uint8_t>& scene_rom() {
    static const std::vector<uint8_t> rom = [] {
        std::vector<uint8_t> r = rom_bytes(0, 0xA10000);
        // A song table of two songs.
        r[kSongTableRom + 2] = 0;
        r[kSongTableRom + 3] = 2;
        return r;
    }();
    return rom;
}

class AudioScene : public ::testing::Test {
protected:
    void SetUp() override {
        drain_external_messages(rdram, {});
        xlate::set_rom_contents(scene_rom());
        {
            std::lock_guard lock(ai().mutex);
            ai().rdram = rdram.base();
            ai().buffers.clear();
        }
        g_frames_remaining = 0;
        kestrel::set_audio_callbacks(
            {.queue_samples = record_samples, .get_frames_remaining = [] { return g_frames_remaining; }});
        xlate::overlays::add_loaded_function(kAudioManagerThreadEntry, func_8000455C);
        xlate::overlays::add_loaded_function(kSoundRequestThreadEntry, request_thread_stand_in);
        xlate::overlays::add_loaded_function(kReadFactory, func_80004AB8);
        xlate::overlays::add_loaded_function(kSampleReadCallback, func_80004934);
        g_request_thread = {};
        g_request_thread.wake_queue = game.queue(1);
        g_request_thread.park_queue = game.queue(1);

        // The scheduler's messages, as its creation types them.
        xlate::write(rdram, Scheduler::retrace_message.at(kScheduler), SchedulerMessage::type,
                     SchedulerMessageType::retrace);
        xlate::write(rdram, Scheduler::pre_reset_message.at(kScheduler), SchedulerMessage::type,
                     SchedulerMessageType::pre_reset);
        command_queue_ = game.queue(8);
        received_ = game.word();
        rdram.set_u32(kSchedulerCommandQueueWord, command_queue_);

        fakes.on_call(kAudioBankFileSetUp, [this](uint8_t* r, xlate_context* ctx) {
            const uint32_t file = static_cast<uint32_t>(ctx->r4);
            const bool music = static_cast<uint32_t>(ctx->r5) == 0x8EEB60;
            const uint32_t rom = music ? kMusicBankRom : kSoundBankRom;
            const uint32_t size = music ? kMusicBankSize : kSoundBankSize;
            banks[static_cast<uint32_t>(ctx->r5)] = {file, rdram.bytes(file, size) == rom_bytes(rom, size)};
            const uint32_t bank = kStandInBanks + (music ? 0 : 0x100);
            xlate::wr_u32(r, file + 0x4, bank);
            xlate::wr_u32(r, bank + 0x8, bank + 0x40);
            xlate::wr_u32(r, bank + 0xC, bank + 0x40);
        });
    }

    void TearDown() override {
        kestrel::set_audio_callbacks({});
        drain_external_messages(rdram, {kSampleReadQueue});
    }

    class Console {
    public:
        Console(AudioScene& scene, uint8_t* rdram, xlate_context* ctx) : scene_(scene), rdram_(rdram), ctx_(ctx) {}

        // What the idle thread has done before the main thread's set-up.
        void set_up() {
            kestrel::osCreateMesgQueue(rdram_, kDmaReplyQueue, kDmaReplyMessage, 1);
            xlate::wr_u32(rdram_, kCartHandleWord, call_game(xlate::os::osCartRomInit));
            call_game(func_80003700);
        }

        // The scheduler's retrace message; a task the audio manager submits
        // is done at once.
        void retrace() {
            kestrel::osSendMesg(rdram_, kAudioClientQueue, Scheduler::retrace_message.at(kScheduler), 0);
            while (kestrel::osRecvMesg(rdram_, scene_.command_queue_, scene_.received_, 0) == 0) {
                const uint32_t task = xlate::rd_u32(rdram_, scene_.received_);
                scene_.tasks.push_back(task);
                kestrel::osSendMesg(rdram_, xlate::read(rdram_, task, SchedulerTask::reply_queue),
                                    xlate::read(rdram_, task, SchedulerTask::reply_message), kestrel::kMesgBlock);
            }
        }

        void pre_reset() {
            kestrel::osSendMesg(rdram_, kAudioClientQueue, Scheduler::pre_reset_message.at(kScheduler), 0);
        }

        // Waits until the threads below the console have run.
        void let_lower_threads_run() {
            kestrel::osRecvMesg(rdram_, g_request_thread.wake_queue, 0, kestrel::kMesgBlock);
        }

    private:
        uint32_t call_game(xlate_func_t* fn) {
            CallArgs a;
            const gpr sp = ctx_->r29;
            a.sp = static_cast<uint32_t>(sp) - 0x40;
            const uint32_t v0 = xlate::test::call(fn, rdram_, *ctx_, a).v0_u32();
            ctx_->r29 = sp;
            return v0;
        }

        AudioScene& scene_;
        uint8_t* rdram_;
        xlate_context* ctx_;
    };

    // Runs the scenario on the console thread (priority 10: below the audio
    // manager, above the sound request thread) after the audio set-up.
    void run(const std::function<void(Console&)>& scenario) {
        const xlate::test::ScriptedThread& console =
            game.thread("console", 20, 10, [this, &scenario](uint8_t* r, xlate_context* ctx) {
                Console c(*this, r, ctx);
                c.set_up();
                scenario(c);
                game.finish();
            });
        game.run([&](uint8_t*, xlate_context*) { game.start(console); });
    }

    std::vector<std::pair<uint32_t, uint32_t>> ai_buffers() {
        std::lock_guard lock(ai().mutex);
        return ai().buffers;
    }

    uint32_t frame(uint32_t i) const { return rdram.u32(kAudioFrames + 4 * i); }
    uint32_t output(uint32_t i) const { return xlate::read(rdram, frame(i), AudioFrame::output); }

    Rdram rdram;
    AudioLibraryFakes fakes;
    xlate::test::ScriptedGame game{rdram};
    std::map<uint32_t, BankSeen> banks; // by sample data base
    std::vector<uint32_t> tasks;        // submitted, in order

private:
    uint32_t command_queue_ = 0;
    uint32_t received_ = 0;
};

TEST_F(AudioScene, SetUpSizesFramesForTheOutputRateAndStartsBothThreads) {
    bool request_thread_waited = false;
    run([&](Console& c) {
        request_thread_waited = !g_request_thread.ran;
        c.let_lower_threads_run();
    });

    // The heap and the synthesizer.
    const std::vector<AudioLibraryCall> calls = fakes.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].address, kAudioHeapInit);
    EXPECT_EQ(calls[0].a0, kAudioHeap);
    EXPECT_EQ(calls[0].a1, kAudioHeapArea);
    EXPECT_EQ(calls[0].a2, kAudioHeapAreaSize);
    for (const AudioLibraryCall& a : fakes.calls_to(kAudioHeapAlloc)) {
        EXPECT_EQ(a.a2, kAudioHeap);
    }
    const std::vector<AudioLibraryCall> init = fakes.calls_to(kAudioLibraryInit);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].a0, kAudioGlobals);
    EXPECT_EQ(init[0].a1, kSynthConfig);
    EXPECT_EQ(xlate::read(rdram, kSynthConfig, SynthConfig::virtual_voices), 44u);
    EXPECT_EQ(xlate::read(rdram, kSynthConfig, SynthConfig::physical_voices), 36u);
    EXPECT_EQ(xlate::read(rdram, kSynthConfig, SynthConfig::updates), 128u);
    EXPECT_EQ(xlate::read(rdram, kSynthConfig, SynthConfig::heap), kAudioHeap);
    EXPECT_EQ(xlate::read(rdram, kSynthConfig, SynthConfig::output_rate), 22050u);
    EXPECT_EQ(xlate::read(rdram, kSynthConfig, SynthConfig::effect_type), 1);
    EXPECT_EQ(fakes.read_callback(), kSampleReadCallback) << "the factory was named in the config";
    EXPECT_EQ(rdram.u32(AudioLibraryFakes::kLoaderWords), kSampleCacheState);
    EXPECT_EQ(kestrel::current_audio_frequency(), 22050u);

    // Frame sizes at 22,050 Hz and buffers of 544 stereo samples.
    EXPECT_EQ(xlate::read(rdram, kAudioSamplesPerFrame), 368);
    EXPECT_EQ(xlate::read(rdram, kAudioLeastSamples), 352);
    EXPECT_EQ(xlate::read(rdram, kAudioMostSamples), 544);
    for (uint32_t i = 0; i < kAudioFrameCount; i++) {
        SCOPED_TRACE(i);
        const uint32_t f = frame(i);
        EXPECT_EQ(xlate::read(rdram, AudioFrame::done_message.at(f), SchedulerMessage::type),
                  SchedulerMessageType::task_done);
        EXPECT_EQ(xlate::read(rdram, f, AudioFrame::done_frame), f);
        EXPECT_EQ(output(i), f + AudioFrame::size);
        // Each output buffer reaches up to the next block of the heap.
        const uint32_t next_block = i + 1 < kAudioFrameCount ? frame(i + 1) : rdram.u32(kAudioCommandLists);
        EXPECT_EQ(next_block - output(i), 2176u);
    }
    EXPECT_EQ(rdram.u32(kAudioCommandLists + 4) - rdram.u32(kAudioCommandLists), kAudioCommandListSize);

    // The sample cache: every line free, in address order, with its buffer.
    EXPECT_EQ(xlate::read(rdram, kSampleCacheState, SampleCacheState::used), 0u);
    uint32_t previous = 0;
    uint32_t count = 0;
    for (uint32_t l = xlate::read(rdram, kSampleCacheState, SampleCacheState::free);
         l != 0 && count <= kSampleCacheLineCount; l = xlate::read(rdram, l, SampleCacheLine::next), count++) {
        EXPECT_EQ(l, kSampleCacheLines + count * kSampleCacheLineSize);
        EXPECT_EQ(xlate::read(rdram, l, SampleCacheLine::previous), previous);
        if (previous != 0) {
            EXPECT_EQ(xlate::read(rdram, l, SampleCacheLine::buffer) -
                          xlate::read(rdram, previous, SampleCacheLine::buffer),
                      kLineBytes);
        }
        previous = l;
    }
    EXPECT_EQ(count, kSampleCacheLineCount);

    // The banks, read from ROM and set up with their sample data.
    ASSERT_EQ(banks.size(), 2u);
    EXPECT_TRUE(banks[0x8EEB60].landed);
    EXPECT_EQ(banks[0x8EEB60].file, rdram.u32(kMusicBankFileWord));
    EXPECT_TRUE(banks[0x7CFD20].landed);
    EXPECT_EQ(banks[0x7CFD20].file, rdram.u32(kSoundBankFileWord));
    EXPECT_EQ(rdram.u32(kStereoFlag), 1u);

    // Queues and the cartridge handle.
    EXPECT_EQ(rdram.u32(kAudioTaskReplyQueue + kestrel::kOSMesgQueueMsgCount), kAudioTaskReplyCapacity);
    EXPECT_EQ(rdram.u32(kAudioTaskReplyQueue + kestrel::kOSMesgQueueMsg), kAudioTaskReplySlots);
    EXPECT_EQ(rdram.u32(kSampleReadQueue + kestrel::kOSMesgQueueMsgCount), kSampleReadCapacity);
    EXPECT_EQ(rdram.u32(kSampleReadQueue + kestrel::kOSMesgQueueMsg), kSampleReadSlots);
    EXPECT_EQ(rdram.u32(kAudioCartHandleWord), xlate::kCartHandleAddress);

    // The audio manager ran at once and became the scheduler's client; the
    // request thread waited until the console did.
    EXPECT_EQ(rdram.s32(kAudioManagerThread + kestrel::kOSThreadId), 2);
    EXPECT_EQ(rdram.s32(kAudioManagerThread + kestrel::kOSThreadPriority), 100);
    EXPECT_EQ(rdram.u32(kAudioManagerThread + kestrel::kOSThreadSp), 0x80044E70u - 16);
    const uint32_t client = xlate::read(rdram, kScheduler, Scheduler::clients);
    EXPECT_EQ(xlate::read(rdram, client, SchedulerClient::queue), kAudioClientQueue);
    EXPECT_LT(client, 0x80044E70u);
    EXPECT_GT(client, 0x80044E70u - 0x100) << "the client lives on the audio manager's stack";
    EXPECT_EQ(rdram.u32(kAudioClientQueue + kestrel::kOSMesgQueueMsgCount), kAudioClientCapacity);
    EXPECT_EQ(rdram.s32(kSoundRequestThread + kestrel::kOSThreadId), 11);
    EXPECT_EQ(rdram.s32(kSoundRequestThread + kestrel::kOSThreadPriority), 6);
    EXPECT_TRUE(request_thread_waited);
    EXPECT_TRUE(g_request_thread.ran);
    EXPECT_EQ(g_request_thread.a0, 0u);
    EXPECT_EQ(g_request_thread.sp, 0x80047798u - 16);
}

TEST_F(AudioScene, EachFrameGoesToTheAudioInterfaceOneRetraceAfterItIsBuilt) {
    fakes.set_frame(4, {{0x1001, 0x20}});
    std::vector<std::size_t> ai_after_retrace;
    run([&](Console& c) {
        for (int i = 0; i < 4; i++) {
            c.retrace();
            ai_after_retrace.push_back(ai_buffers().size());
        }
    });

    const uint32_t f0 = frame(0), f1 = frame(1), f2 = frame(2);
    EXPECT_THAT(tasks, ElementsAre(AudioFrame::task.at(f0), AudioFrame::task.at(f1), AudioFrame::task.at(f2),
                                   AudioFrame::task.at(f0)));
    EXPECT_THAT(ai_after_retrace, ElementsAre(0u, 1u, 2u, 3u));
    // An empty output queue: frames of the most samples.
    EXPECT_THAT(ai_buffers(), ElementsAre(std::pair{output(0), 2176u}, std::pair{output(1), 2176u},
                                          std::pair{output(2), 2176u}));
    EXPECT_EQ(rdram.u32(kPendingAudioFrame), f0);

    // Each frame's sample read came from the one cache line, loaded once.
    const std::vector<uint32_t> reads = fakes.sample_addresses();
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_THAT(std::vector<uint32_t>(reads.begin() + 1, reads.end()), ::testing::Each(reads[0]));
    EXPECT_EQ(rdram.bytes(kseg0(reads[0]), 0x20), rom_bytes(0x1001, 0x20));
}

TEST_F(AudioScene, EmptyFrameLeavesNothingToHandOver) {
    std::vector<std::size_t> ai_after_retrace;
    run([&](Console& c) {
        fakes.set_frame(0);
        c.retrace();
        c.retrace();
        ai_after_retrace.push_back(ai_buffers().size());
        fakes.set_frame(3);
        c.retrace();
        c.retrace();
        ai_after_retrace.push_back(ai_buffers().size());
    });
    // Empty frames still count: the third retrace builds frame 2.
    EXPECT_THAT(tasks, ElementsAre(AudioFrame::task.at(frame(2)), AudioFrame::task.at(frame(0))));
    EXPECT_THAT(ai_after_retrace, ElementsAre(0u, 1u));
    EXPECT_EQ(ai_buffers().at(0).first, output(2));
}

TEST_F(AudioScene, AfterPreResetTheMusicFadesOutAndTheOutputStopsForGood) {
    fakes.set_frame(2);
    std::vector<int16_t> volumes;
    std::vector<std::size_t> frames_built;
    std::vector<std::size_t> handed_over;
    run([&](Console& c) {
        xlate::write(rdram, kMusicVolume, 25600);
        c.retrace(); // before the pre-reset: no fade
        volumes.push_back(xlate::read(rdram, kMusicVolume));
        c.pre_reset();
        for (int i = 1; i <= 24; i++) {
            c.retrace();
            volumes.push_back(xlate::read(rdram, kMusicVolume));
            frames_built.push_back(tasks.size());
            handed_over.push_back(ai_buffers().size());
        }
    });

    std::vector<int16_t> expected{25600};
    for (int i = 1; i <= 21; i++) {
        expected.push_back(static_cast<int16_t>(25600 - 1024 * i));
    }
    expected.insert(expected.end(), {0, 0, 0}); // 3,072 becomes 0 at the 22nd
    EXPECT_THAT(volumes, ElementsAreArray(expected));
    // A frame at every retrace through the 22nd, none after.
    EXPECT_EQ(frames_built[21], 23u);
    EXPECT_EQ(frames_built[22], 23u);
    EXPECT_EQ(frames_built[23], 23u);
    // The frame built at the 22nd never goes out.
    EXPECT_EQ(handed_over[21], 22u);
    EXPECT_EQ(handed_over[23], 22u);
}

} // namespace

} // namespace brx::test
