// The game's serial routines against the real controller port: scripted
// controllers stand behind the input callbacks, the pak is a fresh save
// buffer, and every SI event reaches the routines' queue as an external
// message, delivered at their next receive.
//
// Called straight from the test thread, a routine finds each SI message
// waiting when it receives (the port posts it before the call returns), so
// nothing blocks. What the port cannot produce (a garbled reply, a pak that
// reports a change) comes from run_over_line: the routine runs on a game
// thread whose SI events pass through a line thread first, which may change
// the reply in RDRAM before handing the event on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/engine/pads_records.h"
#include "game/system_library/addresses.h"
#include "game/system_library/serial_records.h"
#include "kestrel/callbacks.h"
#include "kestrel/controller_port.h"
#include "kestrel/events.h"
#include "kestrel/external_messages.h"
#include "kestrel/input_glue.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/scripted_game.h"
#include "xlate/save_data.h"

namespace brx::test {

// ---- Scripted controllers ---------------------------------------------------------

struct ScriptedController {
    bool answers = true; // get_input succeeds
    uint16_t buttons = 0;
    float x = 0.0f;
    float y = 0.0f;
    bool accessory = false; // as get_connected_device_info reports it
};

struct ScriptedInput {
    std::array<ScriptedController, kestrel::kControllerPorts> ports{};
    int polls = 0; // one per transfer that runs a block
    std::vector<std::pair<int, bool>> rumble;
};

inline ScriptedInput& scripted_input() {
    static ScriptedInput input;
    return input;
}

inline const kestrel::input_callbacks kScriptedInput{
    .poll_input = [] { scripted_input().polls++; },
    .get_input =
        [](int port, uint16_t* buttons, float* x, float* y) {
            const ScriptedController& c = scripted_input().ports[static_cast<std::size_t>(port)];
            *buttons = c.buttons;
            *x = c.x;
            *y = c.y;
            return c.answers;
        },
    .set_rumble = [](int port, bool on) { scripted_input().rumble.emplace_back(port, on); },
    .get_connected_device_info =
        [](int port) {
            const ScriptedController& c = scripted_input().ports[static_cast<std::size_t>(port)];
            return kestrel::device_word(c.answers ? kestrel::kDeviceStandardController : kestrel::kDeviceNone,
                                        c.accessory);
        },
};

// The read the game's pad reading leaves in flight must not land in the next
// test's queue.
inline void drain_game_si_queue(uint8_t* rdram) {
    for (int pass = 0; pass < 2; pass++) {
        kestrel::deliver_external_messages(rdram);
        while (kestrel::mesg_recv(rdram, engine::kSiQueue, 0, false)) {
        }
    }
}

// ---- The fixture --------------------------------------------------------------------

// The SI queue the routines are given, and the test's own records: above the
// game's data, below the scripted game's memory.
inline constexpr uint32_t kSiQueue = 0x80100000;
inline constexpr uint32_t kSiQueueSlots = 0x80100020;
inline constexpr uint32_t kSiQueueCapacity = 8;
inline constexpr uint32_t kSiMessage = 0x51;
inline constexpr uint32_t kReceivedWord = 0x80100060;
inline constexpr uint32_t kTestRecords = 0x80101000;

inline constexpr int32_t kCallerPriority = 10;
inline constexpr int32_t kLinePriority = 20;

using Bytes = std::vector<uint8_t>;

// An accessory block (or `count` bytes) of one value.
inline Bytes filled(uint8_t value, std::size_t count = syslib::kAccessoryBlockSize) {
    return Bytes(count, value);
}

// An accessory block counting up from `from`, so that a shifted or partial
// copy shows.
inline Bytes counting(uint8_t from) {
    Bytes out(syslib::kAccessoryBlockSize);
    for (std::size_t i = 0; i < out.size(); i++) {
        out[i] = static_cast<uint8_t>(from + i);
    }
    return out;
}
// Called for the n-th SI event of a run (from 0), before it is handed on.
using LineTamper = std::function<void(uint8_t* rdram, int event)>;

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestrel::osSetEventMesg(kestrel::kEventSi, 0, 0);
        // Whatever an earlier test left pending finds no queue here.
        kestrel::deliver_external_messages(rdram);
        scripted_input() = {};
        scripted_input().ports[0].accessory = true;
        kestrel::set_input_callbacks(kScriptedInput);
        kestrel::osCreateMesgQueue(rdram, kSiQueue, kSiQueueSlots, kSiQueueCapacity);
        kestrel::osSetEventMesg(kestrel::kEventSi, kSiQueue, kSiMessage);
        uint8_t pattern = 0;
        kestrel::osContInit(rdram, kSiQueue, &pattern, kTestRecords);
        rdram.fill(kTestRecords, 16, 0);
        xlate::save_data().resize(0);
        xlate::save_data().resize(kestrel::kPakSize);
        kestrel::set_save_callbacks({xlate::save_read, xlate::save_write});
        kestrel::reset_controller_port();
    }

    void TearDown() override {
        kestrel::osSetEventMesg(kestrel::kEventSi, 0, 0);
        kestrel::deliver_external_messages(rdram);
        kestrel::reset_controller_port();
        xlate::save_data().resize(0);
        kestrel::set_input_callbacks({});
    }

    // A routine called the way game code calls it; arguments 5.. go on the
    // stack.
    xlate::test::CallResult call(xlate_func_t* fn, std::vector<uint32_t> args = {}) {
        xlate::test::CallArgs a;
        uint64_t* regs[] = {&a.a0, &a.a1, &a.a2, &a.a3};
        for (std::size_t i = 0; i < args.size(); i++) {
            if (i < 4) {
                *regs[i] = xlate::test::sx(args[i]);
            } else {
                a.stack.push_back(args[i]);
            }
        }
        return xlate::test::call(fn, rdram, a);
    }

    // The SI messages nobody has received yet; takes them off the queue.
    int take_si_messages() {
        kestrel::deliver_external_messages(rdram);
        int count = 0;
        while (kestrel::mesg_recv(rdram, kSiQueue, kReceivedWord, false)) {
            EXPECT_EQ(rdram.u32(kReceivedWord), kSiMessage);
            count++;
        }
        return count;
    }

    static int polls() { return scripted_input().polls; }

    Bytes pak_bytes(std::size_t offset, std::size_t count) {
        Bytes out(count);
        EXPECT_TRUE(xlate::save_read(out.data(), offset, count));
        return out;
    }
    void set_pak_bytes(std::size_t offset, const Bytes& bytes) {
        ASSERT_TRUE(xlate::save_write(bytes.data(), offset, bytes.size()));
    }

    // Runs body on a game thread whose SI events pass through the line;
    // returns how many events the port posted.
    int run_over_line(const std::function<void(uint8_t*, xlate_context*)>& body, const LineTamper& tamper) {
        xlate::test::ScriptedGame game(rdram);
        const uint32_t line_queue = game.queue(kSiQueueCapacity);
        const uint32_t received = game.word();
        int events = 0;
        const xlate::test::ScriptedThread& line =
            game.thread("line", 2, kLinePriority, [&](uint8_t* r, xlate_context*) {
                for (;;) {
                    kestrel::osRecvMesg(r, line_queue, received, kestrel::kMesgBlock);
                    if (tamper) {
                        tamper(r, events);
                    }
                    events++;
                    kestrel::osSendMesg(r, kSiQueue, xlate::rd_u32(r, received), 0);
                }
            });
        const xlate::test::ScriptedThread& caller =
            game.thread("caller", 1, kCallerPriority, [&](uint8_t* r, xlate_context* ctx) {
                game.start(line);
                body(r, ctx);
                game.finish();
            });
        kestrel::osSetEventMesg(kestrel::kEventSi, line_queue, kSiMessage);
        game.run([&](uint8_t*, xlate_context*) { game.start(caller); });
        kestrel::osSetEventMesg(kestrel::kEventSi, kSiQueue, kSiMessage);
        return events;
    }

    xlate::test::Rdram rdram;
};

// A routine called from game code on a game thread: a0.. from args, v0 back.
inline uint32_t game_call(uint8_t* rdram, xlate_context* ctx, xlate_func_t* fn, std::vector<uint32_t> args) {
    gpr* regs[] = {&ctx->r4, &ctx->r5, &ctx->r6, &ctx->r7};
    const gpr sp = ctx->r29;
    ctx->r29 = sp - 0x40;
    for (std::size_t i = 0; i < args.size(); i++) {
        if (i < 4) {
            *regs[i] = xlate::n64_reg(args[i]);
        } else {
            xlate::wr_u32(rdram, static_cast<uint32_t>(ctx->r29) + 0x10 + 4 * static_cast<uint32_t>(i - 4), args[i]);
        }
    }
    fn(rdram, ctx);
    ctx->r29 = sp;
    return static_cast<uint32_t>(ctx->r2);
}

} // namespace brx::test
