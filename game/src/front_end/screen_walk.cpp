// The screens' frame: the pulse, this frame's buffer halves, the menus'
// input, every drawn screen's elements animated, placed and drawn, the exit
// fade, the highlight, the zoom, the help texts, and the frame's result.
#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/scene_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/images.h"
#include "game/front_end/menu_flow_records.h"
#include "game/front_end/menu_input.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/overlay_layers.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/screens.h"
#include "game/front_end/text_items.h"
#include "game/front_end/transitions.h"
#include "game/rom_data.h"
#include "pending_routines.h"
#include "screen_lists.h"
#include "screen_setup.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

constexpr uint32_t kFrame = 0x48;
constexpr uint32_t kPose = 0x20;
constexpr uint32_t kListHalf = 0x8000;
constexpr uint32_t kVertexHalf = 0x2000;
constexpr int32_t kFadeStep = 24;
// The end lies 255 above kFadeRise, so the overlay level tops out at 255 when the counter stops.
// kLeaveAtOnce lies past the end, so step_fade leaves it as it is and result_of_frame can tell it
// apart.
constexpr int32_t kFadeEnd = 1055;
constexpr int32_t kFadeRise = 800;
constexpr int32_t kLeaveAtOnce = 2110;
constexpr uint32_t kLastScreenIndex = 35;
constexpr uint32_t kOverlayLayersTop = 240;

uint32_t driver() {
    return kScreenDriver.address;
}
uint32_t list_cell() {
    return xlate::address_of(driver(), ScreenDriver::list_pointer);
}
uint32_t current_index(const uint8_t* rdram) {
    return static_cast<uint32_t>(xlate::read(rdram, kMenuGlobals.address, MenuGlobals::screen));
}
int32_t exit_fade(const uint8_t* rdram) {
    return xlate::read(rdram, kMenuGlobals.address, MenuGlobals::state);
}
uint32_t descriptor_of(const uint8_t* rdram, uint32_t s) {
    return xlate::read(rdram, s, FrontEndScreen::descriptor);
}

// A triangle wave 0..254..0 from a counter that falls faster in its upper half.
void step_pulse(uint8_t* rdram) {
    // The counter is a byte and wraps: c = 1 with one tick steps by 2 to 255, where the level is 0
    // again. From 255 down to 128 the level climbs quickly to 254, then it sinks slowly as the
    // counter nears 0.
    const uint8_t c = xlate::read(rdram, driver(), ScreenDriver::pulse_counter);
    const int32_t ticks = xlate::read(rdram, kFrameTicks.address, FrameTicks::ticks);
    const int32_t step = ticks * ((c & 0x80) != 0 ? 8 : 2);
    const auto n = static_cast<uint8_t>(c - step);
    xlate::write(rdram, driver(), ScreenDriver::pulse_counter, n);
    // The cast keeps the low byte: n = 121 gives 242, n = 128 gives -258, kept as 254, and n = 255
    // gives -512, kept as 0.
    const auto level = static_cast<uint8_t>((n & 0x80) == 0 ? 2 * n : -2 * n - 2);
    xlate::write(rdram, driver(), ScreenDriver::pulse, level);
}

// This frame's halves; the list half opens with an end command.
void take_buffer_halves(uint8_t* rdram) {
    // Flips between 0 and 1, so the half the previous frame wrote stays untouched while this one
    // is built.
    const uint32_t h = xlate::read(rdram, driver(), ScreenDriver::list_half) ^ 1;
    xlate::write(rdram, driver(), ScreenDriver::list_half, h);
    xlate::write(rdram, driver(), ScreenDriver::list_pointer,
                 xlate::read(rdram, driver(), ScreenDriver::list_buffer) + kListHalf * h);
    xlate::write(rdram, driver(), ScreenDriver::vertex_pointer,
                 xlate::read(rdram, driver(), ScreenDriver::vertex_buffer) + kVertexHalf * h);
    // Goes through the pointer cell, so the cell must already point at the new half.
    put_command(rdram, list_cell(), dl::end_list());
}

