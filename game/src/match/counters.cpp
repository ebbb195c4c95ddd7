// The press counters and countdowns of a struggle, and the direction codes
// of the pad's bits.
#include "game/match/counters.h"

#include <cstdio>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "participant_state.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;
using G = MatchGlobals;

namespace {

// Tested as a mask, so two of these buttons down in the same frame still count as one press.
constexpr uint16_t kFunctionButtons = 0xC030;
constexpr uint16_t kDirections = 0xF00;
constexpr uint16_t kUp = 0x800;
constexpr uint16_t kDown = 0x400;
constexpr uint16_t kLeft = 0x200;
constexpr uint16_t kRight = 0x100;
constexpr int16_t kPinAction = 0x32;
constexpr int16_t kPinActionB = 0x38;
constexpr int16_t kEightPressAction = 0x34;
constexpr int16_t kEightPresses = 8;
constexpr int16_t kUsualPresses = 4;
constexpr int16_t kLateTicks = 16;
constexpr int16_t kGiveBackChance = 750;

// The pin count's clock shortens the target second by second. From three
// seconds on the count has ended the match; the usual target stands in.
int16_t pin_target(const uint8_t* rdram, uint32_t index) {
    // The clock is picked by the participant's index, so two participants can have different
    // targets at the same moment.
    const uint32_t clock = G::pin_clocks.at(kMatchGlobals.address, index);
    const int16_t seconds = xlate::read(rdram, clock, ClockRecord::seconds);
    switch (seconds) {
        case 0:
            return 4;
        case 1:
            return 2;
        case 2:
            // Second 2 is split by ticks: at tick 15 one press is enough, from tick 16 on the
            // target is 0.
            return xlate::read(rdram, clock, ClockRecord::ticks) < kLateTicks ? 1 : 0;
        default: {
            // Static, so the message is printed once per run and not again for each later press.
            static bool reported = false;
            if (!reported) {
                reported = true;
                std::fprintf(stderr, "[brx] press target: pin clock at %d seconds; target %d\n", seconds,
                             kUsualPresses);
            }
            return kUsualPresses;
        }
    }
}

int16_t target_of(const uint8_t* rdram, uint32_t record) {
    const int16_t action = xlate::read(rdram, record, R::action);
    // These two actions take their target from the clock; with the others it is fixed, at 8 for
    // action 0x34 and 4 for the rest.
    if (action == kPinAction || action == kPinActionB) {
        return pin_target(rdram, index_of(rdram, record));
    }
    return action == kEightPressAction ? kEightPresses : kUsualPresses;
}

// The target is worked out anew at each press, so it can drop below what is already counted. With
// 2 presses stored in second 0 and the next press in second 1, 3 is compared with 2 and the target
// is reached.
PressResult count_toward_target(uint8_t* rdram, uint32_t record, uint16_t pressed) {
    // A frame without a counted button leaves the stored presses as they are; a pause does not
    // lose them.
    if ((pressed & kFunctionButtons) == 0) {
        return PressResult::none;
    }
    const uint32_t counter = kPressCounters.at(index_of(rdram, record));
    const auto presses = static_cast<int16_t>(xlate::read(rdram, counter, HalfEntry::value) + 1);
    const int16_t target = target_of(rdram, record);
    // With a target of 4 the counter stores 1, 2 and 3. The fourth press stores 0 instead, so the
    // next round starts from nothing.
    if (presses < target) {
        xlate::write(rdram, counter, HalfEntry::value, presses);
        return PressResult::counting;
    }
    xlate::write(rdram, counter, HalfEntry::value, int16_t{0});
    // A target of 0 is reported apart from a reached one, and countdown_step takes no extra frame
    // off for it.
    return target == 0 ? PressResult::target_zero : PressResult::target_reached;
}

// The meaning of the result depends on the mode: a PressResult when counting, the count itself for
// read_second, 0 for a reset or an unknown mode.
uint32_t press(uint8_t* rdram, uint32_t record, uint16_t pressed, int16_t mode) {
    const uint32_t index = index_of(rdram, record);
    switch (static_cast<PressMode>(mode)) {
        case PressMode::reset:
            xlate::write(rdram, kPressCounters.at(index), HalfEntry::value, int16_t{0});
            xlate::write(rdram, kSecondPressCounters.at(index), HalfEntry::value, int16_t{0});
            return 0;
        case PressMode::toward_target:
            return static_cast<uint32_t>(count_toward_target(rdram, record, pressed));
        case PressMode::second_count: {
            if ((pressed & kFunctionButtons) == 0) {
                return 0;
            }
            // This counter has no target and is not cleared by reaching one; it grows until a
            // reset and is fetched through read_second.
            const uint32_t counter = kSecondPressCounters.at(index);
            xlate::write(rdram, counter, HalfEntry::value,
                         static_cast<int16_t>(xlate::read(rdram, counter, HalfEntry::value) + 1));
            return static_cast<uint32_t>(PressResult::counting);
        }
        case PressMode::read_second:
            return widened(xlate::read(rdram, kSecondPressCounters.at(index), HalfEntry::value));
        default:
            return 0;
    }
}

// The sum is cut back to 16 bits and may go below zero, which countdown_step relies on to see that
// the time is up.
void add_to_countdown(uint8_t* rdram, uint32_t record, int16_t delta) {
    xlate::write(rdram, record, R::struggle_countdown,
                 static_cast<int16_t>(xlate::read(rdram, record, R::struggle_countdown) + delta));
}

// One frame off the countdown, one more for a target reached.
bool countdown_step(uint8_t* rdram, xlate_context* ctx, uint32_t record, uint16_t pressed) {
    add_to_countdown(rdram, record, -1);
    if (call(func_800A3B40, rdram, ctx, record, pressed, static_cast<uint32_t>(PressMode::toward_target)) ==
        static_cast<uint32_t>(PressResult::target_reached)) {
        add_to_countdown(rdram, record, -1);
    }
    // Zero still counts as running. From 1, a plain frame gives 0 and the struggle goes on; a
    // frame that also reaches the press target gives -1 and it is out.
    return xlate::read(rdram, record, R::struggle_countdown) < 0;
}

// A countdown that has run out ends the struggle unless the caller keeps it
// going, at 0.
uint32_t run_out_or_kept(uint8_t* rdram, uint32_t record, uint8_t keep) {
    // Writing 0 stops the countdown from sinking further while it is kept. The next plain frame
    // takes it to -1 again, so the caller's wish is asked anew each time.
    if (keep != 0) {
        xlate::write(rdram, record, R::struggle_countdown, int16_t{0});
        return 0;
    }
    return 1;
}

// Codes run clockwise from up: 0 up, 1 right, 2 down, 3 left. The first match in that order wins,
// so up with right (0x900) gives 0; no direction gives -1.
int32_t four_way(uint16_t bits) {
    constexpr uint16_t kOrder[] = {kUp, kRight, kDown, kLeft};
    for (int32_t code = 0; code < 4; code++) {
        if ((bits & kOrder[code]) != 0) {
            return code;
        }
    }
    return -1;
}

int32_t eight_way(uint16_t bits) {
    // Other buttons are masked off first, because the cases compare the whole value: 0x8900
    // becomes 0x900 and gives 2.
    switch (bits & kDirections) {
        case kUp:
            return 1;
        case kUp | kRight:
            return 2;
        case kRight:
            return 3;
        case kDown | kRight:
            return 4;
        case kDown:
            return 5;
        case kDown | kLeft:
            return 6;
        case kLeft:
            return 7;
        case kUp | kLeft:
            return 8;
        case 0:
            return 0;
        default: {
            // Opposite directions together, which the pad cannot report: no direction.
            static bool reported = false;
            if (!reported) {
                reported = true;
                std::fprintf(stderr, "[brx] eight-way code: directions 0x%X held together; code 0\n",
                             bits & kDirections);
            }
            return 0;
        }
    }
}

// Needs exactly two neighbouring directions. A single direction, none, or three together give -1,
// unlike eight_way, where 0 means no direction.
int32_t diagonal(uint16_t bits) {
    switch (bits & kDirections) {
        case kUp | kRight:
            return 0;
        case kDown | kRight:
            return 1;
        case kDown | kLeft:
            return 2;
        case kUp | kLeft:
            return 3;
        default:
            return -1;
    }
}

} // namespace

