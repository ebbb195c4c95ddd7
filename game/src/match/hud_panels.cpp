// The participants' panels: their places by the participant count; each
// frame the meter polled and turned into a coloured bar that flashes on a
// change, pulses and glows while full, the badge and the status icon; and
// the hiding of every panel's layers.
#include <cmath>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/health_meter.h"
#include "game/match/hud.h"
#include "game/match/hud_records.h"
#include "game/match/moves/chain_struggle.h"
#include "game/rom_data.h"
#include "hud_objects.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;

namespace {

// Runs the participants' panels through three entry points. func_80095F20 gives each panel record
// a layout and a position and resets its counters, so it must run before func_800960A0, which
// polls and draws the panels for one frame; func_80097040 hides their layers. What lasts between
// frames sits in the panel records, whose flags byte holds the layout slot beside the rising and
// falling bits, hence this mask on layout reads. Within a frame update_panel polls the meter,
// works out colour, pulse and glow, places the bar, and then reveals the layers and updates the
// icon.
constexpr uint32_t kLayoutMask = static_cast<uint32_t>(PanelFlags::slot_mask);

// One or two participants take layouts 1 and 3, three or four their own.
uint32_t layout_of(uint32_t count, uint32_t i) {
    // The same index can mean different layouts: index 1 gives layout 3 when the count is 2 but
    // layout 1 when it is 3.
    if (count < 3) {
        return i == 0 ? 1 : 3;
    }
    return i;
}

uint32_t participant_count(const uint8_t* rdram) {
    return xlate::read(rdram, kHudParticipantCount);
}

} // namespace

extern "C" void func_80095F20(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kPlaceFrame);
    const uint32_t count = participant_count(rdram);
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t panel = kPanels.at(i);
        const uint32_t layout = layout_of(count, i);
        // The whole byte is replaced, so the rising and falling bits of a flash in progress go
        // too, together with the flash timer cleared below.
        xlate::write(rdram, panel, HudPanel::flags, static_cast<uint8_t>(layout));
        const int16_t x = xlate::rd_s16(rdram, rom::kPanelX.address + 2 * (layout & kLayoutMask));
        const int16_t y = xlate::rd_s16(rdram, rom::kPanelY.address + 2 * (layout & kLayoutMask));
        xlate::write(rdram, panel, HudPanel::x, x);
        xlate::write(rdram, panel, HudPanel::y, y);
        xlate::write(rdram, panel, HudPanel::blink, uint8_t{0});
        xlate::write(rdram, panel, HudPanel::pulse, uint8_t{0});
        xlate::write(rdram, panel, HudPanel::flash, uint8_t{0});
        // update_panel does not place the background again, so this is where it gets its position.
        // The hidden bit is left alone; show_first clears it.
        place(rdram, ctx, stack, kBackgroundLayers.at(i), kBackgroundQuads.at(i), {.x = x, .y = y});
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80095F20, 0x180, func_80095F20);

