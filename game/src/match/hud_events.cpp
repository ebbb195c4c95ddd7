// The hooks through which the match rules and move routines drive the HUD:
// the match clock and the timed-banner script, the count notice, the
// countdown digits, the end banner and the HUD's closing, the
// two-participant notice; and the stepper that plays them frame by frame.
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/sound_effects.h"
#include "game/engine/sprites.h"
#include "game/match/hud.h"
#include "game/match/hud_records.h"
#include "game/rom_data.h"
#include "hud_objects.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;

namespace {

// Horizontal centre of the notices: place_pair passes it with ax = 0.5, so 240 is the middle of
// the picture and not its left edge.
constexpr int32_t kCentreX = 240;
constexpr int32_t kNoticeY = 10;
constexpr int32_t kCountdownY = 12;
constexpr float kClockY = 208.0f;
// A time of 61 minutes or more is shown as 60:00; 60:30 still shows as it is, since only minutes
// above 60 are clamped.
constexpr int32_t kMostMinutes = 60;
// Index into kCountdownX, not a coordinate. Entries 0 and 1 are the tens and units places of a
// two-digit number, entry 2 the place of a lone units digit.
constexpr uint32_t kUnitsAlone = 2;
// Frame size of the hooks that hand their StackFrame on to place_pair or run_drawer; the others
// open theirs with kCallFrame.
constexpr uint32_t kHookFrame = 0x30;

// Once func_80098194 has set this flag, the clock, count notice and countdown hooks return before
// doing anything, their events included. The pair notice and the stepper do not ask, so banners
// already started can still play out.
bool closing(const uint8_t* rdram) {
    return xlate::read(rdram, kHudFlags.address, HudFlags::closing) != 0;
}

void event(uint8_t* rdram, xlate_context* ctx, uint32_t e) {
    call(func_80098ACC, rdram, ctx, e);
}

// The id is signed so that a halfword taken from a sound table is sign-extended into the argument
// word.
void sound(uint8_t* rdram, xlate_context* ctx, int32_t id) {
    call(func_8000D978, rdram, ctx, static_cast<uint32_t>(id));
}

// An index at or past the end reads the last entry instead of running off the table. A negative
// index cast to unsigned becomes huge and lands there too. The table must have at least one entry,
// as count - 1 would wrap otherwise.
int16_t table_halfword(const uint8_t* rdram, const rom::RomData& table, uint32_t k) {
    return xlate::rd_s16(rdram, table.address + 2 * (k < table.count ? k : table.count - 1));
}

// Each table holds one address per option, and the result is the start of that option's byte list.
// An option beyond the table takes the last list.
uint32_t script_list(const uint8_t* rdram, const rom::RomData& table, uint32_t option) {
    return xlate::rd_u32(rdram, table.address + 4 * (option < table.count ? option : table.count - 1));
}

// Picture and overlay are switched together throughout, which is why the hooks test only the
// picture's layer to learn whether a pair is showing.
void show_pair(uint8_t* rdram, uint32_t a, uint32_t b, bool shown) {
    set_not_drawn(rdram, a, !shown);
    set_not_drawn(rdram, b, !shown);
}

// A picture and its overlay placed centred on x at y, scale 1.
void place_pair(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t layers[2], uint32_t quads[2],
                int32_t x, int32_t y, Colour picture, Colour overlay) {
    place(rdram, ctx, stack, layers[0], quads[0], {.x = x, .y = y, .ax = 0.5f, .colour = picture});
    place(rdram, ctx, stack, layers[1], quads[1], {.x = x, .y = y, .ax = 0.5f, .colour = overlay});
}

// The script's step at i starts its banner when the clock reaches the
// step's minute and second; a banner without a sound is cancelled again.
void step_script(uint8_t* rdram, int32_t seconds, int32_t minutes) {
    const uint32_t option = xlate::read(rdram, engine::kOptions.address, engine::OptionBytes::match[0]);
    const int16_t i = xlate::read(rdram, kTimedScriptStep);
    const auto at = static_cast<uint32_t>(i);
    // Read as a signed byte so that 0xFF becomes -1. A negative entry stops the script: the step
    // number is not advanced past it, so later calls stop here as well.
    const auto e = static_cast<int8_t>(xlate::rd_u8(rdram, script_list(rdram, rom::kScriptEntries, option) + at));
    if (e < 0) {
        return;
    }
    // Minutes, seconds and entries are parallel lists, all indexed by the same step number.
    const int32_t minute = xlate::rd_u8(rdram, script_list(rdram, rom::kScriptMinutes, option) + at);
    const int32_t second = xlate::rd_u8(rdram, script_list(rdram, rom::kScriptSeconds, option) + at);
    // The comparison is exact and looks only at the current step, so a step whose second is never
    // passed in holds back all the steps after it.
    if (minute != minutes || second != seconds) {
        return;
    }
    // Overwrites whatever timed banner is still running and starts the new one at frame 0. Moving
    // the step on in the same call keeps a second call within the same clock second from starting
    // this banner over.
    xlate::write(rdram, kTimedBanner.address, TimedBannerState::entry, static_cast<int16_t>(e));
    xlate::write(rdram, kTimedBanner.address, TimedBannerState::counter, int16_t{0});
    xlate::write(rdram, kTimedScriptStep, static_cast<int16_t>(i + 1));
    // A negative halfword in the sound table marks an entry with no banner of its own. The step is
    // still used up, and since entry was already overwritten, this also ends a banner that was
    // running.
    if (table_halfword(rdram, rom::kTimedBannerSounds, static_cast<uint32_t>(e)) < 0) {
        xlate::write(rdram, kTimedBanner.address, TimedBannerState::entry, int16_t{-1});
    }
}

// Puts image number `image` at character place k, but only if it differs from the one recorded in
// kClockShown. With the time going from 7:42 to 7:43 just the last of the five characters is sent
// on.
void show_clock_character(uint8_t* rdram, xlate_context* ctx, uint32_t k, uint32_t image) {
    if (xlate::read(rdram, kClockShown.address, ClockShown::image[k]) == image) {
        return;
    }
    xlate::write(rdram, kClockShown.address, ClockShown::image[k], static_cast<uint8_t>(image));
    const auto x = static_cast<float>(xlate::rd_u16(rdram, rom::kClockX.address + 2 * k));
    call(func_80007B58, rdram, ctx, kClockNodes.at(k), kClockPairs.at(image), float_word(x), float_word(kClockY));
}

} // namespace