extern "C" void func_800A3B40(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(
        press(rdram, arg(ctx, 0), static_cast<uint16_t>(arg(ctx, 1)), static_cast<int16_t>(arg(ctx, 2))));
}
// The address plus the last number gives the start of the next function: 0x800A3B40 + 0x2A8 =
// 0x800A3DE8. The entries below follow on in the same way.
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A3B40, 0x2A8, func_800A3B40);

extern "C" void func_800A3DE8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    ctx->r2 = countdown_step(rdram, ctx, arg(ctx, 0), static_cast<uint16_t>(arg(ctx, 1))) ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A3DE8, 0xA4, func_800A3DE8);

extern "C" void func_800A3E8C_s3(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    // Read before the call, because the callee takes its own arguments from the same context.
    const auto keep = static_cast<uint8_t>(arg(ctx, 2));
    const bool out = call(func_800A3DE8, rdram, ctx, record, static_cast<uint16_t>(arg(ctx, 1))) == 1;
    ctx->r2 = out ? run_out_or_kept(rdram, record, keep) : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A3E8C, 0x70, func_800A3E8C_s3);

// Differs from func_800A3E8C_s3 in two ways: a roll may give the frame back, and the countdown is
// already out at 0. From 1, a plain frame without the give-back ends here, while the other
// function would let it run one frame more.
extern "C" void func_800A3EFC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    const auto keep = static_cast<uint8_t>(arg(ctx, 2));
    // The step's own verdict is dropped, since the give-back below can still change the countdown;
    // it is read again afterwards.
    call(func_800A3DE8, rdram, ctx, record, static_cast<uint16_t>(arg(ctx, 1)));
    if (call(func_800A0410, rdram, ctx, kGiveBackChance) != 0) {
        add_to_countdown(rdram, record, 1);
    }
    const bool out = xlate::read(rdram, record, R::struggle_countdown) <= 0;
    ctx->r2 = out ? run_out_or_kept(rdram, record, keep) : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A3EFC, 0xA8, func_800A3EFC);

extern "C" void func_800A3FA4(uint8_t*, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(four_way(static_cast<uint16_t>(arg(ctx, 0))));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A3FA4, 0x5C, func_800A3FA4);

// Does nothing and leaves the result register as it was, so callers must not expect a value from
// it.
extern "C" void func_800A4000(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A4000, 0x10, func_800A4000);

extern "C" void func_800A4010(uint8_t*, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(eight_way(static_cast<uint16_t>(arg(ctx, 0))));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A4010, 0xDC, func_800A4010);

extern "C" void func_800A40EC(uint8_t*, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(diagonal(static_cast<uint16_t>(arg(ctx, 0))));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A40EC, 0x6C, func_800A40EC);

extern "C" void func_800A4158(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A4158, 0x18, func_800A4158);