// Only the hidden bits change here, while positions and counters stay. Hiding the badge also
// matters to show_first, which takes a hidden badge as its cue to place it and reveal the panel
// again.
extern "C" void func_80097040(uint8_t* rdram, xlate_context* ctx) {
    (void)ctx;
    const uint32_t count = participant_count(rdram);
    for (uint32_t i = 0; i < count; i++) {
        for (const uint32_t layer :
             {kGlowLayers.at(i), kBackgroundLayers.at(i), kBarLayers.at(i), kBadgeLayers.at(i), kIconLayers.at(i)}) {
            set_not_drawn(rdram, layer, true);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80097040, 0xBC, func_80097040);

namespace {

constexpr uint8_t kRising = static_cast<uint8_t>(PanelFlags::rising);
constexpr uint8_t kFalling = static_cast<uint8_t>(PanelFlags::falling);
// Must equal the divisor in flash, so that the first frame of a flash has a weight of exactly 1.
constexpr uint8_t kFlashFrames = 6;
constexpr int16_t kFull = 100;
// In frames: at 60 a second the blinking covers the last two and a half seconds.
constexpr int16_t kBlinkBelow = 150;
constexpr int32_t kFramesPerSecond = 60;
// The peak that pulse reaches, so a full bar holds steady at its widest, 100 * 0.5 + 10 = 60.
constexpr int32_t kFullPulse = 10;

struct Rgb {
    int32_t r, g, b;
};

// Blue at 0 to green at 40 to red at 100, through square roots.
int32_t ramp(double share) {
    return xlate::trunc_w(std::sqrt(static_cast<float>(share)) * 255.0f);
}

Rgb meter_colour(int32_t v) {
    if (v < 40) {
        return {0, ramp(v / 40.0), ramp((40 - v) / 40.0)};
    }
    return {ramp((v - 40) / 60.0), ramp((100 - v) / 60.0), 0};
}

// The flash mixes towards pale on a rise (it wins) and dark blue on a fall
// over six frames, then clears both flags.
Rgb flash(uint8_t* rdram, uint32_t panel, Rgb c) {
    const uint8_t flags = xlate::read(rdram, panel, HudPanel::flags);
    if ((flags & (kRising | kFalling)) == 0) {
        return c;
    }
    // Flags and timer are set together in update_panel and cleared together here, so a set flag
    // comes with a timer of 1 to 6. The count relies on that, since a timer of 0 would wrap to
    // 255.
    const uint8_t timer = xlate::read(rdram, panel, HudPanel::flash);
    // The timer counts down, so the first frame (6) shows the target colour alone, 3 is an even
    // mix, and the last (1) has one sixth of the target left.
    const double k = timer / 6.0;
    const Rgb target = (flags & kRising) != 0 ? Rgb{255, 223, 191} : Rgb{64, 64, 127};
    const auto mix = [k](int32_t from, int32_t to) { return xlate::trunc_w(from * (1.0 - k) + k * to); };
    const Rgb out{mix(c.r, target.r), mix(c.g, target.g), mix(c.b, target.b)};
    if (timer - 1 == 0) {
        xlate::write(rdram, panel, HudPanel::flash, uint8_t{0});
        xlate::write(rdram, panel, HudPanel::flags, static_cast<uint8_t>(flags & ~(kRising | kFalling)));
    } else {
        xlate::write(rdram, panel, HudPanel::flash, static_cast<uint8_t>(timer - 1));
    }
    return out;
}

// A ramp of 0..10 over the pulse's period, which shortens as the meter
// fills; the phase stands while a flash runs.
int32_t pulse(uint8_t* rdram, uint32_t panel, int32_t v) {
    // An empty meter gives 53 and a half-full one 28. The phase runs from 0 to the period
    // inclusive, so a cycle lasts one frame more than the period.
    const int32_t period = v > 99 ? 5 : xlate::trunc_w((100 - v) * 0.5 + 3.0);
    const int32_t c = xlate::read(rdram, panel, HudPanel::pulse);
    // The first double is the share of the period spent rising; d is the phase at which the peak
    // of 10 is reached. The second scales the fall, which is back at 0 when c equals the period.
    const double d = xlate::rd_f64(rdram, rom::kPulseShape.address) * period;
    const double k2 = xlate::rd_f64(rdram, rom::kPulseShape.address + 8);
    const int32_t s = c <= d ? xlate::trunc_w(10 * c / d) : xlate::trunc_w(10 * (period - c) / (period * k2));
    // Because flash runs first and clears the flags on its last frame, the phase already advances
    // on that frame. A phase left beyond a period that has since shortened goes back to 0 at its
    // next advance.
    if ((xlate::read(rdram, panel, HudPanel::flags) & (kRising | kFalling)) == 0) {
        xlate::write(rdram, panel, HudPanel::pulse, static_cast<uint8_t>(c + 1 > period ? 0 : c + 1));
    }
    return s;
}

// The table is four doubles: factor and offset for the width, then factor and offset for the
// height.
double glow_term(const uint8_t* rdram, uint32_t k) {
    return xlate::rd_f64(rdram, rom::kGlowScale.address + 8 * k);
}

// The glow around a full meter, blinking in its last seconds; the bar then
// takes the full pulse.
int32_t glow(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t i, int32_t s) {
    const uint32_t panel = kPanels.at(i);
    const uint32_t layer = kGlowLayers.at(i);
    set_not_drawn(rdram, layer, false);
    const int16_t x = xlate::read(rdram, panel, HudPanel::x);
    const int16_t y = xlate::read(rdram, panel, HudPanel::y);
    place(rdram, ctx, stack, layer, kGlowQuads.at(i),
          {.x = x + 42,
           .y = y + 7,
           .ax = xlate::rd_f32(rdram, rom::kGlowAnchorX.address),
           .ay = 0.5f,
           .sx = static_cast<float>(glow_term(rdram, 0) * s + glow_term(rdram, 1)),
           .sy = static_cast<float>(glow_term(rdram, 2) * s + glow_term(rdram, 3))});
    const int16_t left = xlate::read(rdram, panel, HudPanel::full_time);
    if (left < kBlinkBelow) {
        const uint8_t blink = xlate::read(rdram, panel, HudPanel::blink);
        // The layer was switched on at the top, so it is off only for the frame on which the
        // counter is 0. With a length of 4 the cycle is five frames, one hidden and four shown.
        if (blink == 0) {
            set_not_drawn(rdram, layer, true);
        }
        // Whole seconds left choose the cycle: 149 frames give entry 2, 60 give entry 1 and 59
        // give entry 0.
        const uint32_t length =
            xlate::rd_u8(rdram, rom::kGlowBlinks.address + static_cast<uint32_t>(left / kFramesPerSecond));
        xlate::write(rdram, panel, HudPanel::blink, static_cast<uint8_t>(blink + 1u > length ? 0 : blink + 1));
    }
    return kFullPulse;
}

int16_t layout_entry(const uint8_t* rdram, const rom::RomData& table, uint32_t panel) {
    const uint32_t layout = xlate::read(rdram, panel, HudPanel::flags) & kLayoutMask;
    return xlate::rd_s16(rdram, table.address + 2 * layout);
}

void show_first(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t i) {
    const uint32_t panel = kPanels.at(i);
    // The badge's hidden bit serves as the latch: once it is shown, later frames leave here, so
    // the badge is placed once per appearance. The background was placed by func_80095F20 and the
    // bar by update_panel just before this call, so neither appears out of position.
    if (!not_drawn(rdram, kBadgeLayers.at(i))) {
        return;
    }
    place(rdram, ctx, stack, kBadgeLayers.at(i), kBadgeQuads.at(i),
          {.x = layout_entry(rdram, rom::kBadgeX, panel),
           .y = xlate::read(rdram, panel, HudPanel::y) - 3,
           .sx = 0.75f,
           .sy = 0.5f});
    for (const uint32_t layer : {kBadgeLayers.at(i), kBackgroundLayers.at(i), kBarLayers.at(i)}) {
        set_not_drawn(rdram, layer, false);
    }
}

void show_icon(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t i) {
    const auto n = static_cast<int32_t>(call(func_800DA380, rdram, ctx, i));
    // Works only on a change from the number last shown. Set-up stores -1 with the layer hidden,
    // so the first number from 0 up counts as a change.
    if (n == xlate::read(rdram, kIconsShown.address, IconsShown::icon[i])) {
        return;
    }
    xlate::write(rdram, kIconsShown.address, IconsShown::icon[i], static_cast<int8_t>(n));
    const uint32_t layer = kIconLayers.at(i);
    if (n < 0) {
        set_not_drawn(rdram, layer, true);
        return;
    }
    call(func_80092AA0, rdram, ctx, kIconQuads.at(i), kIconPairs.at(static_cast<uint32_t>(n)));
    // Swapping one visible icon for another only rebinds the picture; the place is set when the
    // layer comes out of hiding.
    if (not_drawn(rdram, layer)) {
        const uint32_t panel = kPanels.at(i);
        place(rdram, ctx, stack, layer, kIconQuads.at(i),
              {.x = layout_entry(rdram, rom::kIconX, panel),
               .y = xlate::read(rdram, panel, HudPanel::y) + 6,
               .ay = 0.5f,
               .sx = 2.0f,
               .sy = 2.0f});
        set_not_drawn(rdram, layer, false);
    }
}

void update_panel(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t i) {
    const uint32_t panel = kPanels.at(i);
    // Read before the poll, which is handed the address of this very field; afterwards the old
    // value could not be compared.
    const int16_t old = xlate::read(rdram, panel, HudPanel::meter);
    const uint32_t hit = call(func_800A0C9C, rdram, ctx, i, xlate::address_of(panel, HudPanel::meter),
                              xlate::address_of(panel, HudPanel::full_time));
    const int16_t v = xlate::read(rdram, panel, HudPanel::meter);
    if (hit != 0 && v != old) {
        const uint8_t flags = xlate::read(rdram, panel, HudPanel::flags);
        // The bits are added, not replaced, so a rise and a fall within one flash leave both set,
        // and the timer starts again at 6.
        xlate::write(rdram, panel, HudPanel::flags, static_cast<uint8_t>(flags | (v > old ? kRising : kFalling)));
        xlate::write(rdram, panel, HudPanel::flash, kFlashFrames);
    }
    // The order counts: the flags set above must reach flash in the same frame, and pulse must see
    // them after flash has had its turn.
    const Rgb c = flash(rdram, panel, meter_colour(v));
    int32_t s = pulse(rdram, panel, v);
    if (v == kFull) {
        s = glow(rdram, ctx, stack, i, s);
    } else {
        set_not_drawn(rdram, kGlowLayers.at(i), true);
    }
    const int16_t x = xlate::read(rdram, panel, HudPanel::x);
    const int16_t y = xlate::read(rdram, panel, HudPanel::y);
    // The width is half the meter plus the pulse: a meter of 50 with a pulse of 4 gives 29.
    place(rdram, ctx, stack, kBarLayers.at(i), kBarQuads.at(i),
          {.x = x + 43,
           .y = y + 3,
           .ax = 0.5f,
           .sx = static_cast<float>(v) * 0.5f + static_cast<float>(s),
           .sy = 4.0f,
           .colour = {static_cast<uint32_t>(c.r), static_cast<uint32_t>(c.g), static_cast<uint32_t>(c.b), 255}});
    show_first(rdram, ctx, stack, i);
    show_icon(rdram, ctx, stack, i);
}

} // namespace

extern "C" void func_800960A0(uint8_t* rdram, xlate_context* ctx) {
    // One frame with room for the placer's arguments serves all the panels, and place fills in its
    // eight words afresh on each call.
    const StackFrame stack(ctx, kPlaceFrame);
    const uint32_t count = participant_count(rdram);
    for (uint32_t i = 0; i < count; i++) {
        update_panel(rdram, ctx, stack, i);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800960A0, 0xFA0, func_800960A0);