// Takes seconds first, then minutes. Each call first gives the banner script a chance to start an
// entry, which step_timed_banner then plays, and afterwards brings the clock characters up to
// date.
extern "C" void func_800970FC(uint8_t* rdram, xlate_context* ctx) {
    const auto seconds = static_cast<int32_t>(arg(ctx, 0));
    const auto minutes = static_cast<int32_t>(arg(ctx, 1));
    if (closing(rdram)) {
        return;
    }
    const StackFrame stack(ctx, kCallFrame);
    // Runs on the time as passed in, before the clamp below, so script steps later than 60 minutes
    // can still match.
    step_script(rdram, seconds, minutes);
    const bool over = minutes > kMostMinutes;
    const int32_t m = over ? kMostMinutes : minutes;
    const int32_t s = over ? 0 : seconds;
    // Character 0 stands for the whole clock. When it is hidden, every recorded image is set to
    // 0xFF, which equals none of the digits 0 to 9, so the loop below sends the digits again even
    // if the time is the same as when last shown.
    if (not_drawn(rdram, kClockNodes.at(0))) {
        for (uint32_t k = 0; k < kClockCharacters; k++) {
            xlate::write(rdram, kClockShown.address, ClockShown::image[k], uint8_t{0xFF});
            set_not_drawn(rdram, kClockNodes.at(k), false);
        }
        func_80094B78(rdram, ctx);
    }
    // For 7:42 this gives 0, 7, separator, 4, 2. The % 100 keeps the tens figure a single digit.
    const int32_t images[kClockCharacters] = {m % 100 / 10, m % 10, kClockSeparator, s % 100 / 10, s % 10};
    for (uint32_t k = 0; k < kClockCharacters; k++) {
        show_clock_character(rdram, ctx, k, static_cast<uint32_t>(images[k]));
    }
}
// The numbers are the function's start address and its length in bytes: 0x800970FC + 0x3CC =
// 0x800974C8, where the next hook begins.
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800970FC, 0x3CC, func_800970FC);

