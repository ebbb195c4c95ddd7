// The overlay layers: one list a frame over everything else the front end
// draws, with the curtains, the fades, the picture fades, the text items,
// the attract sequence's timeline, the caption and the set-up panel; and the
// selection highlight, which fades out before it moves to another view.
#include "game/front_end/overlay_layers.h"
#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/scene.h"
#include "game/engine/scene_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/images.h"
#include "game/front_end/layer_records.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/panels.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/text_drawers.h"
#include "game/rom_data.h"
#include "game/system_library/matrix_kit.h"
#include "image_words.h"
#include "pending_routines.h"
#include "screen_lists.h"
#include "text_requests.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;
using L = OverlayLayers;

namespace {

constexpr uint32_t kFrame = 0x30;
// Has to hold the two matrices of func_80096654, 0x40 bytes each at 0x20 and 0x60: they end at
// 0xA0, inside 0xB0.
constexpr uint32_t kHighlightFrame = 0xB0;
// Eight bands of 30 lines make up the 240 lines of the frame, so the two numbers must change
// together.
constexpr uint32_t kFillBands = 8;
constexpr int32_t kBandLines = 30;
constexpr int32_t kLastColumn = 479;
constexpr int32_t kScreenWidth = 480;
constexpr int32_t kFullAlpha = 255;
constexpr int32_t kFadeStep = 8;
constexpr int32_t kCaptionStep = 16;
constexpr int32_t kTimelineStep = 16;
constexpr int32_t kTimelineWhiteEnd = 304;
constexpr int32_t kWhiteFillFrames = 320;
// Just the low byte of an alpha reaches the colour word, so 5119 - 16t starts afresh every 16
// frames: t = 0 gives 255, t = 15 gives 15, and t = 16 gives 4863, whose low byte is 255 again.
constexpr int32_t kWhiteFillStart = 5119;
constexpr int32_t kBlackedOutState = -4;
constexpr uint32_t kWhitePicture = 215, kFadePicture1 = 219, kFadePicture2 = 220;
constexpr float kHighlightDistance = 500.0f;

uint32_t layers() {
    return kOverlayLayers.address;
}
void put_list(uint8_t* rdram, uint32_t cell, const rom::RomData& list) {
    put_command(rdram, cell, dl::call_list(physical_texture(list.address)));
}
void put_black(uint8_t* rdram, uint32_t cell, int32_t alpha) {
    // The mask drops everything above a byte, so an alpha of 256 would come out as 0; ramps that
    // end here have to stay within 0 to 255 to look continuous.
    put_command(rdram, cell, dl::primitive_colour(static_cast<uint32_t>(alpha) & 0xFF));
    put_command(rdram, cell, dl::environment_colour(0));
}
void fill(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cell, uint32_t r, uint32_t g,
          uint32_t b, int32_t a) {
    // Cell and colour take up the four register arguments, so alpha goes as stack argument 0,
    // where func_800957A4 picks it up with stack_word.
    stack.set_argument(rdram, 0, static_cast<uint32_t>(a));
    call(func_800957A4, rdram, ctx, cell, r, g, b);
}
void fade_fill(uint8_t* rdram, xlate_context* ctx, uint32_t cell, int32_t level) {
    call(func_800959C8, rdram, ctx, cell, static_cast<uint32_t>(level));
}

// An image unscaled: (cell, image, depth, x; y, stride, height, width, height).
void blit(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cell, uint32_t image, uint32_t depth,
          int32_t x, int32_t y, int32_t stride, int32_t width, int32_t height) {
    // The height is passed twice, on both sides of the width, and the order of these words is the
    // called routine's argument order.
    const int32_t words[] = {y, stride, height, width, height};
    for (uint32_t i = 0; i < 5; i++) {
        stack.set_argument(rdram, i, static_cast<uint32_t>(words[i]));
    }
    call(func_80091208, rdram, ctx, cell, image, depth, static_cast<uint32_t>(x));
}

int32_t attract_frame(const uint8_t* rdram) {
    return xlate::read(rdram, engine::kTitleCounter.address, engine::TitleCounter::count);
}
uint32_t timeline(uint32_t k) {
    return rom::kTimeline.address + TimelineRecord::size * k;
}
bool timeline_end(const uint8_t* rdram, uint32_t r) {
    // A negative first frame closes the table, so the loops need no count and a real record has to
    // start at frame 0 or later.
    return xlate::read(rdram, r, TimelineRecord::first) < 0;
}

// A whole-frame picture of 480 x 240 at 8 bits; nothing while it loads.
void picture_fade(uint8_t* rdram, xlate_context* ctx, uint32_t picture) {
    // The arguments are copied before the first call, because calls pass their own arguments
    // through the same ctx.
    const uint32_t cell = arg(ctx, 0);
    const auto a = static_cast<int32_t>(arg(ctx, 1));
    const StackFrame stack(ctx, kFrame);
    // Asked for before any command is put, so a picture still loading leaves the list untouched.
    // The steppers store the next fade level before they call, so the fade advances during loading
    // all the same.
    const uint32_t texels = call(func_800B769C, rdram, ctx, cell, picture);
    if (texels == 0) {
        return;
    }
    put_list(rdram, cell, rom::kLayerSetUpList);
    put_list(rdram, cell, rom::kVertexDrawingEnd);
    put_black(rdram, cell, a);
    blit(rdram, ctx, stack, cell, texels, 1, 0, 0, 480, 480, 240);
}

} // namespace

