// The graphics thread under the real OS layer. A main thread (priority 20,
// above the console) sets graphics up and hands frames over the way the
// game's main loop does; a console thread stands for the scheduler: it takes
// the tasks the graphics thread submits, walks each task's list with the
// display-list checker when it arrives, finishes tasks, and sends retraces
// and the pre-reset message into the graphics thread's client queue. Each
// side notes what it sees, so a scene reads as one timeline.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "frame_scene.h"
#include "game/engine/addresses.h"
#include "game/engine/frame.h"
#include "game/engine/frame_records.h"
#include "game/engine/heap.h"
#include "game/engine/heap_records.h"
#include "game/engine/scene_records.h"
#include "game/engine/scheduler_records.h"
#include "game/system_library/addresses.h"
#include "game/system_library/vi_records.h"
#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "kestrel/os_task.h"
#include "testsupport/call.h"
#include "testsupport/display_list_checker.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/scripted_game.h"
#include "xlate/os_wrappers.h"
#include "xlate/overlays.h"
#include "xlate/rom_image.h"

namespace brx::test {

namespace {

using ::testing::ElementsAre;
using xlate::test::sx;

// The game's data the set-up reads: the two video modes, the TV type, the VI
// context the pre-reset writes to.
constexpr uint32_t kVideoModeNtsc = 0x80033990;
constexpr uint32_t kVideoModeOther = 0x800339E0;
// The context the pre-reset writes to: the second of the two.
constexpr uint32_t kPreResetContext = brx::syslib::kViContextBlock.at(1);
// The ROM reads' reply queue and the cartridge handle, as the idle thread
// leaves them.
constexpr uint32_t kDmaReplyQueue = 0x8003CA40;
constexpr uint32_t kDmaReplyMessage = 0x8003CA38;
constexpr uint32_t kCartHandleWord = 0x8003CA58;
// Messages the scheduler sends its clients.
constexpr uint32_t kRetraceMessage = 0x801E0000;
constexpr uint32_t kPreResetMessage = 0x801E0020;

constexpr int32_t kMainPriority = 20;
constexpr int32_t kConsolePriority = 10;

std::vector<uint32_t> video_mode(uint32_t type) {
    return {type,       0x3216,     0x280, 0x044A2271, 0x271,      0x170C69,   0x0C6F0C6E,
            0x00800300, 0x400,      0x0,   0x500,      0x800,      0x002301FD, 0x000E0204,
            0x2,        0x501,      0x801, 0x002401FE, 0x000F0205, 0x3};
}

uint8_t set_up_block_byte(uint32_t i) {
    return static_cast<uint8_t>(0x40 + 7 * i);
}

// The set-up block in ROM: its list at offset 16 is a pipe sync and the end.
std::vector<uint8_t> rom_image() {
    std::vector<uint8_t> rom(kGfxSetUpBlockRom + kGfxSetUpBlockSize + 0x100, 0);
    for (uint32_t i = 0; i < kGfxSetUpBlockSize; i++) {
        rom[kGfxSetUpBlockRom + i] = set_up_block_byte(i);
    }
    const uint8_t list[16] = {0xE7, 0, 0, 0, 0, 0, 0, 0, 0xB8, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 16; i++) {
        rom[kGfxSetUpBlockRom + kGfxSetUpListOffset + i] = list[i];
    }
    return rom;
}

// A list as the console saw it when its task arrived.
struct ListSeen {
    uint32_t buffer_index = 0;
    uint32_t flags = 0;
    uint32_t framebuffer = 0;
    kestrel::OSTask task{};
    std::vector<uint32_t> words; // the list's own commands
    std::string error;           // the checker's
    bool full_sync = false;
};

class GfxThreadScene : public ::testing::Test {
protected:
    class Side;

