// Every frame the participants step in three passes from a start index that
// rotates: holders of a pair with the participants they hold, the rest, and
// again those whose action another participant changed to run again after
// their own step. A step takes its commands from the pad or the CPU and runs
// the dispatcher while the action asks to run again.
#include "game/match/control_loop.h"

#include <iterator>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/match/animation_play.h"
#include "game/match/cpu.h"
#include "game/match/cpu_records.h"
#include "game/match/dispatcher.h"
#include "game/match/moves/carried_objects.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "game/rom_data.h"
#include "participant_state.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

// Drives one frame of the match from func_800B4178, whose passes go through step. step leaves the
// participant's index in a global and func_800B47D4 picks it up there, so the two work as a pair.
// Commands also travel through globals shared by all participants: read_pad or read_cpu fills the
// held, pressed and stick fields before the dispatcher func_800A7C80 runs. The stepped_this_frame
// flag ties the passes together: it is cleared before them, set at the end of a step, and tested
// so that a later pass leaves out whoever already has it.
constexpr uint32_t kNone = 0xFF;
// Inclusive on both sides: 41 and -41 count as pushed, 40 and -40 don't.
constexpr int32_t kStickPushed = 41;
constexpr uint32_t kLargestTurn = 0x155;
// Bits 6 to 12 pass through func_800B4C38 as they are; other pad bits have an effect only through
// a slot's command.
constexpr uint16_t kPadBitsKept = 0x1FC0;
constexpr uint32_t kSlots = 7;
// The turning pass's heading and distance locals.
constexpr uint32_t kHeadingLocal = 0x18;
constexpr uint32_t kDistanceLocal = 0x1C;
constexpr uint32_t kLoopFrame = 0x20;

// Both globals must be written before the call, because func_800B47D4 takes no arguments and finds
// its participant through the index.
void step(uint8_t* rdram, xlate_context* ctx, uint32_t i) {
    xlate::write(rdram, kCurrentIndex.address, CurrentIndex::index, static_cast<int8_t>(i));
    const int8_t opponent = xlate::read(rdram, record_of(i), R::opponent);
    xlate::write(rdram, kMatchGlobals.address, MatchGlobals::opponent_index, opponent);
    func_800B47D4(rdram, ctx);
}

bool stepped(const uint8_t* rdram, uint32_t i) {
    // A participant whose slot code is -1 never gets this flag, so later passes call its step
    // again and it returns at once.
    return has_flag(rdram, record_of(i), FlagsB::stepped_this_frame);
}

void holder_pass(uint8_t* rdram, xlate_context* ctx, uint32_t s) {
    for (uint32_t k = 0; k < kParticipants; k++) {
        // The mask wraps the order: a start of 2 gives 2, 3, 0, 1.
        const uint32_t i = (s + k) & 3;
        const uint32_t r = record_of(i);
        if (!has_flag(rdram, r, FlagsB::drives_pair) || stepped(rdram, i)) {
            continue;
        }
        step(rdram, ctx, i);
        for (const auto held : {R::first_held.offset, R::second_held.offset}) {
            // Read after the holder's own step, so a hold that step began or ended is already
            // seen.
            const uint8_t t = xlate::rd_u8(rdram, r + held);
            // A held participant moves right after its holder, and the flag keeps two holders or
            // an earlier turn from stepping it twice.
            if (t != kNone && !stepped(rdram, t)) {
                step(rdram, ctx, t);
            }
        }
    }
}

void main_passes(uint8_t* rdram, xlate_context* ctx, uint32_t s) {
    for (uint32_t k = 0; k < kParticipants; k++) {
        const uint32_t i = (s + k) & 3;
        if (!stepped(rdram, i)) {
            step(rdram, ctx, i);
        }
    }
    // The stepped flag is deliberately not tested here, since these participants have already had
    // their turn. func_800B47D4 loops until run_again is clear, so finding it set means something
    // raised it afterwards. If a step in this loop raises it on a participant already passed, that
    // one waits for the next frame.
    for (uint32_t k = 0; k < kParticipants; k++) {
        const uint32_t i = (s + k) & 3;
        if (has_flag(rdram, record_of(i), FlagsB::run_again)) {
            step(rdram, ctx, i);
        }
    }
}

