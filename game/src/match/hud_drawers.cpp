// The HUD's quad placer: the four screen vertices of a quad scaled and
// anchored around a point, and the quad's list hung on a layer node; and
// the animated drawers, each a frame-counted animation of a picture and the
// overlay drawn over it, which report the frame they finish on.
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/model_records.h"
#include "game/engine/scene_records.h"
#include "game/engine/sound_effects.h"
#include "game/engine/sprites.h"
#include "game/match/camera_records.h"
#include "game/match/hud.h"
#include "game/match/hud_records.h"
#include "game/rom_data.h"
#include "hud_objects.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::ModelRecord;

namespace {

// Room for the vertex writer's five stack arguments.
constexpr uint32_t kVertexFrame = 0x28;
constexpr int32_t kTexel = 32; // one texel in s10.5

// Screen position in pixels, and texture position in s10.5.
struct Corner {
    int32_t x, y, s, t;
};

// The vertex address, x, y and s fill the four argument registers, so t and the colour go on the
// stack. The caller must have opened a frame with room for them.
void put_vertex(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t v, const Corner& c,
                const uint32_t (&colour)[4]) {
    stack.set_argument(rdram, 0, static_cast<uint32_t>(c.t));
    for (uint32_t k = 0; k < 4; k++) {
        stack.set_argument(rdram, 1 + k, colour[k]);
    }
    call(func_80008AC0, rdram, ctx, v, static_cast<uint32_t>(c.x), static_cast<uint32_t>(c.y),
         static_cast<uint32_t>(c.s));
}

} // namespace

// The near edges are truncated in single precision, the far ones in double.
extern "C" void func_80092AE4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const uint32_t quad = arg(ctx, 1);
    const auto x = static_cast<int16_t>(arg(ctx, 2));
    const auto y = static_cast<int16_t>(arg(ctx, 3));
    // The anchors are fractions of the scaled size: 0 puts the near edge on the point, 0.5 centres
    // the quad, 1 puts the far edge there.
    const float ax = stack_float(rdram, ctx, 0);
    const float ay = stack_float(rdram, ctx, 1);
    const float sx = stack_float(rdram, ctx, 2);
    const float sy = stack_float(rdram, ctx, 3);
    const uint32_t colour[4] = {stack_word(rdram, ctx, 4), stack_word(rdram, ctx, 5), stack_word(rdram, ctx, 6),
                                stack_word(rdram, ctx, 7)};
    // Opened after the caller's stack arguments have been read, since a new frame moves the stack
    // pointer they are found from. The drawers below keep the same order.
    const StackFrame stack(ctx, kVertexFrame);
    const int32_t w = xlate::read(rdram, quad, ModelRecord::texture_width);
    const int32_t h = xlate::read(rdram, quad, ModelRecord::texture_height);
    const float sw = static_cast<float>(w) * sx;
    const float sh = static_cast<float>(h) * sy;
    // A texture 32 wide at scale 1.5 covers 48 pixels; anchored by 0.5 at x 240 it runs from 216
    // to 264.
    const int32_t x0 = xlate::trunc_w(static_cast<float>(x) - ax * sw);
    const int32_t x1 = xlate::trunc_w(static_cast<double>(x) + (1.0 - static_cast<double>(ax)) * sw);
    const int32_t y0 = xlate::trunc_w(static_cast<float>(y) - ay * sh);
    const int32_t y1 = xlate::trunc_w(static_cast<double>(y) + (1.0 - static_cast<double>(ay)) * sh);
    // The texture is sampled from one texel in to just short of the last: for width 32 that is 32
    // to 31 * 32 - 1 = 991, which keeps the outermost texels out of the stretched picture.
    const int32_t s = (w - 1) * kTexel - 1;
    const int32_t t = (h - 1) * kTexel - 1;
    const uint32_t v = xlate::read(rdram, quad, ModelRecord::vertices);
    const Corner corners[4] = {{x0, y0, kTexel, kTexel}, {x0, y1, kTexel, t}, {x1, y0, s, kTexel}, {x1, y1, s, t}};
    for (uint32_t k = 0; k < 4; k++) {
        put_vertex(rdram, ctx, stack, v + k * engine::RspVertex::size, corners[k], colour);
    }
    // A node of 0 is allowed: the vertices are still rewritten, but the quad is not hung on a
    // layer.
    if (node != 0) {
        xlate::write(rdram, node, engine::SceneNode::display_list, xlate::read(rdram, quad, ModelRecord::display_list));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80092AE4, 0x268, func_80092AE4);

