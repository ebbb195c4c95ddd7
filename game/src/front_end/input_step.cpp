// The front end's input step. A held button pulses on the frame it is
// pressed, six frames later and then every four: its counter starts at 4 and
// counts down, and on passing below 0 restarts at 2.
#include "game/front_end/input_step.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/pads.h"
#include "game/engine/pads_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/menu_support.h"
#include "game/front_end/screen_records.h"
#include "game/system_library/memory.h"
#include "game/system_library/serial_records.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
using brx::engine::kPadRecordBlock;
using brx::engine::PadRecord;

namespace {

// Turns the pad records of the input ports into the single menu pad that the screens read, with
// repeat pulses beside the held and pressed bits. func_800C383C runs the step: it gets a code,
// steps the counters of every port, counts the connected ports, then fills the menu pad from one
// port or, for a merging code, through func_800C36F8. The input words keep the counters and last
// code between frames and carry the pulses and port count to the merge, so the loop over the ports
// has to finish first.
constexpr uint32_t kMenuPadRead = 1;
// An interval lasts two frames more than its start value: 4 steps through 3, 2, 1, 0, -1 in five
// held frames and pulses on the sixth, while 2 steps through 1, 0, -1 and pulses on the fourth.
constexpr int8_t kFirstRepeat = 4;
constexpr int8_t kNextRepeat = 2;

// Zero is not a silent state: a button still held after the clear steps from 0 to -1 and pulses on
// the frame after that.
void clear_counters(uint8_t* rdram) {
    for (uint32_t i = 0; i < kInputPorts * kButtonBits; i++) {
        xlate::write(rdram, kInputWords.address, InputWords::counters[i], int8_t{0});
    }
}

// The port's pulses of this frame, its counters stepped.
uint16_t step_port(uint8_t* rdram, uint32_t port) {
    const uint32_t pad = kPadRecordBlock.at(port);
    const uint16_t held = xlate::read(rdram, pad, PadRecord::held);
    const uint16_t pressed = xlate::read(rdram, pad, PadRecord::pressed);
    uint16_t pulses = 0;
    for (uint32_t b = 0; b < kButtonBits; b++) {
        const auto mask = static_cast<uint16_t>(1u << b);
        const auto counter = InputWords::counters[port * kButtonBits + b];
        // The press is tested before the hold, so a new press restarts the long first interval
        // whatever the counter was left at. Releasing a button therefore needs no reset.
        if ((pressed & mask) != 0) {
            pulses |= mask;
            xlate::write(rdram, kInputWords.address, counter, kFirstRepeat);
        } else if ((held & mask) != 0) {
            const int8_t old = xlate::read(rdram, kInputWords.address, counter);
            int8_t next = static_cast<int8_t>(old - 1);
            if (old < 0) {
                next = kNextRepeat;
                pulses |= mask;
            }
            xlate::write(rdram, kInputWords.address, counter, next);
        }
    }
    return pulses;
}

bool answers(const uint8_t* rdram, uint32_t port) {
    // The record holds the address of the port's status, so the error is read through a second
    // step.
    const uint32_t status = xlate::read(rdram, kPadRecordBlock.at(port), PadRecord::status);
    return xlate::read(rdram, status, syslib::ControllerStatus::error) == 0;
}

uint16_t pulses_of(const uint8_t* rdram, uint32_t port) {
    return xlate::read(rdram, kInputWords.address, InputWords::pulses[port]);
}

// The deflection of greater magnitude, the negative one on a tie.
int8_t larger_deflection(int8_t smallest, int8_t largest) {
    // Expects smallest <= 0 <= largest, which holds because the merge starts both at 0. The
    // negation is done in int, so -128 becomes 128 without overflow. For -50 and 50 the test 50 <
    // 50 fails and -50 is returned.
    return -smallest < largest ? largest : smallest;
}

} // namespace