// Runs after all the steps, so the heading comes from the records as the whole frame left them and
// not from a half-updated pair. It goes from index 0 up and ignores the rotating start.
void turning_pass(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack) {
    for (uint32_t i = 0; i < kParticipants; i++) {
        const uint32_t r = record_of(i);
        if (!has_flag(rdram, r, FlagsB::turn_to_opponent)) {
            continue;
        }
        const auto opponent = static_cast<uint32_t>(static_cast<uint8_t>(xlate::read(rdram, r, R::opponent)));
        // The address of a stack local, handed to func_800A5658 and read back as a value for the
        // turn call below.
        const uint32_t heading = stack.at(kHeadingLocal);
        call(func_800A5658, rdram, ctx, r, record_of(opponent), heading, stack.at(kDistanceLocal));
        stack.set_argument(rdram, 0, 0); // no flags to set (a 64-bit argument)
        stack.set_argument(rdram, 1, 0);
        call(func_800A56E0, rdram, ctx, r, xlate::rd_u32(rdram, heading), kLargestTurn, 0);
    }
}

// port counts from 0. The raw words are copied into the globals first because func_800B4C38
// translates them in place; the pad record keeps its untranslated buttons.
void read_pad(uint8_t* rdram, xlate_context* ctx, uint32_t port) {
    const uint32_t pad = engine::kPadRecordBlock.at(port);
    const uint32_t g = kMatchGlobals.address;
    xlate::write(rdram, g, MatchGlobals::command_held, xlate::read(rdram, pad, engine::PadRecord::held));
    xlate::write(rdram, g, MatchGlobals::command_pressed, xlate::read(rdram, pad, engine::PadRecord::pressed));
    const int32_t x = xlate::read(rdram, pad, engine::PadRecord::stick_x);
    const int32_t y = xlate::read(rdram, pad, engine::PadRecord::stick_y);
    // Each axis is tested alone, so a diagonal of 40 and 40 isn't a push.
    const bool pushed = x >= kStickPushed || x <= -kStickPushed || y >= kStickPushed || y <= -kStickPushed;
    xlate::write(rdram, g, MatchGlobals::command_stick, uint8_t{pushed ? uint8_t{1} : uint8_t{0}});
    call(func_800B4C38, rdram, ctx, port, xlate::address_of(g, MatchGlobals::command_held));
    call(func_800B4C38, rdram, ctx, port, xlate::address_of(g, MatchGlobals::command_pressed));
}

void read_cpu(uint8_t* rdram, xlate_context* ctx, uint32_t i, uint32_t r) {
    // The CPU routine runs at least once and repeats until run_again is clear, so the flag is down
    // when the dispatcher loop starts. The commands are copied only then, from the final pass.
    do {
        func_800B5780(rdram, ctx);
    } while (has_flag(rdram, r, FlagsB::run_again));
    const uint32_t c = kCpuContexts.at(i);
    const uint32_t g = kMatchGlobals.address;
    // These words skip func_800B4C38: the CPU's commands aren't button codes that need a port's
    // assignment.
    xlate::write(rdram, g, MatchGlobals::command_held, xlate::read(rdram, c, CpuContext::held));
    xlate::write(rdram, g, MatchGlobals::command_pressed, xlate::read(rdram, c, CpuContext::pressed));
    xlate::write(rdram, g, MatchGlobals::command_stick, xlate::read(rdram, c, CpuContext::stick));
}

void mark_guard_window(uint8_t* rdram, uint32_t r) {
    int32_t h = xlate::read(rdram, r, R::frame);
    // Frame 0 counts as frame 1, so a window of 1 to 5 already covers an animation that has just
    // begun.
    if (h == 0) {
        h = 1;
    }
    const uint32_t play = R::play.at(r);
    const auto& window = engine::AnimPlayRecord::timing;
    const int32_t first = xlate::read(rdram, play, window, engine::AnimPlayRecord::guard_window_first);
    const int32_t last = xlate::read(rdram, play, window, engine::AnimPlayRecord::guard_window_first + 1);
    // Both ends are inclusive. The flag is only set here; a frame outside the window leaves it as
    // it was.
    if (first <= h && h <= last) {
        change_flags_a(rdram, r, 0, xlate::bits(FlagsA::guard));
    }
}