    void SetUp() override {
        xlate::set_rom_contents(rom_image());
        kestrel::deliver_external_messages(rdram); // nothing from an earlier test
        kestrel::osCreateMesgQueue(rdram, kDmaReplyQueue, kDmaReplyMessage, 1);
        rdram.set_u32(kCartHandleWord, xlate::test::call(xlate::os::osCartRomInit, rdram, {}).v0_u32());
        xlate::overlays::add_loaded_function(kGfxThreadEntry, func_80003450);

        // The scenario's memory lies in the heap's area, which the heap clears
        // at its first use: the heap is in use before the scenario takes any,
        // and its first block header keeps its place.
        for (int i = 0; i < 4; i++) {
            game.word();
        }
        xlate::test::CallArgs heap_use;
        xlate::test::call(func_800007F4, rdram, heap_use);
        // The game's data.
        xlate::write(rdram, kGfxSetUpPending, 1);
        for (uint32_t i = 0; i < 3; i++) {
            rdram.set_u32(kFramebuffers + 4 * i, kFramebufferAddresses[i]);
        }
        const auto ntsc = video_mode(0x02000000);
        const auto other = video_mode(0x1E000000);
        for (uint32_t i = 0; i < 20; i++) {
            rdram.set_u32(kVideoModeNtsc + 4 * i, ntsc[i]);
            rdram.set_u32(kVideoModeOther + 4 * i, other[i]);
        }
        xlate::write(rdram, brx::syslib::kTvType, 1u);
        xlate::write(rdram, brx::syslib::kViNextContext, kPreResetContext);
        xlate::write(rdram, kRetraceMessage, SchedulerMessage::type, SchedulerMessageType::retrace);
        xlate::write(rdram, kPreResetMessage, SchedulerMessage::type, SchedulerMessageType::pre_reset);

        commands_ = game.queue(32);
        rdram.set_u32(kSchedulerCommandQueueWord, commands_);
        received_ = game.word();
        park_ = game.queue(1);
        ready_ = game.queue(1);
    }

    // Runs the two sides; returns once the console's script is done.
    void run(const std::function<void(Side&)>& main_script, const std::function<void(Side&)>& console_script);

    std::vector<std::string> trace() const { return game.trace(); }

    xlate::test::Rdram rdram;
    xlate::test::ScriptedGame game{rdram};
    FrameScene scene{rdram};
    std::vector<ListSeen> lists; // every list the console has seen, in order

private:
    uint32_t commands_ = 0;
    uint32_t received_ = 0;
    uint32_t park_ = 0;
    uint32_t ready_ = 0;
};

// What either side does, on its own game thread.
class GfxThreadScene::Side {
public:
    Side(GfxThreadScene& s, uint8_t* rdram, xlate_context* ctx) : s_(s), rdram_(rdram), ctx_(ctx) {}

    // A game routine called the way game code calls it.
    uint32_t call(xlate_func_t* fn, std::initializer_list<uint32_t> args = {}) {
        xlate::test::CallArgs a;
        uint64_t* regs[] = {&a.a0, &a.a1, &a.a2, &a.a3};
        std::size_t i = 0;
        for (uint32_t v : args) {
            *regs[i++] = sx(v);
        }
        const gpr sp = ctx_->r29;
        a.sp = static_cast<uint32_t>(sp) - 0x40;
        const uint32_t v0 = xlate::test::call(fn, rdram_, *ctx_, a).v0_u32();
        ctx_->r29 = sp;
        return v0;
    }

    void note(const std::string& what) { s_.game.note(what); }

    // The main side's hand-over, noting the framebuffers the frame got.
    void hand_over(const std::string& name, uint32_t frame) {
        call(func_800033A0, {frame});
        note(name + " handed over: fb" +
             std::to_string(framebuffer_index(word(xlate::address_of(frame, FrameRecord::framebuffer)))) + ", next fb" +
             std::to_string(framebuffer_index(word(xlate::address_of(frame, FrameRecord::next_framebuffer)))));
    }

    // The console's steps: each notes the tasks that came in meanwhile.
    void start() { step("start", [] {}); }
    void retrace() {
        step("retrace", [this] { send(kGfxClientQueue, kRetraceMessage); });
    }
    void pre_reset() {
        step("pre-reset", [this] { send(kGfxClientQueue, kPreResetMessage); });
    }
    // The oldest task outstanding is done: its reply goes to its producer.
    void finish() {
        if (outstanding_.empty()) {
            ADD_FAILURE() << "no task to finish";
            return;
        }
        const uint32_t task = outstanding_.front();
        outstanding_.pop_front();
        step("done b" + std::to_string(buffer_index(task)), [this, task] {
            send(word(xlate::address_of(task, SchedulerTask::reply_queue)),
                 word(xlate::address_of(task, SchedulerTask::reply_message)));
        });
    }