// Eight texture rectangles of 30 lines in the primitive colour.
extern "C" void func_800957A4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const uint32_t r = arg(ctx, 1), g = arg(ctx, 2), b = arg(ctx, 3), a = stack_word(rdram, ctx, 0);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kSolidCombine);
    // Red needs no mask because the shift pushes its higher bits out of the word; the other three
    // are cut to a byte so that they cannot spill into a neighbour.
    put_command(rdram, cell, dl::primitive_colour((r << 24) | ((g & 0xFF) << 16) | ((b << 8) & 0xFFFF) | (a & 0xFF)));
    for (uint32_t k = 0; k < kFillBands; k++) {
        const auto top = static_cast<int32_t>(k) * kBandLines;
        // Corners are in quarter pixels: band 7 runs from 4 * 210 = 840 to 4 * 240 = 960.
        for (const dl::CommandWords& c :
             dl::texture_rectangle({.ulx = 0, .uly = 4 * top, .lrx = 4 * kLastColumn, .lry = 4 * (top + kBandLines)})) {
            put_command(rdram, cell, c);
        }
    }
    // Lets the RDP finish the rectangles before later commands change the colour or the combiner.
    put_command(rdram, cell, dl::pipe_sync());
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800957A4, 0x224, func_800957A4);

// Below -255 the frame is opaque grey, -256 black.
extern "C" void func_800959C8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const auto level = static_cast<int32_t>(arg(ctx, 1));
    const StackFrame stack(ctx, kFrame);
    // One signed level picks both colour and alpha: 100 is white at alpha 100, -100 is black at
    // alpha 100, and -300 is opaque grey 300 - 256 = 44. Level 0 still emits a fill, at alpha 0.
    if (level >= 0) {
        fill(rdram, ctx, stack, cell, 255, 255, 255, level);
    } else if (level >= -255) {
        fill(rdram, ctx, stack, cell, 0, 0, 0, -level);
    } else {
        const auto grey = static_cast<uint32_t>(-level - 256);
        fill(rdram, ctx, stack, cell, grey, grey, grey, kFullAlpha);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800959C8, 0xAC, func_800959C8);