namespace {

constexpr int32_t kCentreX = 240;
constexpr float kBannerScale = 1.5f;
constexpr Colour kWhite{};
constexpr Colour kRed{255, 0, 0, 255};
constexpr uint32_t kDrawerFrame = kPlaceFrame;

// The drawers' four arguments.
struct Pictures {
    // The layers are scene nodes and the other two are the quads hung on them. Each layer is
    // placed and hidden on its own.
    uint32_t picture_layer, picture, overlay_layer, overlay;
};

Pictures pictures_of(const xlate_context* ctx) {
    return {arg(ctx, 0), arg(ctx, 1), arg(ctx, 2), arg(ctx, 3)};
}

// An index past the table takes its last entry. The index is unsigned, so a negative value passed
// in ends there too.
float rom_float(const uint8_t* rdram, const rom::RomData& table, uint32_t k) {
    return xlate::rd_f32(rdram, table.address + 4 * (k < table.count ? k : table.count - 1));
}

double rom_double(const uint8_t* rdram, const rom::RomData& table, uint32_t k) {
    return xlate::rd_f64(rdram, table.address + 8 * (k < table.count ? k : table.count - 1));
}

// The alpha is stored without bounding, so the phase formulas must keep it within 0 to 255 over
// the frames they serve.
Colour with_alpha(Colour c, int32_t a) {
    c.a = static_cast<uint32_t>(a);
    return c;
}

// A banner piece at x 240, centred, scale 1.5 unless given.
Placement banner(int32_t y, float ay, Colour colour, float scale = kBannerScale) {
    return {.x = kCentreX, .y = y, .ax = 0.5f, .ay = ay, .sx = scale, .sy = scale, .colour = colour};
}

// The tint of the overlay going from white to red.
Colour towards_red(int32_t value) {
    // Green and blue share the value while red stays at 255: 255 gives white and 0 gives full red.
    // The mask wraps values outside a byte instead of bounding them, so a caller's frame range
    // must fit its formula.
    const auto c = static_cast<uint32_t>(value & 0xFF);
    return {255, c, c, 255};
}

void finish(uint8_t* rdram, const Pictures& p) {
    set_not_drawn(rdram, p.picture_layer, true);
    set_not_drawn(rdram, p.overlay_layer, true);
}

// A drawer whose picture layer is hidden has finished before it starts.
bool hidden_on_entry(const uint8_t* rdram, xlate_context* ctx, const Pictures& p) {
    // Answers 1 without placing anything, so a caller that goes on calling after the end keeps
    // being told the animation is over. Both layers must therefore be made visible before a new
    // run.
    if (!not_drawn(rdram, p.picture_layer)) {
        return false;
    }
    ctx->r2 = 1;
    return true;
}

// v0 = 1 on the frame a drawer finishes, both layers hidden.
void report(uint8_t* rdram, xlate_context* ctx, const Pictures& p, bool finished) {
    if (finished) {
        finish(rdram, p);
    }
    ctx->r2 = finished ? 1 : 0;
}

// With overlay_drawn false the overlay's layer is left as it was; it is not hidden.
struct Pair {
    Placement picture, overlay;
    bool overlay_drawn = true;
};

void draw_pair(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, const Pictures& p, const Pair& d) {
    place(rdram, ctx, stack, p.picture_layer, p.picture, d.picture);
    if (d.overlay_drawn) {
        place(rdram, ctx, stack, p.overlay_layer, p.overlay, d.overlay);
    }
}

// The zoom-in banner's phase at t: its anchors from the table by row, the
// red hold 6 frames long or 36 with `long_hold`.
Pair zoom_phase(const uint8_t* rdram, int32_t t, int32_t y, bool long_hold, bool& finished) {
    const auto anchor = [&](uint32_t k) { return rom_float(rdram, rom::kZoomAnchors, k); };
    // The red hold starts at frame 18 in both forms, so it ends at 18 + 6 = 24 or 18 + 36 = 54.
    const int32_t hold_end = long_hold ? 54 : 24;
    // The first four anchors are shared. The short form then uses entries 4 to 9 and the long form
    // 10 to 15, each pair being picture then overlay.
    const uint32_t held = long_hold ? 6 : 0; // the long rows follow the short ones
    finished = false;
    if (t < 6) {
        // The scale shrinks from 3.0 by one table step a frame while the alpha climbs from 95 to
        // 95 + 32 * 5 = 255. The overlay first appears at frame 6, once the zoom is over.
        const auto scale = static_cast<float>(3.0 - t * rom_double(rdram, rom::kHudZoomStep, 0));
        const float ay = rom_float(rdram, rom::kZoomFirstAnchors, 0);
        return {banner(y, ay, with_alpha(kWhite, 95 + 32 * t), scale), {}, false};
    }
    if (t < 9) {
        return {banner(y, anchor(0), kWhite), banner(y, anchor(1), kWhite)};
    }
    if (t < 18) {
        // The overlay's green and blue fall from 525 - 270 = 255 at frame 9 to 15 at frame 17, so
        // the switch to pure red at 18 is hardly a jump.
        return {banner(y, anchor(2), kWhite), banner(y, anchor(3), towards_red(525 - 30 * t))};
    }
    if (t < hold_end) {
        return {banner(y, anchor(4 + held), kWhite), banner(y, anchor(5 + held), kRed)};
    }
    if (t < hold_end + 3) {
        // The two constants make both forms start the fade at full alpha: 2415 - 90 * 24 and 5115
        // - 90 * 54 are each 255. The three frames show 255, 165 and 75.
        const int32_t a = (long_hold ? 5115 : 2415) - 90 * t;
        return {banner(y, anchor(6 + held), with_alpha(kWhite, a)), banner(y, anchor(7 + held), with_alpha(kRed, a))};
    }
    // The closing frame still places both quads, with alpha 0, before report hides the layers, so
    // their vertices are left transparent.
    finished = true;
    return {banner(y, anchor(8 + held), with_alpha(kWhite, 0)), banner(y, anchor(9 + held), with_alpha(kRed, 0))};
}

void set_camera_cue(uint8_t* rdram, int16_t cue) {
    xlate::write(rdram, kCameraRecord.address, CameraRecord::cue, cue);
}

} // namespace