void walk_screen(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t i) {
    const uint32_t s = kScreens.at(i);
    const uint32_t d = descriptor_of(rdram, s);
    const bool current = i == current_index(rdram);
    const bool settled = xlate::read(rdram, s, FrontEndScreen::view) == xlate::read(rdram, d, ScreenDescriptor::view);
    const uint32_t node = FrontEndScreen::node.at(s);
    // func_8009912C is asked just for a screen that is neither current nor settled in its
    // descriptor's view. On 0 the child link is cleared and the elements are neither animated nor
    // drawn this frame.
    if (!settled && !current && call(func_8009912C, rdram, ctx, s) == 0) {
        xlate::write(rdram, node, engine::SceneNode::first_child, 0u);
        return;
    }
    // Links the elements again, since an earlier frame may have cleared the link.
    const uint32_t first = xlate::read(rdram, s, FrontEndScreen::first_element);
    xlate::write(rdram, node, engine::SceneNode::first_child, ScreenElement::node.at(first));
    // Position 2 with the camera at 100.5 gives 768 - 100.5 = 667.5, stored as 667: the fraction
    // is dropped towards zero.
    const float depth = static_cast<float>(kScreenDepth * xlate::read(rdram, s, FrontEndScreen::position)) -
                        xlate::read(rdram, kCameraDepth.address, CameraDepth::z);
    xlate::write(rdram, s, FrontEndScreen::depth_offset, static_cast<int16_t>(xlate::trunc_w(depth)));
    for (uint32_t j = 0; j < xlate::read(rdram, d, ScreenDescriptor::element_count); j++) {
        const uint32_t e = first + ScreenElement::size * j;
        const int16_t cursor = xlate::read(rdram, s, FrontEndScreen::cursor);
        const int16_t linked =
            xlate::read(rdram, xlate::read(rdram, e, ScreenElement::definition), ElementDefinition::linked);
        // Bits: 1 current screen, 2 cursor on this element, 4 screen settled, 8 cursor on the
        // element this one names as linked. The cursor's element on a settled current screen gets
        // 7, unless it is linked to itself.
        const uint32_t flags = (current ? 1u : 0u) | (static_cast<int32_t>(j) == cursor ? 2u : 0u) |
                               (settled ? 4u : 0u) | (cursor == linked ? 8u : 0u);
        // The fifth argument goes on the stack, as the element, flags, pose and zoom take the four
        // registers. The zoom is passed as its raw 32 bits, not converted to an integer.
        stack.set_argument(rdram, 0, s);
        call(func_80097F94, rdram, ctx, e, flags, stack.at(kPose),
             xlate::rd_u32(rdram, xlate::address_of(driver(), ScreenDriver::zoom)));
        // Takes the same pose area, so it has to follow the call above for this very element; the
        // next element reuses the space.
        call(func_800978E8, rdram, ctx, e, stack.at(kPose));
    }
}

// The exit fade counts up to 1055 and lifts the overlay layers' level over
// its last 255 steps; at rest the level falls back to 0.
int32_t step_fade(uint8_t* rdram) {
    // One step per call, whatever the tick count: 790 becomes 814 with level 14, and 1040 is
    // capped at 1055 with level 255. A counter below 0, or already at 1055 or more, leaves both
    // values alone.
    int32_t e = exit_fade(rdram);
    auto f = static_cast<int32_t>(xlate::read(rdram, driver(), ScreenDriver::fade));
    if (e >= 1 && e < kFadeEnd) {
        e = e + kFadeStep < kFadeEnd ? e + kFadeStep : kFadeEnd;
        xlate::write(rdram, kMenuGlobals.address, MenuGlobals::state, e);
        // A negative level is kept as it is while the counter climbs.
        if (f >= 0) {
            f = e >= kFadeRise ? e - kFadeRise : 0;
        }
    } else if (e == 0 && f > 0) {
        f = f - kFadeStep > 0 ? f - kFadeStep : 0;
    }
    xlate::write(rdram, driver(), ScreenDriver::fade, static_cast<uint32_t>(f));
    return f;
}