    // The main side: the console may begin once the main side next waits.
    void ready() { send(s_.ready_, 0); }
    // The main side's end: it waits for good.
    void park() { kestrel::osRecvMesg(rdram_, s_.park_, 0, kestrel::kMesgBlock); }
    // The console's start: it waits for the main side's ready.
    void wait_ready() { kestrel::osRecvMesg(rdram_, s_.ready_, 0, kestrel::kMesgBlock); }

    uint32_t word(uint32_t address) const { return xlate::rd_u32(rdram_, address); }

private:
    void send(uint32_t queue, uint32_t message) { kestrel::osSendMesg(rdram_, queue, message, kestrel::kMesgBlock); }

    void step(const std::string& what, const std::function<void()>& act) {
        act();
        std::string line = what + " ->";
        const std::size_t before = s_.lists.size();
        while (kestrel::mesg_recv(rdram_, s_.commands_, s_.received_, false)) {
            take(word(s_.received_));
        }
        for (std::size_t i = before; i < s_.lists.size(); i++) {
            line += " b" + std::to_string(s_.lists[i].buffer_index) + (s_.lists[i].flags == 0x63 ? "(last)" : "");
        }
        note(before == s_.lists.size() ? line + " -" : line);
    }

    // A task as the scheduler gets it: its list is walked before anything
    // can reuse the buffer.
    void take(uint32_t task) {
        ListSeen seen;
        seen.buffer_index = buffer_index(task);
        seen.flags = word(xlate::address_of(task, SchedulerTask::flags));
        seen.framebuffer = word(xlate::address_of(task, SchedulerTask::framebuffer));
        uint32_t* words = &seen.task.type;
        for (uint32_t i = 0; i < 16; i++) {
            words[i] = word(SchedulerTask::task.at(task) + 4 * i);
        }
        const auto walk = xlate::test::walk_display_list(rdram_, seen.task.data_ptr, s_.scene.rules());
        seen.words = walk.words_at_depth(0);
        seen.error = walk.error;
        seen.full_sync = walk.ends_with_full_sync;
        s_.lists.push_back(seen);
        outstanding_.push_back(task);
    }

    uint32_t buffer_index(uint32_t task) const {
        for (uint32_t k = 0; k < kListBufferCount; k++) {
            if (DisplayListBuffer::task.at(word(kListBuffers + 4 * k)) == task) {
                return k;
            }
        }
        ADD_FAILURE() << "task outside the list buffers";
        return 99;
    }

    static uint32_t framebuffer_index(uint32_t framebuffer) {
        for (uint32_t i = 0; i < 3; i++) {
            if (kFramebufferAddresses[i] == framebuffer) {
                return i;
            }
        }
        return 99;
    }