// Keeps no state of its own: the caller passes the frame number and must raise it between calls.
// The height arrives as a float and is cut to whole pixels.
extern "C" void func_80092D4C(uint8_t* rdram, xlate_context* ctx) {
    const Pictures p = pictures_of(ctx);
    const int32_t y = xlate::trunc_w(stack_float(rdram, ctx, 0));
    const auto t = static_cast<int16_t>(stack_word(rdram, ctx, 1));
    const bool long_hold = static_cast<int16_t>(stack_word(rdram, ctx, 2)) != 0;
    const StackFrame stack(ctx, kDrawerFrame);
    if (hidden_on_entry(rdram, ctx, p)) {
        return;
    }
    bool finished = false;
    draw_pair(rdram, ctx, stack, p, zoom_phase(rdram, t, y, long_hold, finished));
    // With two participants the short banner holds the camera on its cue.
    if (xlate::read(rdram, kHudParticipantCount) == 2 && !long_hold) {
        constexpr int16_t kBannerCue = 0x11A;
        constexpr int16_t kFirstFrameMark = 0x40;
        // The first frame sends 0x15A, the cue with its mark added; later frames send 0x11A and
        // the finishing frame 0. A call that returns early because the layer is hidden leaves the
        // cue alone.
        set_camera_cue(rdram, finished ? int16_t{0} : t == 0 ? int16_t{kBannerCue | kFirstFrameMark} : kBannerCue);
    }
    report(rdram, ctx, p, finished);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80092D4C, 0x89C, func_80092D4C);