namespace {

// The caller has already checked t against first and last. With first = 100, frame 105 of the rise
// gives 80; three frames after fade_out gives 255 - 48 = 207. A ramp may last 16 frames at most,
// since put_black keeps one byte and a rise of 16 * 16 = 256 would wrap to 0.
int32_t timeline_alpha(const uint8_t* rdram, uint32_t r, int32_t t) {
    if (t < xlate::read(rdram, r, TimelineRecord::faded_in)) {
        return kTimelineStep * (t - xlate::read(rdram, r, TimelineRecord::first));
    }
    const int16_t out = xlate::read(rdram, r, TimelineRecord::fade_out);
    return t >= out ? kFullAlpha - kTimelineStep * (t - out) : kFullAlpha;
}

} // namespace

// Every picture of the timeline whose frames hold the attract counter,
// centred, faded in and out by 16 a frame.
extern "C" void func_80095A74(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const StackFrame stack(ctx, kFrame);
    put_list(rdram, cell, rom::kLayerSetUpList);
    put_list(rdram, cell, rom::kVertexDrawingEnd);
    const int32_t t = attract_frame(rdram);
    for (uint32_t k = 0; !timeline_end(rdram, timeline(k)); k++) {
        const uint32_t r = timeline(k);
        // The range is half open: the picture is drawn on its first frame and no longer on its
        // last. Records may overlap, and later ones in the table are then drawn over earlier ones.
        if (t < xlate::read(rdram, r, TimelineRecord::first) || t >= xlate::read(rdram, r, TimelineRecord::last)) {
            continue;
        }
        // The colour set here stays in force for following commands, so each picture needs its own
        // before it is drawn.
        put_black(rdram, cell, timeline_alpha(rdram, r, t));
        const uint32_t texels = call(func_800B769C, rdram, ctx, cell, xlate::read(rdram, r, TimelineRecord::picture));
        if (texels != 0) {
            const int32_t w = xlate::read(rdram, r, TimelineRecord::width);
            const int32_t h = xlate::read(rdram, r, TimelineRecord::height);
            // Centring puts a 320 x 160 picture at x = 80, y = 40.
            blit(rdram, ctx, stack, cell, texels, 0, (480 - w) / 2, (240 - h) / 2,
                 xlate::read(rdram, r, TimelineRecord::stride), w, h);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80095A74, 0x1D0, func_80095A74);

namespace {

// The components are full integers because mixing multiplies them by weights of up to 255 before
// dividing.
struct Colour {
    int32_t c[3];
};
Colour colour_of(const uint8_t* rdram, uint32_t r) {
    Colour out{};
    for (uint32_t i = 0; i < 3; i++) {
        out.c[i] = xlate::read(rdram, r, TimelineRecord::colour, i);
    }
    return out;
}

// The outgoing colour mixed with the incoming one by their weights, or a
// colour held whole.
Colour timeline_colour(const uint8_t* rdram, int32_t t) {
    // Until a record fades out, the outgoing colour is white with a weight that falls from 255 by
    // 16 a frame, which gives the first incoming colour something to fade from. An in_weight of -1
    // means that nothing is coming in.
    Colour out{{255, 255, 255}}, in{}, result{};
    int32_t out_weight = kFullAlpha - kTimelineStep * t, in_weight = -1;
    for (uint32_t k = 0; !timeline_end(rdram, timeline(k)); k++) {
        const uint32_t r = timeline(k);
        // The last frame still counts here, unlike in func_80095A74.
        if (t < xlate::read(rdram, r, TimelineRecord::first) || t > xlate::read(rdram, r, TimelineRecord::last)) {
            continue;
        }
        if (t < xlate::read(rdram, r, TimelineRecord::faded_in)) {
            in = colour_of(rdram, r);
            in_weight = kTimelineStep * (t - xlate::read(rdram, r, TimelineRecord::first));
        } else if (t < xlate::read(rdram, r, TimelineRecord::fade_out)) {
            // A held colour ends the search and cancels an incoming one found earlier in the
            // table, so it is returned unmixed.
            result = colour_of(rdram, r);
            in_weight = -1;
            break;
        } else {
            out = colour_of(rdram, r);
            out_weight = kFullAlpha - kTimelineStep * (t - xlate::read(rdram, r, TimelineRecord::fade_out));
        }
    }
    // From frame 304 on the outgoing colour is returned at full strength, ahead of a held or
    // incoming one. It is white unless the loop met a record past its fade_out.
    if (t >= kTimelineWhiteEnd) {
        return out;
    }
    if (in_weight >= 0) {
        for (uint32_t i = 0; i < 3; i++) {
            // Five frames into two ramps that began together the weights are 175 and 80, so white
            // going to black gives 175 * 255 / 256 = 174. The weights add up to 255 but the
            // divisor is 256, so white mixed with white comes out as 254.
            result.c[i] = (out_weight * out.c[i] + in_weight * in.c[i]) / 256;
        }
    }
    return result;
}

} // namespace

extern "C" void func_80095C44(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const StackFrame stack(ctx, kFrame);
    // The fill is opaque and hides whatever was put before it, so it has to precede the pictures
    // and the text.
    const Colour c = timeline_colour(rdram, attract_frame(rdram));
    fill(rdram, ctx, stack, cell, static_cast<uint32_t>(c.c[0]), static_cast<uint32_t>(c.c[1]),
         static_cast<uint32_t>(c.c[2]), kFullAlpha);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80095C44, 0x1EC, func_80095C44);

extern "C" void func_80095E30(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const auto a = static_cast<int32_t>(arg(ctx, 1));
    const StackFrame stack(ctx, kFrame);
    // The white goes down even while the picture is loading. The picture then lies centred on it
    // with the same alpha, leaving a border of 80 columns and 40 lines.
    fill(rdram, ctx, stack, cell, 255, 255, 255, a);
    put_list(rdram, cell, rom::kLayerSetUpList);
    put_list(rdram, cell, rom::kVertexDrawingEnd);
    put_black(rdram, cell, a);
    const uint32_t texels = call(func_800B769C, rdram, ctx, cell, kWhitePicture);
    if (texels != 0) {
        blit(rdram, ctx, stack, cell, texels, 0, 80, 40, 320, 320, 160);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80095E30, 0x10C, func_80095E30);

extern "C" void func_80095F3C(uint8_t* rdram, xlate_context* ctx) {
    picture_fade(rdram, ctx, kFadePicture1);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80095F3C, 0xF0, func_80095F3C);

extern "C" void func_8009602C(uint8_t* rdram, xlate_context* ctx) {
    picture_fade(rdram, ctx, kFadePicture2);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009602C, 0xF0, func_8009602C);

namespace {

// The edge speeds up by one a frame toward its target and stops on it.
template <typename Position, typename Target, typename Speed>
void move_edge(uint8_t* rdram, Position position, Target target, Speed speed) {
    auto p = xlate::read(rdram, layers(), position);
    const auto t = xlate::read(rdram, layers(), target);
    auto v = xlate::read(rdram, layers(), speed);
    if (p == t) {
        return;
    }
    // The steps grow 1, 2, 3 and so on. From 240 to 0 the edge stands at 240 - 231 = 9 after 21
    // frames; the next step of 22 would pass the target, so it lands on 0.
    v = static_cast<int16_t>(v + (p < t ? 1 : -1));
    p = static_cast<int16_t>(p + v);
    // The test goes by the sign of the speed, so it catches an overshoot in both directions. A
    // target set behind a moving edge can meet it too, and the edge then jumps there at once. The
    // speed is cleared so that the next move starts from rest.
    if ((v < 0 && t >= p) || (v > 0 && p >= t)) {
        p = t;
        v = 0;
    }
    xlate::write(rdram, layers(), position, p);
    xlate::write(rdram, layers(), speed, v);
}

int32_t display_mode(const uint8_t* rdram) {
    return xlate::read(rdram, kMenuGlobals.address, MenuGlobals::display_mode);
}
bool four_models(const uint8_t* rdram) {
    return xlate::read(rdram, kModelSwitch.address, ModelSwitch::four_models) != 0;
}

// Picture 219 rises by 8 and holds at 255; from a negative value it rises
// toward 0, drawn at its magnitude, and stops there.
void step_picture_fade_1(uint8_t* rdram, xlate_context* ctx, uint32_t cell) {
    const int32_t v = xlate::read(rdram, layers(), L::picture_fade_1);
    if (v == 0) {
        return;
    }
    // A start at 1 is drawn at 9, 17 and so on up to 255. A start at -255 is drawn at 247 and
    // sinks to 0, which also switches the fade off, since 0 returns above.
    int32_t n = v + kFadeStep;
    int32_t shown = n;
    if (v > 0) {
        n = shown = n >= 256 ? kFullAlpha : n;
    } else if (n > 0) {
        n = shown = 0;
    } else {
        shown = -n;
    }
    xlate::write(rdram, layers(), L::picture_fade_1, n);
    call(func_80095F3C, rdram, ctx, cell, static_cast<uint32_t>(shown));
}
void step_picture_fade_2(uint8_t* rdram, xlate_context* ctx, uint32_t cell) {
    const int32_t v = xlate::read(rdram, layers(), L::picture_fade_2);
    if (v == 0) {
        return;
    }
    // There is no fading-out half here: a positive level climbs to 255 and stays there until
    // something else changes it.
    const int32_t n = v + kFadeStep >= 256 ? kFullAlpha : v + kFadeStep;
    xlate::write(rdram, layers(), L::picture_fade_2, n);
    call(func_8009602C, rdram, ctx, cell, static_cast<uint32_t>(n));
}

// Beneath the picture fades and the text items: black in the screens, or
// the timeline's colour in the attract sequence.
void put_background(uint8_t* rdram, xlate_context* ctx, uint32_t cell, int32_t f) {
    // put_attract_pictures tests the same two switches, so the timeline's colour and its pictures
    // are drawn in the same mode. In the screens a level of 0 or more adds nothing at this depth.
    if (display_mode(rdram) != 0 || four_models(rdram)) {
        if (f < -255) {
            // Passing -256 instead of f keeps the backdrop black; f = -300 would give grey 44.
            fade_fill(rdram, ctx, cell, -256);
        } else if (f < 0) {
            fade_fill(rdram, ctx, cell, f);
        }
    } else {
        call(func_80095C44, rdram, ctx, cell);
    }
}

void put_attract_pictures(uint8_t* rdram, xlate_context* ctx, uint32_t cell) {
    if (four_models(rdram)) {
        const int32_t t = attract_frame(rdram);
        if (t < kWhiteFillFrames) {
            call(func_80095E30, rdram, ctx, cell, static_cast<uint32_t>(kWhiteFillStart - kTimelineStep * t));
        }
    } else if (display_mode(rdram) == 0) {
        call(func_80095A74, rdram, ctx, cell);
    }
}

void put_caption(uint8_t* rdram, xlate_context* ctx, uint32_t cell) {
    // The field holds the address of the text. An empty text draws nothing and leaves the alpha
    // where it was.
    if (xlate::rd_u8(rdram, xlate::read(rdram, layers(), L::caption)) == 0) {
        return;
    }
    const int32_t a = xlate::read(rdram, layers(), L::caption_alpha);
    call(func_80093744, rdram, ctx, cell, static_cast<uint32_t>(a));
    // The alpha is drawn first and raised afterwards, so a caption starting at 0 is drawn at 0, 16
    // and so on to 240, then at 255.
    xlate::write(rdram, layers(), L::caption_alpha, a + kCaptionStep >= kFullAlpha ? kFullAlpha : a + kCaptionStep);
}

} // namespace

// Fade level F: 1..255 whitens the whole frame over everything; in the
// screens -255..-1 darkens beneath the picture fades and text items, below
// -255 blacks the frame out beneath them and whitens it over all with
// alpha -F - 256; 256 and over give the set-up panel's grey F - 256.
extern "C" void func_8009611C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), node = arg(ctx, 1);
    const auto level = static_cast<int32_t>(arg(ctx, 2));
    const StackFrame stack(ctx, kFrame);
    // The cell holds the address of the next command, so the node must take it before the first
    // command is put, or its list would begin too late.
    xlate::write(rdram, node, engine::SceneNode::display_list, xlate::rd_u32(rdram, cell));
    // Level 300 splits into 255, a fully white frame, and grey 300 - 256 = 44 for the panel.
    const int32_t f = level < 256 ? level : kFullAlpha;
    const int32_t grey = level >= 256 ? level - 256 : 0;
    put_list(rdram, cell, rom::kLayerSetUpList);
    call(func_8009104C, rdram, ctx, cell);
    // Commands are drawn in the order they are put, so the calls from here on run from the bottom
    // layer to the top: background, picture fades, text, attract pictures, whitening, caption,
    // panel. Moving one changes what covers what.
    put_background(rdram, ctx, cell, f);
    step_picture_fade_1(rdram, ctx, cell);
    step_picture_fade_2(rdram, ctx, cell);
    draw_text_requests(rdram, ctx, cell);
    // Each call of this routine advances the edges by one step, so their speed depends on its
    // running once a frame. func_80096654 reads the positions for its scissor.
    move_edge(rdram, L::position_a, L::target_a, L::speed_a);
    move_edge(rdram, L::position_b, L::target_b, L::speed_b);
    put_attract_pictures(rdram, ctx, cell);
    if (f > 0) {
        fade_fill(rdram, ctx, cell, f);
    } else if (f < -255) {
        // At f = -300 this lays white at alpha 44 over the black put down earlier; at -256 the
        // alpha is 0, and at -511 it reaches 255.
        fade_fill(rdram, ctx, cell, -f - 256);
    }
    put_caption(rdram, ctx, cell);
    if (const int32_t panel = xlate::read(rdram, layers(), L::panel_alpha); panel != 0) {
        call(func_80093880, rdram, ctx, cell, static_cast<uint32_t>(grey), static_cast<uint32_t>(panel));
    }
    put_command(rdram, cell, dl::end_list());
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009611C, 0x4A8, func_8009611C);

extern "C" void func_800965C4(uint8_t* rdram, xlate_context*) {
    xlate::write(rdram, layers(), L::position_a, int16_t{0});
    xlate::write(rdram, layers(), L::target_a, int16_t{0});
    xlate::write(rdram, layers(), L::position_b, int16_t{240});
    xlate::write(rdram, layers(), L::target_b, int16_t{240});
    xlate::write(rdram, layers(), L::speed_a, int16_t{0});
    xlate::write(rdram, layers(), L::speed_b, int16_t{0});
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800965C4, 0x50, func_800965C4);

extern "C" void func_80096614(uint8_t* rdram, xlate_context* ctx) {
    const auto a = static_cast<int32_t>(arg(ctx, 0)), b = static_cast<int32_t>(arg(ctx, 1));
    // A negative argument leaves that edge's target alone, so a caller can move one edge without
    // knowing the other's target.
    if (a >= 0) {
        xlate::write(rdram, layers(), L::target_a, static_cast<int16_t>(a));
    }
    if (b >= 0) {
        xlate::write(rdram, layers(), L::target_b, static_cast<int16_t>(b));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80096614, 0x20, func_80096614);

extern "C" void func_80096634(uint8_t* rdram, xlate_context* ctx) {
    // Argument 0 asks for edge a, a nonzero one for edge b. The result is the present position,
    // which differs from the target while the edge is moving.
    const int16_t p =
        arg(ctx, 0) != 0 ? xlate::read(rdram, layers(), L::position_b) : xlate::read(rdram, layers(), L::position_a);
    ctx->r2 = xlate::n64_reg(widened(p));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80096634, 0x20, func_80096634);

namespace {

// The highlight follows a new view only once it has faded out.
int32_t step_highlight(uint8_t* rdram, uint32_t view) {
    const uint32_t h = kHighlight.address;
    int32_t alpha = xlate::read(rdram, h, Highlight::alpha);
    // From 255 a change of view takes 32 frames: 31 steps lead down to 7, the next gives -1, which
    // is held at 0, and the new view is stored. It starts to fade in on the following frame. The
    // depth is refreshed for a matching view alone, so a highlight on its way out keeps its last
    // one.
    if (xlate::read(rdram, h, Highlight::view) == view) {
        alpha = alpha + kFadeStep >= kFullAlpha ? kFullAlpha : alpha + kFadeStep;
        xlate::write(rdram, h, Highlight::depth, xlate::rd_u32(rdram, kCameraDepth.address));
    } else {
        alpha -= kFadeStep;
        if (alpha <= 0) {
            alpha = 0;
            xlate::write(rdram, h, Highlight::view, view);
        }
    }
    xlate::write(rdram, h, Highlight::alpha, alpha);
    return alpha;
}

// M (at `matrix`) from angles in degrees, scale 1 and a translation.
void place(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t matrix, const float angle[3],
           const float at[3]) {
    // The matrix and the three angles take the four register arguments, so the scale and the
    // translation follow on the stack.
    stack.set_argument(rdram, 0, float_word(1.0f));
    for (uint32_t k = 0; k < 3; k++) {
        stack.set_argument(rdram, 1 + k, float_word(at[k]));
    }
    call(func_8001C4F0, rdram, ctx, matrix, float_word(angle[0]), float_word(angle[1]), float_word(angle[2]));
}

} // namespace

// The highlight's list, drawn with the node's matrix inside the curtains'
// opening; v0 = its alpha.
extern "C" void func_80096654(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), node = arg(ctx, 1), view = arg(ctx, 2);
    const StackFrame stack(ctx, kHighlightFrame);
    // Has to come before the view is read, because this step replaces the stored view once the old
    // highlight has faded out.
    const int32_t alpha = step_highlight(rdram, view);
    // Angles and translation come from the stored view, not from the argument, so a highlight that
    // is fading out stays in its old place.
    const uint32_t h = xlate::read(rdram, kHighlight.address, Highlight::view);
    float angle[3], at[3];
    for (uint32_t k = 0; k < 3; k++) {
        angle[k] = static_cast<float>(xlate::read(rdram, h, ScreenView::angle, k));
        at[k] = static_cast<float>(xlate::read(rdram, h, ScreenView::translation, k));
    }
    const uint32_t m1 = stack.at(0x20), m2 = stack.at(0x60);
    place(rdram, ctx, stack, m1, angle, at);
    // The second matrix has no rotation and shifts by 500 along z.
    const float none[3] = {0.0f, 0.0f, 0.0f}, away[3] = {0.0f, 0.0f, kHighlightDistance};
    place(rdram, ctx, stack, m2, none, away);
    call(func_80002004, rdram, ctx, m2, m1, xlate::address_of(node, engine::SceneNode::local_matrix));
    xlate::write(rdram, node, engine::SceneNode::display_list, xlate::rd_u32(rdram, cell));
    if (xlate::read(rdram, kSceneWords.address, SceneWords::scene_state) == kBlackedOutState) {
        // Level -256 is opaque black, put before the highlight's list so that it lies beneath it.
        fade_fill(rdram, ctx, cell, -256);
    }
    put_command(rdram, cell, dl::call_list(physical_texture(rom::kHighlightList.address)));
    const int16_t a = xlate::read(rdram, kOverlayLayers.address, L::position_a);
    const int16_t b = xlate::read(rdram, kOverlayLayers.address, L::position_b);
    // Scissor bounds are in quarter pixels: edges at 60 and 180 give 240 to 720. Once the edges
    // meet or cross, the rectangle is empty and nothing drawn under it appears. The setting stays
    // in force after this list until another scissor command replaces it.
    put_command(rdram, cell,
                a < b ? dl::scissor(dl::kScissorAllLines, 0, 4 * a, 4 * kScreenWidth, 4 * b)
                      : dl::scissor(dl::kScissorAllLines, 0, 0, 0, 0));
    put_command(rdram, cell, dl::end_list());
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(alpha));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80096654, 0x28C, func_80096654);