// The pad bit of a function slot's button code, 0 for a code without one.
uint16_t button_bit(uint8_t code) {
    using engine::PadButtons;
    // Indexed by code - 1: code 1 is A, code 5 is Z and code 10 is C-right. Code 6 has a place but
    // no bit.
    constexpr uint16_t kButtons[] = {xlate::bits(PadButtons::a),      xlate::bits(PadButtons::b),
                                     xlate::bits(PadButtons::l),      xlate::bits(PadButtons::r),
                                     xlate::bits(PadButtons::z),      0,
                                     xlate::bits(PadButtons::c_up),   xlate::bits(PadButtons::c_down),
                                     xlate::bits(PadButtons::c_left), xlate::bits(PadButtons::c_right)};
    // A result of 0 matches no pad bit, so the slot adds no command.
    return code >= 1 && code <= std::size(kButtons) ? kButtons[code - 1] : uint16_t{0};
}

} // namespace

extern "C" void func_800B4178(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kLoopFrame);
    func_800A1998(rdram, ctx);
    for (uint32_t i = 0; i < kParticipants; i++) {
        // Without this, the flags of the last frame would make the first two passes skip everyone.
        change_flags_b(rdram, record_of(i), xlate::bits(FlagsB::stepped_this_frame), 0);
    }
    // Read once, so all the passes share the same start even though it moves on below.
    const uint8_t s = xlate::read(rdram, kMatchGlobals.address, MatchGlobals::first_stepper);
    holder_pass(rdram, ctx, s);
    main_passes(rdram, ctx, s);
    turning_pass(rdram, ctx, stack);
    // Moves the first turn on by one participant per frame, from 3 back to 0.
    xlate::write(rdram, kMatchGlobals.address, MatchGlobals::first_stepper, static_cast<uint8_t>((s + 1) & 3));
    func_800D7EEC(rdram, ctx);
    func_800D8028(rdram, ctx);
    for (uint32_t i = 0; i < kParticipants; i++) {
        // Worked out after the passes, so a CPU flag changed during this frame's steps is
        // reflected at once.
        const bool player = !has_flag(rdram, record_of(i), FlagsB::cpu);
        xlate::write(rdram, kPlayerControlled.at(i), ByteEntry::value, uint8_t{player ? uint8_t{1} : uint8_t{0}});
    }
    func_800A1070(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B4178, 0x65C, func_800B4178);

extern "C" void func_800B47D4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const auto i = static_cast<uint32_t>(xlate::read(rdram, kCurrentIndex.address, CurrentIndex::index));
    const uint32_t r = record_of(i);
    // Leaves before any command is read and without marking the participant as stepped.
    if (xlate::read(rdram, r, R::slot_code) == -1) {
        return;
    }
    const int32_t pad = xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::pad_port[i]);
    const bool cpu = has_flag(rdram, r, FlagsB::cpu);
    // Ports are stored from 1, with 0 for no pad, so a stored 1 reads pad record 0. The CPU flag
    // wins over an assigned pad.
    if (pad != 0 && !cpu) {
        read_pad(rdram, ctx, static_cast<uint32_t>(pad - 1));
    }
    if (cpu) {
        read_cpu(rdram, ctx, i, r);
    }
    // At least one dispatch per step; an action that sets run_again is followed up in the same
    // frame with the same commands.
    do {
        func_800A7C80(rdram, ctx);
    } while (has_flag(rdram, r, FlagsB::run_again));
    // Must follow the dispatcher loop, so that the window is checked against the frame and
    // animation the action ended on.
    mark_guard_window(rdram, r);
    change_flags_b(rdram, r, 0, xlate::bits(FlagsB::stepped_this_frame));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B47D4, 0x464, func_800B47D4);

extern "C" void func_800B4C38(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t port = arg(ctx, 0);
    const uint32_t word = arg(ctx, 1);
    uint16_t pad = xlate::rd_u16(rdram, word);
    // Taken from the pad before the slots are applied, so these bits survive whatever the
    // assignment says.
    auto out = static_cast<uint16_t>(pad & kPadBitsKept);
    const uint32_t assignment = engine::kPortAssignments.at(port);
    for (uint32_t k = 0; k < kSlots; k++) {
        const uint16_t mask = button_bit(xlate::read(rdram, assignment, engine::PortAssignment::button, k));
        if ((pad & mask) != 0) {
            out = static_cast<uint16_t>(out | xlate::rd_u16(rdram, rom::kSlotCommandBits.address + 2 * k));
            // A button is used up by the first slot that claims it: if slots 0 and 3 both hold
            // code 1, pressing A gives only slot 0's command.
            pad = static_cast<uint16_t>(pad & ~mask);
        }
    }
    // The result replaces the input word, so a second call on the same word would treat command
    // bits as buttons.
    xlate::wr_u16(rdram, word, out);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B4C38, 0x190, func_800B4C38);