namespace {

// The tint the overlay turns to, and how many frames the fade after frame 30 lasts.
struct DigitLook {
    Colour tint;
    int32_t hold;
};

// By the count shown: the ten count's 10 is red and short, 9 (and 11..20)
// red and long, then magenta and blue; the twenty count the same ten higher.
DigitLook digit_look(int32_t n, bool twenty) {
    constexpr Colour kMagenta{255, 0, 255, 255};
    constexpr Colour kBlue{0, 175, 255, 255};
    // Shifting the twenty count by 10 lets one set of limits serve both: 20 is treated as 10 and
    // 15 as 5, while 10 and below fall through to the short blue look. In the ten count, numbers
    // from 11 up are folded to 9.
    int32_t m = twenty ? n - 10 : n;
    if (!twenty && m > 10) {
        m = 9;
    }
    if (m >= 10) {
        return {kRed, 28};
    }
    if (m >= 8) {
        return {m == 9 ? kRed : kMagenta, 88};
    }
    if (m >= 6) {
        return {kMagenta, 58};
    }
    return {kBlue, m == 5 ? 58 : 28};
}

// The amount to take off each frame, cut to a whole number, so a fade can stop short of its
// target: from 255 to 175 in 24 steps takes 3 a frame.
int32_t fade_step(int32_t from, uint32_t to, int32_t steps) {
    return (from - static_cast<int32_t>(to)) / steps;
}

} // namespace

// Shows the number in white for 6 frames, turns the overlay to its tint over 24 and fades both for
// the length the look gives. As with the banner, the frame number comes from the caller.
extern "C" void func_800935E8(uint8_t* rdram, xlate_context* ctx) {
    const Pictures p = pictures_of(ctx);
    const float fx = stack_float(rdram, ctx, 0);
    const auto t = static_cast<int16_t>(stack_word(rdram, ctx, 1));
    const auto n = static_cast<int16_t>(stack_word(rdram, ctx, 2));
    const StackFrame stack(ctx, kDrawerFrame);
    if (hidden_on_entry(rdram, ctx, p)) {
        return;
    }
    const bool twenty = xlate::read(rdram, engine::kOptions.address, engine::OptionBytes::match[6]) == 1;
    const DigitLook look = digit_look(n, twenty);
    const auto scale = [&](uint32_t k) { return rom_float(rdram, rom::kCountdownScales, k); };
    const auto at = [&](float s, Colour c) {
        return Placement{.x = xlate::trunc_w(fx), .y = 16, .ax = 0.5f, .ay = 0.0f, .sx = s, .sy = s, .colour = c};
    };
    Pair d;
    bool finished = false;
    if (t < 6) {
        d = {at(scale(0), kWhite), at(scale(1), kWhite)};
    } else if (t < 30) {
        const int32_t k = t - 6;
        // Frame 29 is the last here, with 23 steps taken: a channel heading for 175 has reached
        // 255 - 69 = 186, and one heading for 0 has reached 255 - 230 = 25. The next phase uses
        // the exact tint.
        const Colour c{static_cast<uint32_t>(255 - k * fade_step(255, look.tint.r, 24)),
                       static_cast<uint32_t>(255 - k * fade_step(255, look.tint.g, 24)),
                       static_cast<uint32_t>(255 - k * fade_step(255, look.tint.b, 24)), 255};
        d = {at(scale(2), kWhite), at(scale(3), c)};
    } else if (t < look.hold + 30) {
        // The whole-number step is 9, 4 or 2 for holds of 28, 58 or 88, so the last fading frame
        // still has alpha 12, 27 or 81. The closing frame then drops it to 0.
        const int32_t step = 255 / look.hold;
        const int32_t a = xlate::trunc_w(255.0 - static_cast<double>(step * (t - 30)));
        d = {at(scale(4), with_alpha(kWhite, a)), at(scale(5), with_alpha(look.tint, a))};
    } else {
        d = {at(scale(6), with_alpha(kWhite, 0)), at(scale(7), with_alpha(look.tint, 0))};
        finished = true;
    }
    draw_pair(rdram, ctx, stack, p, d);
    report(rdram, ctx, p, finished);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800935E8, 0x730, func_800935E8);

