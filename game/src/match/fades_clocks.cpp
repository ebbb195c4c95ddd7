// The fades step the fade rectangle's alpha by 8 a frame: the opening one
// down until it hides the rectangle, the closing one up to solid. The clocks
// count {minutes, seconds, ticks} with no bound on the minutes.
#include "game/match/fades_clocks.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/scene_records.h"
#include "game/engine/sprites.h"
#include "game/match/participant_records.h"
#include "game/match/scene_records.h"
#include "node_drawing.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;

namespace {

constexpr int16_t kFadeStep = 8;
// Opening from 255 passes 247, 239 and so on to 15 after thirty steps; the next call finds 15 and
// hides the rectangle.
constexpr int16_t kHiddenAtOrBelow = 16;
constexpr int16_t kSolid = 255;
constexpr int16_t kSecondsPerMinute = 60;
// Room for the fill's alpha, its fifth argument.
constexpr uint32_t kFadeFrame = 0x20;

constexpr uint32_t kFadeNode = MatchScene::fade_node.at(kMatchScene.address);

int16_t fade_alpha(const uint8_t* rdram) {
    return xlate::read(rdram, kMatchScene.address, MatchScene::fade_alpha);
}

// The rectangle rebuilt in the colour of a0..a2 at the new alpha.
void fill(uint8_t* rdram, xlate_context* ctx, int16_t alpha) {
    // Reads the colour arguments before the rebuild call replaces them and keeps their low bytes.
    // The new alpha is stored as well as passed, because the next frame steps from the stored
    // value.
    const uint32_t r = arg(ctx, 0) & 0xFF;
    const uint32_t g = arg(ctx, 1) & 0xFF;
    const uint32_t b = arg(ctx, 2) & 0xFF;
    xlate::write(rdram, kMatchScene.address, MatchScene::fade_alpha, alpha);
    const StackFrame stack(ctx, kFadeFrame);
    stack.set_argument(rdram, 0, widened(alpha));
    call(func_800080EC, rdram, ctx, kFadeNode, r, g, b);
}

} // namespace

// Returns 1 while it still draws and 0 once alpha was already solid on entry. From 0 it reaches
// 248 in 31 calls, the 32nd is clamped from 256 to 255 and still returns 1, and the 33rd returns
// 0.
extern "C" void func_8009DD58(uint8_t* rdram, xlate_context* ctx) {
    int16_t alpha = fade_alpha(rdram);
    if (alpha >= kSolid) {
        ctx->r2 = 0;
        return;
    }
    alpha = static_cast<int16_t>(alpha + kFadeStep);
    fill(rdram, ctx, alpha > kSolid ? kSolid : alpha);
    // The opening fade may have left the rectangle hidden, so each step makes it drawn again.
    set_not_drawn(rdram, kFadeNode, false);
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009DD58, 0x98, func_8009DD58);

extern "C" void func_8009DDF0(uint8_t* rdram, xlate_context* ctx) {
    const int16_t alpha = fade_alpha(rdram);
    // Alpha keeps its last value here, so further calls take this branch again and return 0.
    if (alpha <= kHiddenAtOrBelow) {
        set_not_drawn(rdram, kFadeNode, true);
        ctx->r2 = 0;
        return;
    }
    fill(rdram, ctx, static_cast<int16_t>(alpha - kFadeStep));
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009DDF0, 0x80, func_8009DDF0);

// Call once a tick with the number of ticks in a second. With 30, a clock at 0:59 and 29 ticks
// goes to 30, clears the ticks, reaches 60 seconds, clears those and ends at 1:00. A rate of zero
// or less adds a second on every call.
extern "C" void func_8009DE70(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t clock = arg(ctx, 0);
    const auto per_second = static_cast<int16_t>(arg(ctx, 1));
    const auto ticks = static_cast<int16_t>(xlate::read(rdram, clock, ClockRecord::ticks) + 1);
    xlate::write(rdram, clock, ClockRecord::ticks, ticks);
    if (ticks < per_second) {
        return;
    }
    xlate::write(rdram, clock, ClockRecord::ticks, int16_t{0});
    const auto seconds = static_cast<int16_t>(xlate::read(rdram, clock, ClockRecord::seconds) + 1);
    xlate::write(rdram, clock, ClockRecord::seconds, seconds);
    if (seconds < kSecondsPerMinute) {
        return;
    }
    xlate::write(rdram, clock, ClockRecord::seconds, int16_t{0});
    const auto minutes = static_cast<int16_t>(xlate::read(rdram, clock, ClockRecord::minutes) + 1);
    xlate::write(rdram, clock, ClockRecord::minutes, minutes);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009DE70, 0x78, func_8009DE70);

// Seconds are stored without a range check: 75 is kept, and the next full second makes it 76,
// which clears it to 0 and adds one minute.
extern "C" void func_8009DEE8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t clock = arg(ctx, 0);
    xlate::write(rdram, clock, ClockRecord::minutes, static_cast<int16_t>(arg(ctx, 1)));
    xlate::write(rdram, clock, ClockRecord::seconds, static_cast<int16_t>(arg(ctx, 2)));
    xlate::write(rdram, clock, ClockRecord::ticks, int16_t{0});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009DEE8, 0x10, func_8009DEE8);