    GfxThreadScene& s_;
    uint8_t* rdram_;
    xlate_context* ctx_;
    std::deque<uint32_t> outstanding_;
};

void GfxThreadScene::run(const std::function<void(Side&)>& main_script,
                         const std::function<void(Side&)>& console_script) {
    const xlate::test::ScriptedThread& main_thread =
        game.thread("main", 6, kMainPriority, [&](uint8_t* r, xlate_context* ctx) {
            Side side(*this, r, ctx);
            main_script(side);
            side.park();
        });
    const xlate::test::ScriptedThread& console =
        game.thread("console", 20, kConsolePriority, [&](uint8_t* r, xlate_context* ctx) {
            game.start(main_thread); // runs at once, up to its first wait
            Side side(*this, r, ctx);
            side.wait_ready();
            console_script(side);
            game.finish();
        });
    game.run([&](uint8_t*, xlate_context*) { game.start(console); });
}

// Frame records of the scenes.
constexpr uint32_t frame_record(uint32_t n) {
    return kFrameArea + 16 * n;
}

// ---- Set-up ------------------------------------------------------------------------

struct SetUpCase {
    const char* what;
    uint32_t tv_type;
    uint32_t mode_source;
};

class GfxSetUp : public GfxThreadScene, public ::testing::WithParamInterface<SetUpCase> {};

uint32_t heap_units(const xlate::test::Rdram& rdram, uint32_t payload) {
    return rdram.u32(payload - 16 + 4);
}

TEST_P(GfxSetUp, FirstCallSetsUpVideoThreadAndBuffersAndEveryCallEmptiesTheScene) {
    xlate::write(rdram, brx::syslib::kTvType, GetParam().tv_type);
    struct Seen {
        uint32_t free_list = 0;
        std::vector<uint32_t> words_after_first, words_after_second;
        int32_t counts_after_second[3] = {-1, -1, -1};
    } seen;
    const uint32_t kept[] = {kRspStackWord,    kRspYieldBufferWord, kRdpOutputBufferWord, kListBuffers,
                             kListBuffers + 4, kListBuffers + 8,    kListBuffers + 12,    kDrawRecordPoolWord};
    run(
        [&](Side& m) {
            m.call(func_800014B0, {480});
            for (uint32_t w : kept) {
                seen.words_after_first.push_back(m.word(w));
            }
            seen.free_list = m.word(kHeapFreeList);
            xlate::write(rdram, kDrawRecordPoolCount, 7);
            xlate::write(rdram, kDrawListCount, 5);
            xlate::write(rdram, kCollectedCount, 3);
            m.call(func_800014B0, {480});
            for (uint32_t w : kept) {
                seen.words_after_second.push_back(m.word(w));
            }
            seen.counts_after_second[0] = xlate::read(rdram, kDrawRecordPoolCount);
            seen.counts_after_second[1] = xlate::read(rdram, kDrawListCount);
            seen.counts_after_second[2] = xlate::read(rdram, kCollectedCount);
            EXPECT_EQ(m.word(kHeapFreeList), seen.free_list) << "the second call took heap blocks";
            m.ready();
        },
        [&](Side&) {});

    // The thread, its client and queues.
    EXPECT_EQ(rdram.s32(kGfxThread + kestrel::kOSThreadId), kGfxThreadId);
    EXPECT_EQ(rdram.s32(kGfxThread + kestrel::kOSThreadPriority), kGfxThreadPriority);
    EXPECT_EQ(rdram.u32(kGfxThread + kestrel::kOSThreadSp), kGfxThreadStackTop - kestrel::kOSThreadStackHome);
    EXPECT_EQ(xlate::read(rdram, kScheduler, Scheduler::clients), kGfxClient);
    EXPECT_EQ(xlate::read(rdram, kGfxClient, SchedulerClient::queue), kGfxClientQueue);
    const uint32_t queues[][3] = {{kGfxClientQueue, kGfxClientSlots, 16},
                                  {kGfxRequestQueue, kGfxRequestSlot, 1},
                                  {kGfxReplyQueue, kGfxReplySlot, 1}};
    for (const auto& q : queues) {
        EXPECT_EQ(rdram.u32(q[0] + kestrel::kOSMesgQueueMsg), q[1]);
        EXPECT_EQ(rdram.u32(q[0] + kestrel::kOSMesgQueueMsgCount), q[2]);
    }
    // The set-up block from ROM.
    EXPECT_EQ(rdram.u32(kGfxSetUpBlockWord), kGfxSetUpBlock);
    const std::vector<uint8_t> rom = rom_image();
    EXPECT_EQ(rdram.bytes(kGfxSetUpBlock, kGfxSetUpBlockSize),
              std::vector<uint8_t>(rom.begin() + kGfxSetUpBlockRom,
                                   rom.begin() + kGfxSetUpBlockRom + kGfxSetUpBlockSize));
    // The video mode: the TV type's, set for a 480-pixel frame.
    std::vector<uint32_t> mode;
    for (uint32_t i = 0; i < 20; i++) {
        mode.push_back(rdram.u32(GetParam().mode_source + 4 * i));
    }
    mode[2] = 480;
    mode[8] = 768;
    mode[10] = 960;
    mode[15] = 960;
    for (uint32_t i = 0; i < 20; i++) {
        EXPECT_EQ(rdram.u32(kGfxVideoMode + 4 * i), mode[i]) << "word " << i;
    }
    // Heap blocks of the sizes asked for, taken once.
    ASSERT_EQ(seen.words_after_first.size(), 8u);
    EXPECT_EQ(seen.words_after_second, seen.words_after_first);
    const uint32_t units[] = {65, 193, 1026, 1033, 1033, 1033, 1033, 5889};
    for (std::size_t i = 0; i < 8; i++) {
        EXPECT_EQ(heap_units(rdram, seen.words_after_first[i]), units[i]) << "block " << i;
    }
    for (uint32_t k = 0; k < kListBufferCount; k++) {
        const uint32_t b = rdram.u32(kListBuffers + 4 * k);
        EXPECT_EQ(xlate::read(rdram, DisplayListBuffer::done_message.at(b), SchedulerMessage::type),
                  SchedulerMessageType::task_done);
        EXPECT_EQ(xlate::read(rdram, DisplayListBuffer::task.at(b), SchedulerTask::reply_queue), kGfxClientQueue);
        EXPECT_EQ(xlate::read(rdram, DisplayListBuffer::task.at(b), SchedulerTask::reply_message),
                  DisplayListBuffer::done_message.at(b));
    }
    EXPECT_EQ(xlate::read(rdram, kGfxSetUpPending), 0);
    EXPECT_THAT(seen.counts_after_second, ElementsAre(0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Graphics, GfxSetUp,
                         ::testing::Values(SetUpCase{"Ntsc", 1, kVideoModeNtsc},
                                           SetUpCase{"Pal", 0, kVideoModeOther},
                                           SetUpCase{"Mpal", 2, kVideoModeOther}),
                         [](const auto& info) { return std::string(info.param.what); });

// ---- Frames ---------------------------------------------------------------------

// A scene of one record per table entry, of the kinds given in table order
// (layers chosen so the collection keeps that order): every change of kind
// starts a list.
void one_record_per_kind_change(FrameScene& scene, std::initializer_list<uint32_t> kinds) {
    // Table order is layer 0 kind 0, layer 0 kind 1, then 6, 3, 5 kind 1, 5.
    const uint8_t layer_of[2][3] = {{0, 6, 5}, {0, 5, 5}};
    int used[2] = {0, 0};
    for (uint32_t kind : kinds) {
        const uint8_t layer = layer_of[kind][used[kind]++];
        const uint32_t r = scene.record(scene.node(layer, scene.node_list()), kind);
        scene.add(r);
    }
}

TEST_F(GfxThreadScene, FramesDrawIntoTheThreeFramebuffersInTurn) {
    run(
        [&](Side& m) {
            m.call(func_800014B0, {480});
            one_record_per_kind_change(scene, {0});
            m.ready();
            for (uint32_t f = 1; f <= 4; f++) {
                m.hand_over("F" + std::to_string(f), frame_record(f));
            }
        },
        [&](Side& c) {
            for (int f = 1; f <= 4; f++) {
                c.start();
                c.finish();
                c.retrace();
                c.retrace();
            }
        });
    EXPECT_THAT(trace(), ElementsAre("main: F1 handed over: fb0, next fb1", "console: start -> b0(last)",
                                     "console: done b0 -> -", "console: retrace -> -",
                                     "main: F2 handed over: fb1, next fb2", "console: retrace -> b1(last)",
                                     "console: start -> -", "console: done b1 -> -", "console: retrace -> -",
                                     "main: F3 handed over: fb2, next fb0", "console: retrace -> b2(last)",
                                     "console: start -> -", "console: done b2 -> -", "console: retrace -> -",
                                     "main: F4 handed over: fb0, next fb1", "console: retrace -> b3(last)",
                                     "console: start -> -", "console: done b3 -> -", "console: retrace -> -",
                                     "console: retrace -> -"));
    ASSERT_EQ(lists.size(), 4u);
    const uint32_t expected_fb[] = {kFramebufferAddresses[0], kFramebufferAddresses[1], kFramebufferAddresses[2],
                                    kFramebufferAddresses[0]};
    for (std::size_t i = 0; i < 4; i++) {
        EXPECT_EQ(lists[i].framebuffer, expected_fb[i]) << "frame " << i + 1;
        EXPECT_TRUE(lists[i].error.empty()) << lists[i].error;
    }
}

TEST_F(GfxThreadScene, AtMostFourTasksAreOutstandingAcrossFrames) {
    run(
        [&](Side& m) {
            m.call(func_800014B0, {480});
            one_record_per_kind_change(scene, {0, 1, 0, 1, 0}); // five lists
            m.ready();
            m.hand_over("F1", frame_record(1));
            m.hand_over("F2", frame_record(2));
        },
        [&](Side& c) {
            c.start();
            c.retrace();
            c.finish();
            c.retrace();
            c.finish();
            c.retrace();
            c.retrace();
        });
    EXPECT_THAT(trace(), ElementsAre("main: F1 handed over: fb0, next fb1", "console: start -> b0 b1 b2 b3",
                                     "console: retrace -> -", "console: done b0 -> b0(last)",
                                     // Four still outstanding: F2's first list waits for one of them.
                                     "main: F2 handed over: fb1, next fb2", "console: retrace -> -",
                                     "console: done b1 -> b1", "console: retrace -> -", "console: retrace -> -"));
}

TEST_F(GfxThreadScene, DrainRequestReturnsOnceEveryTaskHasFinished) {
    run(
        [&](Side& m) {
            m.call(func_800014B0, {480});
            one_record_per_kind_change(scene, {0, 1});
            m.ready();
            m.hand_over("F1", frame_record(1));
            m.call(func_80003430);
            m.note("drained");
            m.call(func_800033E8);
            m.note("drained with nothing outstanding");
        },
        [&](Side& c) {
            c.start();
            c.retrace();
            c.retrace();
            c.retrace(); // while draining
            c.finish();
            c.finish();
        });
    EXPECT_THAT(trace(), ElementsAre("main: F1 handed over: fb0, next fb1", "console: start -> b0 b1(last)",
                                     "console: retrace -> -", "console: retrace -> -", "console: retrace -> -",
                                     "console: done b0 -> -", "main: drained",
                                     "main: drained with nothing outstanding", "console: done b1 -> -"));
}

TEST_F(GfxThreadScene, PreResetStopsFurtherListsAndMarksTheVideoState) {
    run(
        [&](Side& m) {
            m.call(func_800014B0, {480});
            one_record_per_kind_change(scene, {0, 1, 0, 1, 0});
            m.ready();
            m.hand_over("F1", frame_record(1));
        },
        [&](Side& c) {
            c.start();
            c.pre_reset();
            c.finish();
            c.finish();
        });
    EXPECT_THAT(trace(), ElementsAre("main: F1 handed over: fb0, next fb1", "console: start -> b0 b1 b2 b3",
                                     "console: pre-reset -> -", "console: done b0 -> -", "console: done b1 -> -"));
    EXPECT_EQ(rdram.u32(kPreResetSeen), 1u);
    EXPECT_EQ(xlate::read(rdram, kPreResetContext, brx::syslib::ViContext::y_factor), 1.0f);
    EXPECT_EQ(xlate::read(rdram, kPreResetContext, brx::syslib::ViContext::flags) & brx::syslib::kViFlagYScale,
              brx::syslib::kViFlagYScale);
}

// Two frames through the thread: records of every layer and kind registered
// out of order, the game's clear request, both frames' clear flags. Lists are
// compared word for word with the microcode's encoding.
TEST_F(GfxThreadScene, FramesBecomeListsByLayerAndKindWithTheirWords) {
    struct Scene {
        uint32_t l0k0, l0k1, l6, l3, l5k1, l5k0;
        uint32_t list_l0, list_l6, list_l3, list_l5;
        uint32_t block_l0, block_l0k1, block_l5k1;
    } s{};
    xlate::write(rdram, kFirstListClearRequest, 1);
    for (uint32_t f : {1u, 2u}) {
        xlate::write(rdram, frame_record(f), FrameRecord::persp_norm, static_cast<uint16_t>(0x100 * f));
    }
    run(
        [&](Side& m) {
            m.call(func_800014B0, {480});
            s.list_l0 = scene.node_list({0, 1, 2});
            s.list_l6 = scene.node_list();
            s.list_l3 = scene.node_list();
            s.list_l5 = scene.node_list();
            s.l0k0 = scene.record(scene.node(0, s.list_l0), 0);
            s.l0k1 = scene.record(scene.node(0), 1);
            s.l6 = scene.record(scene.node(6, s.list_l6), 0);
            s.l3 = scene.record(scene.node(3, s.list_l3), 0);
            s.l5k1 = scene.record(scene.node(3), 1); // a range of layer 3 draws with layer 5
            s.l5k0 = scene.record(scene.node(5, s.list_l5), 0);
            s.block_l0 = scene.range(s.l0k0, 3, 0);
            s.block_l0k1 = scene.range(s.l0k1, 70, 0);
            s.block_l5k1 = scene.range(s.l5k1, 8, 4);
            for (uint32_t r : {s.l5k0, s.l3, s.l5k1, s.l0k1, s.l6, s.l0k0}) {
                scene.add(r);
            }
            m.call(func_80003388, {frame_record(1), frame_record(2)});
            m.ready();
            m.hand_over("F1", frame_record(1));
            m.hand_over("F2", frame_record(2));
        },
        [&](Side& c) {
            c.start();
            for (int i = 0; i < 5; i++) {
                c.finish();
            }
            c.retrace();
            c.retrace(); // F2 taken
            for (int i = 0; i < 5; i++) {
                c.finish();
            }
            c.retrace();
            c.retrace();
        });
    ASSERT_EQ(lists.size(), 10u);

    const auto vtx = [](uint32_t w0, uint32_t block, uint32_t offset) {
        return std::vector<uint32_t>{w0, physical(block) + offset};
    };
    for (uint32_t f = 0; f < 2; f++) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        const uint32_t slot = f; // the matrix slot flips after every frame
        const uint16_t persp = static_cast<uint16_t>(0x100 * (f + 1));
        const uint32_t fb = kFramebufferAddresses[f];
        const uint32_t next_fb = kFramebufferAddresses[f + 1];
        const std::vector<std::vector<uint32_t>> expected = {
            concat({opening_words(persp, fb, f == 0), matrix_words(s.l0k0, slot),
                          vtx(0x04000C2F, s.block_l0, 0), call_words(s.list_l0), closing_words(false)}),
            concat({opening_words(persp), matrix_words(s.l0k1, slot), vtx(0x040081FF, s.block_l0k1, 0),
                          vtx(0x044081FF, s.block_l0k1, 512), vtx(0x0480185F, s.block_l0k1, 1024),
                          closing_words(false)}),
            concat({opening_words(persp), matrix_words(s.l6, slot), call_words(s.list_l6),
                          matrix_words(s.l3, slot), call_words(s.list_l3), closing_words(false)}),
            concat({opening_words(persp), matrix_words(s.l5k1, slot), vtx(0x0408207F, s.block_l5k1, 0),
                          closing_words(false)}),
            concat({opening_words(persp), matrix_words(s.l5k0, slot), call_words(s.list_l5),
                          closing_words(true, next_fb)}),
        };
        for (std::size_t i = 0; i < expected.size(); i++) {
            SCOPED_TRACE("list " + std::to_string(i + 1));
            const ListSeen& seen = lists[5 * f + i];
            EXPECT_TRUE(seen.error.empty()) << seen.error;
            EXPECT_TRUE(seen.full_sync);
            EXPECT_EQ(seen.words, expected[i]);
            EXPECT_EQ(seen.flags, i + 1 == expected.size() ? 0x63u : 0x03u);
            EXPECT_EQ(seen.framebuffer, fb);
            EXPECT_EQ(seen.task.ucode, i == 1 || i == 3 ? 0x8002BEA0u : 0x8002AA70u);
            EXPECT_EQ(seen.task.data_size, 4 * expected[i].size());
            EXPECT_EQ(seen.buffer_index, (5 * f + i) % 4);
        }
    }
}

} // namespace

} // namespace brx::test