namespace {

constexpr Colour kWine{111, 0, 31, 255};

// The picture and the overlay have separate positions here, unlike the other banners. The row
// picks their pair of anchors.
struct SlidePhase {
    int32_t px, py, ox, oy;
    Colour picture = kWhite, overlay = kWine;
    uint32_t row;
};

SlidePhase slide_phase(const uint8_t* rdram, int32_t t) {
    if (t < 8) {
        // The two come in from opposite sides, mirrored about x 240: -36 and 516 at frame 0, 209
        // and 271 at frame 7. Their x values add up to 480 throughout.
        return {35 * t - 36, 90, 516 - 35 * t, 90, kWhite, kWine, 0};
    }
    if (t < 13) {
        // Five frames use five bytes of the table, one each. The offset is taken from one position
        // and added to the other, so the halves of the pair shake in opposite directions.
        const int32_t b = xlate::rd_u8(rdram, rom::kShakeOffsets.address + static_cast<uint32_t>(t - 8));
        return {kCentreX - b, 90, kCentreX + b, 90, kWhite, kWine, 1};
    }
    if (t < 15) {
        return {kCentreX, 90, kCentreX, 90, kWhite, kWine, 2};
    }
    if (t < 17) {
        // The pair parts diagonally: 237, 87 and 242, 93 at frame 15, then 234, 84 and 244, 96 at
        // frame 16. From frame 17 it settles a little closer and stays put.
        return {282 - 3 * t, 132 - 3 * t, 212 + 2 * t, 48 + 3 * t, kWhite, kWine, 3};
    }
    if (t < 21) {
        return {237, 88, 243, 92, kWhite, kWhite, 4};
    }
    if (t < 30) {
        // All three channels start at 255 on frame 21 and end at 127, 15 and 55 on frame 29, close
        // to the wine tint that takes over at 30.
        const Colour c{static_cast<uint32_t>(591 - 16 * t), static_cast<uint32_t>(885 - 30 * t),
                       static_cast<uint32_t>(780 - 25 * t), 255};
        return {237, 88, 243, 92, kWhite, c, 5};
    }
    if (t < 54) {
        return {237, 88, 243, 92, kWhite, kWine, 6};
    }
    if (t < 57) {
        // Alpha 255, 165 and 75 over the three frames from 54.
        const int32_t a = 5115 - 90 * t;
        return {237, 88, 243, 92, with_alpha(kWhite, a), with_alpha(kWine, a), 7};
    }
    return {237, 88, 243, 92, with_alpha(kWhite, 0), with_alpha(kWine, 0), 8};
}

} // namespace

extern "C" void func_80093D18(uint8_t* rdram, xlate_context* ctx) {
    const Pictures p = pictures_of(ctx);
    const auto t = static_cast<int16_t>(stack_word(rdram, ctx, 0));
    const StackFrame stack(ctx, kDrawerFrame);
    if (hidden_on_entry(rdram, ctx, p)) {
        return;
    }
    const SlidePhase s = slide_phase(rdram, t);
    // The table alternates picture and overlay anchors, so row r takes entries 2r and 2r + 1.
    const float picture_ay = rom_float(rdram, rom::kSlideAnchors, 2 * s.row);
    const float overlay_ay = rom_float(rdram, rom::kSlideAnchors, 2 * s.row + 1);
    Placement picture = banner(s.py, picture_ay, s.picture);
    picture.x = s.px;
    Placement overlay = banner(s.oy, overlay_ay, s.overlay);
    overlay.x = s.ox;
    draw_pair(rdram, ctx, stack, p, {picture, overlay});
    // Must match the last limit in slide_phase. If that phase moved without this one, the layers
    // would be hidden too early or stay up, transparent, for longer.
    const bool finished = t >= 57;
    report(rdram, ctx, p, finished);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80093D18, 0x7E0, func_80093D18);