extern "C" void func_800C383C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    call(func_8000544C, rdram, ctx, kMenuPadRead);
    const auto code = static_cast<int32_t>(call(func_800A9464, rdram, ctx));
    // When the code changes, the counters start over, so intervals begun under the former code do
    // not carry on.
    if (code != xlate::read(rdram, kInputWords.address, InputWords::previous_code)) {
        clear_counters(rdram);
        xlate::write(rdram, kInputWords.address, InputWords::previous_code, code);
    }
    xlate::write(rdram, kInputWords.address, InputWords::connected, 0);
    for (uint32_t port = 0; port < kInputPorts; port++) {
        // Counts only the unbroken run of answering ports from port 0: if 0, 1 and 3 answer, the
        // count stays at 2. The merge can then treat the count as a range of port numbers.
        if (answers(rdram, port) &&
            xlate::read(rdram, kInputWords.address, InputWords::connected) == static_cast<int32_t>(port)) {
            xlate::write(rdram, kInputWords.address, InputWords::connected, static_cast<int32_t>(port + 1));
        }
        xlate::write(rdram, kInputWords.address, InputWords::pulses[port], step_port(rdram, port));
    }
    // Below kFirstMergedCode the code is itself the port number. The repeat bits are set
    // separately, because the pulses live in the input words and not in the pad record.
    if (code < kFirstMergedCode) {
        const auto port = static_cast<uint32_t>(code);
        call(func_80012CA0, rdram, ctx, kPadRecordBlock.at(port), kMenuPad.address, MenuPad::size);
        xlate::write(rdram, kMenuPad.address, MenuPad::repeat, pulses_of(rdram, port));
    } else {
        call(func_800C36F8, rdram, ctx, static_cast<uint32_t>(code));
    }
    // Port 0 always joins in.
    const uint32_t pad0 = kPadRecordBlock.at(0);
    // ORs bits into a menu pad field that is already filled, so it must run after the selection
    // above, which overwrites those fields. Only buttons are joined; the stick values stay as
    // selected.
    const auto join = [rdram](auto field, uint16_t bits) {
        xlate::write(rdram, kMenuPad.address, field,
                     static_cast<uint16_t>(xlate::read(rdram, kMenuPad.address, field) | bits));
    };
    join(MenuPad::held, xlate::read(rdram, pad0, PadRecord::held));
    join(MenuPad::pressed, xlate::read(rdram, pad0, PadRecord::pressed));
    join(MenuPad::repeat, pulses_of(rdram, 0));
    xlate::write(rdram, kInputWords.address, InputWords::cleared, uint16_t{0});
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C383C, 0x230, func_800C383C);

// Merges ports 0 up to the smaller of the connected count and the code's limit; three connected
// ports under a two-port code give two. With none connected the loop is skipped and buttons and
// sticks are written as zero.
extern "C" void func_800C36F8(uint8_t* rdram, xlate_context* ctx) {
    const auto code = static_cast<int32_t>(arg(ctx, 0));
    const int32_t connected = xlate::read(rdram, kInputWords.address, InputWords::connected);
    const int32_t limit = code == kFourPortCode ? 4 : 2;
    const int32_t count = connected < limit ? connected : limit;
    uint16_t held = 0, pressed = 0, repeat = 0;
    int8_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    for (int32_t i = 0; i < count; i++) {
        const auto port = static_cast<uint32_t>(i);
        const uint32_t pad = kPadRecordBlock.at(port);
        held |= xlate::read(rdram, pad, PadRecord::held);
        pressed |= xlate::read(rdram, pad, PadRecord::pressed);
        repeat |= pulses_of(rdram, port);
        const int8_t x = xlate::read(rdram, pad, PadRecord::stick_x);
        const int8_t y = xlate::read(rdram, pad, PadRecord::stick_y);
        // The extremes are kept per axis, so the final x and y may come from different pads. For x
        // values of -60 and 40 the result is -60.
        min_x = x < min_x ? x : min_x;
        max_x = x > max_x ? x : max_x;
        min_y = y < min_y ? y : min_y;
        max_y = y > max_y ? y : max_y;
    }
    xlate::write(rdram, kMenuPad.address, MenuPad::held, held);
    xlate::write(rdram, kMenuPad.address, MenuPad::pressed, pressed);
    xlate::write(rdram, kMenuPad.address, MenuPad::repeat, repeat);
    xlate::write(rdram, kMenuPad.address, MenuPad::stick_x, larger_deflection(min_x, max_x));
    xlate::write(rdram, kMenuPad.address, MenuPad::stick_y, larger_deflection(min_y, max_y));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C36F8, 0x144, func_800C36F8);
