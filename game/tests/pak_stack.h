// The pak routines' stack without a test framework, for the pak fuzz target
// and the pak benchmarks: one pad with an accessory on channel 0, the SI
// event on a queue of the routines', the real port in front of a test host
// (or the save buffer), and each routine called on a scripted game thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "game/system_library/serial.h"
#include "kestrel/callbacks.h"
#include "kestrel/controller_port.h"
#include "kestrel/events.h"
#include "kestrel/external_messages.h"
#include "kestrel/input_glue.h"
#include "kestrel/messages.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/scripted_game.h"
#include "xlate/rdram.h"

namespace brx::test {

class PakStack {
public:
    static constexpr uint32_t kSiQueue = 0x80100000;
    static constexpr uint32_t kSiQueueSlots = 0x80100020;
    static constexpr uint32_t kSiMessage = 0x51;
    static constexpr uint32_t kStatusArray = 0x80101000;

    // `host` null: the pak in the save buffer behind the program's own host.
    PakStack(xlate::test::Rdram& rdram, kestrel::ControllerPortHost* host) : rdram_(rdram) {
        kestrel::osSetEventMesg(kestrel::kEventSi, 0, 0);
        kestrel::deliver_external_messages(rdram_);
        kestrel::set_input_callbacks(kOnePadWithAPak);
        kestrel::osCreateMesgQueue(rdram_, kSiQueue, kSiQueueSlots, 8);
        kestrel::osSetEventMesg(kestrel::kEventSi, kSiQueue, kSiMessage);
        uint8_t pattern = 0;
        kestrel::osContInit(rdram_, kSiQueue, &pattern, kStatusArray);
        kestrel::use_controller_port_host(host);
        // All four channels polled, so the first status query asks afresh.
        run(func_800176A0, {4});
    }
    ~PakStack() {
        kestrel::osSetEventMesg(kestrel::kEventSi, 0, 0);
        kestrel::deliver_external_messages(rdram_);
        kestrel::use_controller_port_host(nullptr);
        kestrel::set_input_callbacks({});
    }
    PakStack(const PakStack&) = delete;
    PakStack& operator=(const PakStack&) = delete;

    // The routine on a game thread, a0.. from args (the fifth on on the
    // stack); its v0.
    uint32_t run(xlate_func_t* fn, const std::vector<uint32_t>& args) {
        uint32_t v0 = 0;
        on_game_thread([&](uint8_t* r, xlate_context* ctx) { v0 = call(r, ctx, fn, args); });
        return v0;
    }

    // Runs body on one game thread.
    void on_game_thread(const std::function<void(uint8_t*, xlate_context*)>& body) {
        xlate::test::ScriptedGame game(rdram_);
        const xlate::test::ScriptedThread& caller = game.thread("pak", 1, 10, [&](uint8_t* r, xlate_context* ctx) {
            body(r, ctx);
            game.finish();
        });
        game.run([&](uint8_t*, xlate_context*) { game.start(caller); });
    }

    // A call from game code on the running game thread; v0.
    static uint32_t call(uint8_t* rdram, xlate_context* ctx, xlate_func_t* fn, const std::vector<uint32_t>& args) {
        gpr* regs[] = {&ctx->r4, &ctx->r5, &ctx->r6, &ctx->r7};
        const gpr sp = ctx->r29;
        ctx->r29 = sp - 0x40;
        for (std::size_t i = 0; i < args.size(); i++) {
            if (i < 4) {
                *regs[i] = xlate::n64_reg(args[i]);
            } else {
                xlate::wr_u32(rdram, static_cast<uint32_t>(ctx->r29) + 0x10 + 4 * static_cast<uint32_t>(i - 4),
                              args[i]);
            }
        }
        fn(rdram, ctx);
        ctx->r29 = sp;
        return static_cast<uint32_t>(ctx->r2);
    }

private:
    static constexpr kestrel::input_callbacks kOnePadWithAPak{
        .poll_input = [] {},
        .get_input =
            [](int, uint16_t* buttons, float* x, float* y) {
                *buttons = 0;
                *x = 0.0f;
                *y = 0.0f;
                return true;
            },
        .set_rumble = [](int, bool) {},
        .get_connected_device_info =
            [](int port) { return kestrel::device_word(kestrel::kDeviceStandardController, port == 0); },
    };

    xlate::test::Rdram& rdram_;
};

} // namespace brx::test