namespace {

// The place is the same in all phases, so a phase is just two colours and a row in the scale
// table.
struct TimedPhase {
    Colour picture, overlay;
    uint32_t row;
};

TimedPhase timed_phase(int32_t t) {
    if (t < 6) {
        // Unlike the zoom banner, the overlay fades in together with the picture, from alpha 95 to
        // 255.
        return {with_alpha(kWhite, 95 + 32 * t), with_alpha(kWhite, 95 + 32 * t), 0};
    }
    if (t < 9) {
        return {kWhite, kWhite, 1};
    }
    if (t < 18) {
        return {kWhite, towards_red(525 - 30 * t), 2};
    }
    if (t < 78) {
        return {kWhite, kRed, 3};
    }
    if (t < 81) {
        // The overlay flashes back to white for three frames, then reddens a second time: 2685 -
        // 30 * 81 is 255 and frame 89 gives 15, the same ramp as frames 9 to 17.
        return {kWhite, kWhite, 4};
    }
    if (t < 90) {
        return {kWhite, towards_red(2685 - 30 * t), 5};
    }
    if (t < 120) {
        return {kWhite, kRed, 6};
    }
    if (t < 123) {
        // Starts at 11055 - 90 * 120 = 255 and ends at 75 on frame 122.
        return {with_alpha(kWhite, 11055 - 90 * t), with_alpha(kRed, 11055 - 90 * t), 7};
    }
    return {with_alpha(kWhite, 0), with_alpha(kRed, 0), 8};
}

} // namespace

extern "C" void func_800944F8(uint8_t* rdram, xlate_context* ctx) {
    const Pictures p = pictures_of(ctx);
    const auto t = static_cast<int16_t>(stack_word(rdram, ctx, 0));
    const StackFrame stack(ctx, kDrawerFrame);
    if (hidden_on_entry(rdram, ctx, p)) {
        return;
    }
    const TimedPhase phase = timed_phase(t);
    // One scale serves both quads, which stay centred on their point, so the size can change from
    // phase to phase without shifting the middle.
    const float scale = rom_float(rdram, rom::kTimedScales, phase.row);
    const auto at = [&](Colour c) {
        return Placement{.x = kCentreX, .y = 194, .ax = 0.5f, .ay = 0.5f, .sx = scale, .sy = scale, .colour = c};
    };
    draw_pair(rdram, ctx, stack, p, {at(phase.picture), at(phase.overlay)});
    // Row 8 doubles as the finishing mark, so a phase added to timed_phase has to keep that number
    // for its last row.
    const bool finished = phase.row == 8;
    report(rdram, ctx, p, finished);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800944F8, 0x680, func_800944F8);

namespace {

constexpr Colour kSky{0, 87, 255, 255};

// The notice's phase at t; the last row has no overlay anchor of its own
// and takes its picture's.
Pair pair_notice_phase(const uint8_t* rdram, int32_t t) {
    const auto anchor = [&](uint32_t k) { return rom_float(rdram, rom::kPairNoticeAnchors, k); };
    const auto at = [&](int32_t x, float ay, Colour c) {
        Placement pl = banner(130, ay, c);
        pl.x = x;
        return pl;
    };
    if (t < 12) {
        // Slides in from the right: x 540 at frame 0 and 265 at frame 11, then 240 from frame 12,
        // when the overlay joins.
        return {at(540 - 25 * t, anchor(0), kWhite), {}, false};
    }
    if (t < 15) {
        // The overlay's alpha is 95, 155 and 215 over the three frames, and full from frame 15.
        return {at(kCentreX, anchor(1), kWhite), at(kCentreX, anchor(2), with_alpha(kWhite, 60 * t - 625))};
    }
    if (t < 24) {
        // From white at frame 15 to 15, 95, 255 at frame 23, just before the sky tint proper.
        const Colour c{static_cast<uint32_t>(705 - 30 * t), static_cast<uint32_t>(555 - 20 * t), 255, 255};
        return {at(kCentreX, anchor(3), kWhite), at(kCentreX, anchor(4), c)};
    }
    if (t < 42) {
        return {at(kCentreX, anchor(5), kWhite), at(kCentreX, anchor(6), kSky)};
    }
    // The picture fades more slowly than the overlay. Both start from 255 at frame 42; the overlay
    // is at 15 by frame 50 and clear from 51, while the picture goes on to 15 at frame 62.
    const int32_t a = 759 - 12 * t;
    if (t < 51) {
        return {at(kCentreX, anchor(7), with_alpha(kWhite, a)),
                at(kCentreX, anchor(8), with_alpha(kSky, 1515 - 30 * t))};
    }
    return {at(kCentreX, anchor(9), with_alpha(kWhite, a)), at(kCentreX, anchor(9), with_alpha(kSky, 0))};
}

} // namespace