extern "C" void func_800974C8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    // Notices 1 and 2 are taken down here; from 3 on they stay. The state is left as it was, and
    // func_80097530 clears it when it finds the layer hidden.
    if (!not_drawn(rdram, kCountNoticeLayer.address) &&
        xlate::read(rdram, kCountNotice.address, CountNoticeState::state) < 3) {
        show_pair(rdram, kCountNoticeLayer.address, kCountNoticeOverlayLayer.address, false);
        func_80098B74(rdram, ctx);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800974C8, 0x68, func_800974C8);

// Shows count notice n, numbered from 1. Repeating the n already on display leaves the picture,
// sound and counter alone, but event 1 is still sent, as it is for an n out of range.
extern "C" void func_80097530(uint8_t* rdram, xlate_context* ctx) {
    const auto n = static_cast<int16_t>(arg(ctx, 0));
    if (closing(rdram)) {
        return;
    }
    const StackFrame stack(ctx, kHookFrame);
    if (n >= 1 && n <= static_cast<int16_t>(kCountNotices)) {
        const uint32_t notice = kCountNotice.address;
        // Without this reset, a notice that was hidden and then asked for again with the same n
        // would compare equal below and stay hidden.
        if (not_drawn(rdram, kCountNoticeLayer.address)) {
            xlate::write(rdram, notice, CountNoticeState::state, int16_t{0});
        }
        if (n != xlate::read(rdram, notice, CountNoticeState::state)) {
            // Notice 1 plays sound 73, notice 2 sound 74, and so on.
            sound(rdram, ctx, n + 72);
            xlate::write(rdram, notice, CountNoticeState::state, n);
            // Starts the animation from its first frame; step_count_notice advances this counter.
            xlate::write(rdram, notice, CountNoticeState::counter, int16_t{0});
            const auto k = static_cast<uint32_t>(n - 1);
            uint32_t layers[2] = {kCountNoticeLayer.address, kCountNoticeOverlayLayer.address};
            uint32_t quads[2] = {kCountNoticeQuads.at(k), kCountNoticeOverlays.at(k)};
            place_pair(rdram, ctx, stack, layers, quads, kCentreX, kNoticeY, {255, 255, 255, 15}, {255, 0, 0, 0});
            show_pair(rdram, layers[0], layers[1], true);
        }
    }
    event(rdram, ctx, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80097530, 0x1B8, func_80097530);

namespace {

// Records digit d and its position for group g (0 tens, 1 units), then places the pair.
// step_countdown reads both values back to choose the quads and x, so they must be written
// whenever a digit is placed.
void place_digit(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t g, uint32_t d,
                 uint32_t position) {
    const uint32_t countdown = kCountdown.address;
    xlate::write(rdram, countdown, CountdownState::digit[g], static_cast<int16_t>(d));
    xlate::write(rdram, countdown, CountdownState::position[g], static_cast<int16_t>(position));
    uint32_t layers[2] = {kCountdownLayers.at(g), kCountdownOverlayLayers.at(g)};
    // The quads lie in one flat list, kDigits per group: digit 7 of the units group is at kDigits
    // + 7.
    uint32_t quads[2] = {kCountdownQuads.at(kDigits * g + d), kCountdownOverlays.at(kDigits * g + d)};
    const int32_t x = table_halfword(rdram, rom::kCountdownX, position);
    place_pair(rdram, ctx, stack, layers, quads, x, kCountdownY, {255, 255, 255, 0}, {255, 255, 255, 0});
}

// func_80097BF4 stores -1 on hiding, which differs from every digit, so the first digit after that
// counts as changed.
bool digit_changed(const uint8_t* rdram, uint32_t g, uint32_t d) {
    return xlate::read(rdram, kCountdown.address, CountdownState::digit[g]) != static_cast<int16_t>(d);
}

} // namespace

// Below 10 the units digit stands alone in the middle; from 10 on both
// groups show, each re-placed only when its digit changes.
extern "C" void func_80097CB0(uint8_t* rdram, xlate_context* ctx) {
    const auto n = static_cast<int16_t>(arg(ctx, 0));
    if (closing(rdram)) {
        return;
    }
    const StackFrame stack(ctx, kHookFrame);
    const uint32_t countdown = kCountdown.address;
    if (n >= 1 && n <= 20) {
        // The sound plays once per new number, so repeated calls with the same n are silent. The
        // number 10 plays sound 58.
        if (n != xlate::read(rdram, countdown, CountdownState::count)) {
            sound(rdram, ctx, n + 48);
        }
        xlate::write(rdram, countdown, CountdownState::count, n);
        const auto count = static_cast<uint32_t>(n);
        if (n < 10) {
            show_pair(rdram, kCountdownLayers.at(0), kCountdownOverlayLayers.at(0), false);
            // Reset on every call in range, changed digit or not, so each call starts the
            // countdown's animation again.
            xlate::write(rdram, countdown, CountdownState::counter, int16_t{0});
            // Showing the pair only on a change is enough, because whatever hides the units group
            // here also sets its digit to -1.
            if (digit_changed(rdram, 1, count)) {
                place_digit(rdram, ctx, stack, 1, count, kUnitsAlone);
                show_pair(rdram, kCountdownLayers.at(1), kCountdownOverlayLayers.at(1), true);
            }
        } else {
            // 17 gives digits 1 and 7. The group number doubles as the position, so the tens go to
            // entry 0 of kCountdownX and the units to entry 1.
            const uint32_t digits[kCountdownGroups] = {count / 10, count % 10};
            for (uint32_t g = 0; g < kCountdownGroups; g++) {
                xlate::write(rdram, countdown, CountdownState::counter, int16_t{0});
                if (digit_changed(rdram, g, digits[g])) {
                    place_digit(rdram, ctx, stack, g, digits[g], g);
                }
                show_pair(rdram, kCountdownLayers.at(g), kCountdownOverlayLayers.at(g), true);
            }
        }
    }
    // Sent for numbers outside 1 to 20 as well; only closing holds it back.
    event(rdram, ctx, 6);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80097CB0, 0x4E4, func_80097CB0);

// Takes the countdown down if its last number is below the limit, 20 or 10 depending on the
// option. With the limit at 10, a countdown at 9 is hidden and one at 10 stays.
extern "C" void func_80097BF4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const bool twenty = xlate::read(rdram, engine::kOptions.address, engine::OptionBytes::match[6]) == 1;
    const int16_t limit = twenty ? 20 : 10;
    // The units layer is tested because it is in use for one-digit and two-digit numbers alike,
    // while the tens are hidden below 10.
    if (!not_drawn(rdram, kCountdownLayers.at(1)) &&
        xlate::read(rdram, kCountdown.address, CountdownState::count) < limit) {
        for (uint32_t g = 0; g < kCountdownGroups; g++) {
            // -1 makes digit_changed report a change, so the next func_80097CB0 call places and
            // shows the units again even for the same digit.
            xlate::write(rdram, kCountdown.address, CountdownState::digit[g], int16_t{-1});
            show_pair(rdram, kCountdownLayers.at(g), kCountdownOverlayLayers.at(g), false);
        }
        func_80098B74(rdram, ctx);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80097BF4, 0xBC, func_80097BF4);

namespace {

// Ties command bits to the event to send; any one of the bits is enough. The row number becomes
// the banner kind, which also indexes the end-banner quads, overlays and sounds and selects the
// drawer, so rows cannot be reordered on their own.
struct EndKind {
    uint32_t bits;
    uint32_t event;
};

// First match wins; kind 6 (a draw) shows at once.
constexpr EndKind kEndKinds[kEndBanners] = {{0x2000, 3},  {0x1000, 5},  {0x10000, 7}, {0x8000, 11},
                                            {0x4000, 11}, {0xE0000, 7}, {0x800, 11}};
// Counted in calls of step_end_banner: the first 30 only count down, and the 31st draws frame 0.
constexpr int16_t kEndDelay = 30;
constexpr uint32_t kAtOnce = 6;

} // namespace

// Turns the command's bits into an end banner and, if the match rules say so, closes the HUD. The
// second part runs whether or not a banner was chosen.
extern "C" void func_80098194(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t command = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t banner = kEndBanner.address;
    // The first end banner is kept: while its kind is 0 or more, further commands neither replace
    // it nor send another event. step_end_banner sets the kind back to -1 when the banner
    // finishes.
    if (xlate::read(rdram, banner, EndBannerState::kind) < 0) {
        xlate::write(rdram, banner, EndBannerState::delay, kEndDelay);
        xlate::write(rdram, banner, EndBannerState::counter, int16_t{0});
        for (uint32_t k = 0; k < kEndBanners; k++) {
            // A command with both 0x2000 and 0x1000 set gives kind 0 and event 3, since the search
            // stops at the first row that fits.
            if ((command & kEndKinds[k].bits) != 0) {
                xlate::write(rdram, banner, EndBannerState::kind, static_cast<int16_t>(k));
                if (k == kAtOnce) {
                    xlate::write(rdram, banner, EndBannerState::delay, int16_t{0});
                }
                event(rdram, ctx, kEndKinds[k].event);
                break;
            }
        }
    }
    const uint32_t rules = xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::rule_flags);
    if ((rules & xlate::bits(engine::RuleFlags::ended_by_command)) != 0) {
        // Setting the flag stops later clock calls, which would otherwise show the characters
        // hidden below again.
        xlate::write(rdram, kHudFlags.address, HudFlags::closing, int16_t{1});
        xlate::write(rdram, kHudFlags.address, HudFlags::opening, int16_t{1});
        if (!not_drawn(rdram, kClockNodes.at(0))) {
            for (uint32_t k = 0; k < kClockCharacters; k++) {
                set_not_drawn(rdram, kClockNodes.at(k), true);
            }
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80098194, 0x1C0, func_80098194);

// A notice already showing keeps its counter and only changes kind.
extern "C" void func_80098360(uint8_t* rdram, xlate_context* ctx) {
    // Kinds outside the table are dropped before anything is written, so the stored kind is a
    // valid index for the quads.
    const auto kind = static_cast<int16_t>(arg(ctx, 0));
    if (kind < 0 || kind >= static_cast<int16_t>(kPairNotices)) {
        return;
    }
    const StackFrame stack(ctx, kHookFrame);
    xlate::write(rdram, kPairNotice.address, PairNoticeState::kind, kind);
    if (!not_drawn(rdram, kPairNoticeLayer.address)) {
        return;
    }
    xlate::write(rdram, kPairNotice.address, PairNoticeState::counter, int16_t{0});
    const auto k = static_cast<uint32_t>(kind);
    uint32_t layers[2] = {kPairNoticeLayer.address, kPairNoticeOverlayLayer.address};
    uint32_t quads[2] = {kPairNoticeQuads.at(k), kPairNoticeOverlays.at(k)};
    place_pair(rdram, ctx, stack, layers, quads, kCentreX, kNoticeY, {255, 255, 255, 15}, {0, 87, 255, 0});
    show_pair(rdram, layers[0], layers[1], true);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80098360, 0x164, func_80098360);

namespace {

// The event and the sound go out on every call, even when the notice is already showing and
// func_80098360 merely changes its kind.
void signal_pair_notice(uint8_t* rdram, xlate_context* ctx, uint32_t e, uint32_t kind, int32_t id) {
    const StackFrame stack(ctx, kCallFrame);
    event(rdram, ctx, e);
    call(func_80098360, rdram, ctx, kind);
    sound(rdram, ctx, id);
}

} // namespace

extern "C" void func_80098AD4(uint8_t* rdram, xlate_context* ctx) {
    signal_pair_notice(rdram, ctx, 8, 0, 0x46);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80098AD4, 0x30, func_80098AD4);

extern "C" void func_80098B04(uint8_t* rdram, xlate_context* ctx) {
    signal_pair_notice(rdram, ctx, 2, 1, 0x4C);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80098B04, 0x30, func_80098B04);

namespace {

// Same height as kNoticeY, kept as a float because the drawer receives it as a float word.
constexpr float kCountNoticeY = 10.0f;
constexpr float kEndBannerY = 42.0f;
// Counter values at which step_end_banner plays the banner's sound: 6 for the zooming kinds, 13
// for the sliding ones.
constexpr int16_t kZoomSoundAt = 6;
constexpr int16_t kSlideSoundAt = 13;
// Kinds 0 to 3 are drawn by func_80092D4C, the rest by func_80093D18.
constexpr uint32_t kFirstSlidingKind = 4;

// A drawer called with its four quads and stack words; v0 = finished.
bool run_drawer(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, xlate_func_t* drawer,
                const uint32_t (&quads)[4], std::initializer_list<uint32_t> words) {
    uint32_t i = 0;
    for (const uint32_t w : words) {
        stack.set_argument(rdram, i++, w);
    }
    return call(drawer, rdram, ctx, quads[0], quads[1], quads[2], quads[3]) != 0;
}

// Widens with the sign kept, so -1 is passed as 0xFFFFFFFF and not as 0xFFFF.
uint32_t halfword_word(int16_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(v));
}

// Draws the current notice at its counter's frame. The counter stops once the drawer reports it
// has finished, so the notice rests on its last frame until it is hidden or a new number sets the
// counter to 0.
void step_count_notice(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack) {
    const uint32_t notice = kCountNotice.address;
    const int16_t s = xlate::read(rdram, notice, CountNoticeState::state);
    if (s <= 0) {
        return;
    }
    const auto k = static_cast<uint32_t>(s - 1);
    const int16_t t = xlate::read(rdram, notice, CountNoticeState::counter);
    const uint32_t quads[4] = {kCountNoticeLayer.address, kCountNoticeQuads.at(k), kCountNoticeOverlayLayer.address,
                               kCountNoticeOverlays.at(k)};
    if (!run_drawer(rdram, ctx, stack, func_80092D4C, quads, {float_word(kCountNoticeY), halfword_word(t), 0})) {
        xlate::write(rdram, notice, CountNoticeState::counter, static_cast<int16_t>(t + 1));
    }
}

// Both digit groups share one counter, which the units group advances.
void step_countdown(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack) {
    const uint32_t countdown = kCountdown.address;
    const int16_t n = xlate::read(rdram, countdown, CountdownState::count);
    for (uint32_t g = 0; g < kCountdownGroups; g++) {
        const int16_t d = xlate::read(rdram, countdown, CountdownState::digit[g]);
        // Below 10 the tens group is hidden, so only the units are drawn.
        if (g == 0 ? n < 10 : d < 0) {
            continue;
        }
        const auto digit = static_cast<uint32_t>(d);
        const int16_t t = xlate::read(rdram, countdown, CountdownState::counter);
        const auto position = static_cast<uint32_t>(xlate::read(rdram, countdown, CountdownState::position[g]));
        const auto x = static_cast<float>(table_halfword(rdram, rom::kCountdownX, position));
        const uint32_t quads[4] = {kCountdownLayers.at(g), kCountdownQuads.at(kDigits * g + digit),
                                   kCountdownOverlayLayers.at(g), kCountdownOverlays.at(kDigits * g + digit)};
        const bool finished =
            run_drawer(rdram, ctx, stack, func_800935E8, quads, {float_word(x), halfword_word(t), halfword_word(n)});
        // The units come last in the loop, so the tens have already been drawn with the same t.
        // Once finished, the counter holds until func_80097CB0 resets it.
        if (g == 1 && !finished) {
            xlate::write(rdram, countdown, CountdownState::counter, static_cast<int16_t>(t + 1));
        }
    }
}

// Waits out the delay, then plays the banner one frame per call until its drawer finishes, and
// frees the slot for the next one.
void step_end_banner(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack) {
    const uint32_t banner = kEndBanner.address;
    const int16_t delay = xlate::read(rdram, banner, EndBannerState::delay);
    if (delay > 0) {
        xlate::write(rdram, banner, EndBannerState::delay, static_cast<int16_t>(delay - 1));
        return;
    }
    const int16_t kind = xlate::read(rdram, banner, EndBannerState::kind);
    const int16_t t = xlate::read(rdram, banner, EndBannerState::counter);
    // Advanced even when no banner is set; func_80098194 puts it back to 0 when it accepts a
    // command. This call goes on using the old value in t.
    xlate::write(rdram, banner, EndBannerState::counter, static_cast<int16_t>(t + 1));
    if (kind < 0 || kind >= static_cast<int16_t>(kEndBanners)) {
        return;
    }
    const auto k = static_cast<uint32_t>(kind);
    // The hook only records the kind, so the layers first become visible here, after the delay has
    // run out.
    show_pair(rdram, kEndBannerLayer.address, kEndBannerOverlayLayer.address, true);
    const uint32_t quads[4] = {kEndBannerLayer.address, kEndBannerQuads.at(k), kEndBannerOverlayLayer.address,
                               kEndBannerOverlays.at(k)};
    bool finished = false;
    if (k < kFirstSlidingKind) {
        finished = run_drawer(rdram, ctx, stack, func_80092D4C, quads, {float_word(kEndBannerY), halfword_word(t), 1});
    } else {
        finished = run_drawer(rdram, ctx, stack, func_80093D18, quads, {halfword_word(t)});
    }
    // t grows by one per call, so the equality holds once per banner. It is tested before the
    // finish below, so a banner ending on that very frame still gets its sound.
    if (t == (k < kFirstSlidingKind ? kZoomSoundAt : kSlideSoundAt)) {
        sound(rdram, ctx, table_halfword(rdram, rom::kEndBannerSounds, k));
    }
    if (finished) {
        show_pair(rdram, kEndBannerLayer.address, kEndBannerOverlayLayer.address, false);
        xlate::write(rdram, banner, EndBannerState::kind, int16_t{-1});
    }
}

// Plays the entry chosen by step_script, one frame per call. An entry of -1 means nothing is
// playing.
void step_timed_banner(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack) {
    const uint32_t banner = kTimedBanner.address;
    const int16_t entry = xlate::read(rdram, banner, TimedBannerState::entry);
    if (entry < 0) {
        return;
    }
    const auto k = static_cast<uint32_t>(entry);
    const int16_t t = xlate::read(rdram, banner, TimedBannerState::counter);
    show_pair(rdram, kTimedBannerLayer.address, kTimedBannerOverlayLayer.address, true);
    const uint32_t quads[4] = {kTimedBannerLayer.address, kTimedBannerQuads.at(k), kTimedBannerOverlayLayer.address,
                               kTimedBannerOverlays.at(k)};
    // On finishing it returns before the sound test and the counter, and the -1 keeps later calls
    // out until the script starts another entry.
    if (run_drawer(rdram, ctx, stack, func_800944F8, quads, {halfword_word(t)})) {
        show_pair(rdram, kTimedBannerLayer.address, kTimedBannerOverlayLayer.address, false);
        xlate::write(rdram, banner, TimedBannerState::entry, int16_t{-1});
        return;
    }
    // The same sound plays twice, at frames 6 and 78, the second time only if the banner is still
    // running by then.
    if (t == 6 || t == 78) {
        sound(rdram, ctx, table_halfword(rdram, rom::kTimedBannerSounds, k));
    }
    xlate::write(rdram, banner, TimedBannerState::counter, static_cast<int16_t>(t + 1));
}

} // namespace

// Meant to run once per frame, as each call moves every active counter on by at most one. The
// hooks above only set state; the movement comes from here. It does not look at the closing flag,
// so the end banner still plays after the HUD has been closed. The pair notice is not stepped
// here.
extern "C" void func_800976E8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kHookFrame);
    step_count_notice(rdram, ctx, stack);
    step_countdown(rdram, ctx, stack);
    step_end_banner(rdram, ctx, stack);
    step_timed_banner(rdram, ctx, stack);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800976E8, 0x50C, func_800976E8);