void request_help(uint8_t* rdram, xlate_context* ctx, int32_t fade) {
    // Any nonzero fade holds the texts back, a negative one included.
    if (call(func_800B85EC, rdram, ctx, -1, -1) != 0 || fade != 0) {
        return;
    }
    const uint32_t s = xlate::read(rdram, driver(), ScreenDriver::current_screen);
    call(func_80094254, rdram, ctx, xlate::read(rdram, descriptor_of(rdram, s), ScreenDescriptor::title), 0);
    const uint32_t e = xlate::read(rdram, driver(), ScreenDriver::current_element);
    // The element's own text waits for the zoom to reach 1.0 and the element to be fully opaque;
    // the title above does not.
    if (xlate::read(rdram, driver(), ScreenDriver::zoom) >= 1.0f &&
        xlate::read(rdram, e, ScreenElement::alpha) == 255) {
        call(func_80094254, rdram, ctx, xlate::read(rdram, e, ScreenElement::help), 0);
    }
}

int32_t leave(uint8_t* rdram) {
    // A negative title counter also sets the display mode to -1 before the screens end with 1.
    if (xlate::read(rdram, kMenuFrameWords.address, MenuFrameWords::title_counter) < 0) {
        xlate::write(rdram, kMenuGlobals.address, MenuGlobals::display_mode, -1);
    }
    return 1;
}

int32_t result_of_frame(uint8_t* rdram, xlate_context* ctx) {
    // Read again after step_fade has stored its step, so the frame that reaches 1055 can already
    // end the screens.
    const int32_t e = exit_fade(rdram);
    if (e >= kFadeEnd) {
        const uint32_t current = current_index(rdram);
        if (e == kLeaveAtOnce) {
            return leave(rdram);
        }
        // The counter alone does not end screen 35: the result stays 35 until func_800B85EC
        // returns nonzero.
        if (current == kLastScreenIndex) {
            return call(func_800B85EC, rdram, ctx, -1, -1) != 0 ? leave(rdram) : static_cast<int32_t>(current);
        }
        // Past 1055, apart from 2110, the fade holds and the result is the screen's index.
        return e == kFadeEnd ? leave(rdram) : static_cast<int32_t>(current);
    }
    if (e < 0) {
        return -1;
    }
    func_800B6778(rdram, ctx);
    call(func_80096614, rdram, ctx, 0, kOverlayLayersTop);
    return 0;
}

} // namespace

// The screens' frame; v0 = 0 while they run, 1 to leave, -1 while frozen,
// or the current screen while the fade holds on it.
extern "C" void func_80099238(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kFrame);
    step_pulse(rdram);
    take_buffer_halves(rdram);
    // Input runs before the current screen is looked up, so a screen or cursor it changes counts
    // in this same frame.
    func_800A9910(rdram, ctx);
    const uint32_t s = kScreens.at(current_index(rdram));
    xlate::write(rdram, driver(), ScreenDriver::current_screen, s);
    xlate::write(rdram, driver(), ScreenDriver::current_element,
                 xlate::read(rdram, s, FrontEndScreen::first_element) +
                     ScreenElement::size * static_cast<uint32_t>(xlate::read(rdram, s, FrontEndScreen::cursor)));
    for (uint32_t i = 0; i < kScreenCount; i++) {
        walk_screen(rdram, ctx, stack, i);
    }
    const int32_t fade = step_fade(rdram);
    call(func_8009611C, rdram, ctx, list_cell(), ScreenDriver::overlay_node.at(driver()), static_cast<uint32_t>(fade));
    const uint32_t view = rom::kScreenViews.address +
                          ScreenView::size * xlate::read(rdram, descriptor_of(rdram, s), ScreenDescriptor::view);
    call(func_80096654, rdram, ctx, list_cell(), ScreenDriver::highlight_node.at(driver()), view);
    const float zoom = xlate::read(rdram, driver(), ScreenDriver::zoom);
    // Growth ends with the first value above 1.0. It runs ahead of request_help, whose test
    // against 1.0 therefore sees this frame's value.
    if (zoom <= 1.0f) {
        const double grown = static_cast<double>(zoom) + xlate::rd_f64(rdram, rom::kZoomStep.address);
        xlate::write(rdram, driver(), ScreenDriver::zoom, static_cast<float>(grown));
    }
    request_help(rdram, ctx, fade);
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(result_of_frame(rdram, ctx)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80099238, 0x508, func_80099238);