// Differs from the drawers above in keeping its own frame counter and choosing its own layers and
// quads, so it can be called every frame without arguments. A hidden layer stops the counter as
// well. To run again it needs visible layers and a counter put back to 0.
extern "C" void func_800984C4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kDrawerFrame);
    if (not_drawn(rdram, kPairNoticeLayer.address)) {
        return;
    }
    const auto k = static_cast<uint32_t>(xlate::read(rdram, kPairNotice.address, PairNoticeState::kind));
    const int16_t t = xlate::read(rdram, kPairNotice.address, PairNoticeState::counter);
    const Pictures p{kPairNoticeLayer.address, kPairNoticeQuads.at(k), kPairNoticeOverlayLayer.address,
                     kPairNoticeOverlays.at(k)};
    // Frame 63 places nothing and hides both layers, which makes the next call return at once.
    if (t >= 63) {
        finish(rdram, p);
    } else {
        draw_pair(rdram, ctx, stack, p, pair_notice_phase(rdram, t));
    }
    xlate::write(rdram, kPairNotice.address, PairNoticeState::counter, static_cast<int16_t>(t + 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800984C4, 0x608, func_800984C4);

namespace {

constexpr int32_t kStartY = 100;

Placement start_piece(int32_t x, float scale, Colour c) {
    return {.x = x, .y = kStartY, .ax = 0.5f, .ay = 0.5f, .sx = scale, .sy = scale, .colour = c};
}

// One index picks the picture quad and the overlay quad that belongs to it, while the two layers
// are chosen separately.
void start_pair(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t picture_layer,
                uint32_t overlay_layer, uint32_t k, const Placement& picture, const Placement& overlay) {
    place(rdram, ctx, stack, kStartBannerLayers.at(picture_layer), kStartBannerQuads.at(k), picture);
    place(rdram, ctx, stack, kStartBannerLayers.at(overlay_layer), kStartBannerOverlays.at(k), overlay);
}

// Phases 33..44: the two halves slide apart by a distance that grows
// faster each frame.
void slide_apart(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, int16_t c) {
    // The stored slide gathers the steps and is then multiplied by the current one. Frames 33 to
    // 36 give distances of 0, 1, 6 and 18, and frame 44 gives 66 * 11 = 726, which carries both
    // pieces well past the screen's edges.
    const auto step = static_cast<float>(c - 33);
    const float slide = xlate::read(rdram, kStartBannerSlide) + step;
    xlate::write(rdram, kStartBannerSlide, slide);
    const float d = slide * step;
    const int32_t left = xlate::trunc_w(static_cast<float>(kCentreX) - d);
    const int32_t right = xlate::trunc_w(d + static_cast<float>(kCentreX));
    start_pair(rdram, ctx, stack, 0, 2, 1, start_piece(left, kBannerScale, with_alpha(kWhite, 127)),
               start_piece(left, kBannerScale, with_alpha(kRed, 127)));
    start_pair(rdram, ctx, stack, 1, 3, 2, start_piece(right, kBannerScale, with_alpha(kWhite, 127)),
               start_piece(right, kBannerScale, with_alpha(kRed, 127)));
}

// The state of -1 makes func_80094CAC do nothing until the banner is set up again. The same step
// ends the HUD's opening and turns its panels on, so the panels wait for the banner to finish.
void end_start_banner(uint8_t* rdram) {
    for (uint32_t k = 0; k < kStartBannerLayerCount; k++) {
        set_not_drawn(rdram, kStartBannerLayers.at(k), true);
    }
    xlate::write(rdram, kStartBannerState, int16_t{-1});
    xlate::write(rdram, kHudFlags.address, HudFlags::opening, int16_t{0});
    xlate::write(rdram, kHudFlags.address, HudFlags::panels_on, int16_t{1});
}

} // namespace

// Gets the banner ready to run. The layers are made visible with alpha 0 pictures, so nothing left
// over from before shows ahead of the first animated frame. State 0 then lets func_80094CAC start.
extern "C" void func_80094B78(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kDrawerFrame);
    for (uint32_t k = 0; k < kStartBannerLayerCount; k++) {
        set_not_drawn(rdram, kStartBannerLayers.at(k), false);
    }
    const Placement clear = start_piece(kCentreX, 0.5f, with_alpha(kWhite, 0));
    const Placement clear_red = start_piece(kCentreX, 0.5f, with_alpha(kRed, 0));
    start_pair(rdram, ctx, stack, 0, 2, 0, clear, clear_red);
    start_pair(rdram, ctx, stack, 1, 3, 1, clear, clear_red);
    xlate::write(rdram, kStartBannerState, int16_t{0});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80094B78, 0x134, func_80094B78);

// Advances the start banner by one frame a call, with the state as frame number: 0 to 5 zoom in, 6
// to 32 hold, 33 to 44 slide apart, 45 clean up. A negative state means no banner is running.
extern "C" void func_80094CAC(uint8_t* rdram, xlate_context* ctx) {
    const int16_t c = xlate::read(rdram, kStartBannerState);
    if (c < 0) {
        return;
    }
    const StackFrame stack(ctx, kDrawerFrame);
    if (c >= 45) {
        end_start_banner(rdram);
        return;
    }
    if (c == 0) {
        // Both calls are made once per banner, because the counter leaves 0 at the end of this
        // same pass.
        call(func_8000D978, rdram, ctx, 0);
        call(func_8000D978, rdram, ctx, 69);
    }
    if (c < 6) {
        const int32_t a = 95 + 32 * c;
        // Picture and overlay both start at scale 3.0 but shrink by different table entries, so
        // they may differ in size during the zoom. From frame 6 both are at 1.5.
        const auto picture_scale = static_cast<float>(3.0 - c * rom_double(rdram, rom::kStartZoomSteps, 0));
        const auto overlay_scale = static_cast<float>(3.0 - c * rom_double(rdram, rom::kStartZoomSteps, 1));
        // The slide distance lives in memory between frames, so it must be cleared before frame 33
        // starts adding to it; otherwise the previous banner's total would carry over.
        xlate::write(rdram, kStartBannerSlide, 0.0f);
        start_pair(rdram, ctx, stack, 0, 2, 0, start_piece(kCentreX, picture_scale, with_alpha(kWhite, a)),
                   start_piece(kCentreX, overlay_scale, with_alpha(kRed, a)));
    } else if (c < 33) {
        // White for frames 6 to 8, reddening from 255 to 15 over 9 to 17, then red until the
        // slide. Quad 1 replaces the zoom's quad 0 on the same layers and goes on to be the left
        // piece.
        const Colour overlay = c < 9 ? kWhite : c < 18 ? towards_red(525 - 30 * c) : kRed;
        start_pair(rdram, ctx, stack, 0, 2, 1, start_piece(kCentreX, kBannerScale, kWhite),
                   start_piece(kCentreX, kBannerScale, overlay));
    } else {
        slide_apart(rdram, ctx, stack, c);
    }
    // The early returns skip this step, so the -1 written by the clean-up stays in place.
    xlate::write(rdram, kStartBannerState, static_cast<int16_t>(c + 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80094CAC, 0x640, func_80094CAC);
