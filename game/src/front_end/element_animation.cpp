// One frame of an element's animation: its pose from the screen's offsets,
// the alpha fade, the brightness that marks the selection, the bounce, the
// slot move and the class motions that turn the slot offset into a
// translation, a rotation or a scale; and the place swap of two elements.
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/front_end/element_drawers.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/menu_flow_records.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/screens.h"
#include "game/rom_data.h"
#include "pending_routines.h"
#include "screen_setup.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;

namespace {

// One element, number 2 of screen 22, gets special treatment when its slot move ends; see
// end_move.
constexpr uint32_t kFarScreen = 22;
constexpr uint32_t kFarScreenElement = 2;
constexpr uint8_t kOpaque = 255;
constexpr float kFullBright = 255.0f;
constexpr float kHalfBright = 128.0f;
constexpr int16_t kDimmed = 128;
// The lowest value a bounce may reach; at -20 the pose is scaled by 1.2.
constexpr int16_t kBounceFloor = -20;
constexpr int16_t kSwapEnd = 32;
// Read as a range this would run from 15 to 0, which is empty, so the value is free to mean that
// targets do not wrap.
constexpr uint16_t kNoRange = 0xF0;
constexpr uint16_t kGridType = 0x1000;
constexpr int16_t kPairAction = 1053;
constexpr int16_t kTableAction = 1066;
constexpr int32_t kTeamColumnBit = 8;

uint32_t driver() {
    return kScreenDriver.address;
}
int32_t ticks(const uint8_t* rdram) {
    return xlate::read(rdram, kFrameTicks.address, FrameTicks::ticks);
}
int32_t half_ticks(const uint8_t* rdram) {
    return xlate::read(rdram, kFrameTicks.address, FrameTicks::half_ticks);
}
uint16_t flags_of(const uint8_t* rdram, uint32_t e) {
    return xlate::read(rdram, e, ScreenElement::flags);
}
bool has(uint16_t flags, ElementFlags f) {
    return (flags & static_cast<uint16_t>(f)) != 0;
}
uint32_t definition_of(const uint8_t* rdram, uint32_t e) {
    return xlate::read(rdram, e, ScreenElement::definition);
}
// Tests the flags of the shared definition, not those of the element itself, which the overload
// above takes.
bool has(const uint8_t* rdram, uint32_t e, DefinitionFlags f) {
    return (xlate::read(rdram, definition_of(rdram, e), ElementDefinition::flags) & static_cast<uint16_t>(f)) != 0;
}
// The type word packs two values: the kind in the high byte and an index in the low one. Type
// 0x4302 is kind 0x43 with index 2.
uint32_t kind_of(const uint8_t* rdram, uint32_t e) {
    return xlate::read(rdram, e, ScreenElement::type) >> 8;
}
// Speeds and steps are stored in unsigned bytes but can be negative: a stored 0xFF means -1.
int8_t signed_byte(uint8_t b) {
    return static_cast<int8_t>(b);
}

// Builds the pose afresh from the element's and the screen's positions. The later steps add to it
// or multiply it, so without this reset their shifts, turns and scales would pile up from frame to
// frame.
void set_pose(uint8_t* rdram, uint32_t e, uint32_t p, uint32_t s) {
    const float x = xlate::read(rdram, e, ScreenElement::x) + xlate::read(rdram, s, FrontEndScreen::x_offset);
    const float y = xlate::read(rdram, e, ScreenElement::y) + xlate::read(rdram, s, FrontEndScreen::y_offset);
    // The correction is subtracted in double precision and rounded to float once, when it is
    // stored; doing it in float could give a slightly different y.
    const double corrected = static_cast<double>(y) - xlate::rd_f64(rdram, rom::kPoseYCorrection.address);
    xlate::write(rdram, p, ElementPose::x, x);
    xlate::write(rdram, p, ElementPose::y, static_cast<float>(corrected));
    xlate::write(rdram, p, ElementPose::z, static_cast<float>(xlate::read(rdram, s, FrontEndScreen::depth_offset)));
    for (uint32_t k = 0; k < 3; k++) {
        xlate::write(rdram, p, ElementPose::angle, k, 0.0f);
    }
    xlate::write(rdram, p, ElementPose::scale, 1.0f);
}

// One step of a value towards its target; one that would pass it stops on it
// and loses its speed, one that lands on it keeps the speed.
template <typename T>
void approach(T& value, int32_t& speed, T target) {
    // From 250 towards 255 at speed 10 the next value would be 260, so it becomes 255 and the
    // speed 0. At speed 5 it lands exactly and the speed stays 5. A value already on the target
    // takes neither branch. The speed counts as a distance towards the target, whichever side the
    // value is on.
    if (value < target) {
        const T next = value + static_cast<T>(speed);
        value = next > target ? target : next;
        speed = next > target ? 0 : speed;
    } else if (value > target) {
        const T next = value - static_cast<T>(speed);
        value = next < target ? target : next;
        speed = next < target ? 0 : speed;
    }
}

// Fades with growing speed and returns the new alpha, which the caller uses to tell whether the
// element can be seen at all. With 2 ticks a frame, starting from 0 at rest, alpha goes 2, 6, 12
// and so on.
uint8_t step_alpha(uint8_t* rdram, uint32_t e, uint8_t target) {
    auto alpha = static_cast<int32_t>(xlate::read(rdram, e, ScreenElement::alpha));
    if (alpha == target) {
        return target;
    }
    int32_t speed = signed_byte(xlate::read(rdram, e, ScreenElement::alpha_speed));
    // While the screen-changed word is set, the speed grows by the half ticks instead, which makes
    // the fade gentler.
    const bool slow = xlate::read(rdram, kScreenHistory.address, ScreenHistory::screen_changed) != 0;
    speed += slow ? half_ticks(rdram) : ticks(rdram);
    approach(alpha, speed, static_cast<int32_t>(target));
    xlate::write(rdram, e, ScreenElement::alpha, static_cast<uint8_t>(alpha));
    xlate::write(rdram, e, ScreenElement::alpha_speed, static_cast<uint8_t>(speed));
    return static_cast<uint8_t>(alpha);
}

// The selection's brightness: the pulse's level as the definition asks.
float pulse_brightness(const uint8_t* rdram, uint32_t e) {
    const int32_t pulse = xlate::read(rdram, driver(), ScreenDriver::pulse);
    if (has(rdram, e, DefinitionFlags::fixed_pulse)) {
        return xlate::rd_f32(rdram, rom::kFixedPulse.address);
    }
    // A fixed pulse wins over a bright one. For a pulse of 100 the bright form gives 228 and the
    // ordinary form 177, so the ordinary one swings half as far.
    return static_cast<float>(has(rdram, e, DefinitionFlags::bright_pulse) ? pulse + 128 : pulse / 2 + 127);
}

// The brightness to reach and how to get there: at_once writes it in this frame, otherwise
// step_brightness approaches it over several frames.
struct Brightness {
    float target;
    bool at_once;
};

// The menus' selected row and column.
bool selected_row(const uint8_t* rdram, int32_t p) {
    return p == xlate::read(rdram, engine::kGameSetup.address, engine::GameSetupRecord::first_participant);
}
bool selected_column(const uint8_t* rdram, int32_t p) {
    return p == xlate::read(rdram, engine::kGameSetup.address, engine::GameSetupRecord::second_participant);
}

// The last resort of brightness_target, reached when none of its overrides applied. The low byte
// of the type, p, is compared with the selected participants or passed on as an index; what
// current points at is the element now selected in the driver.
Brightness by_kind(uint8_t* rdram, xlate_context* ctx, uint32_t e, float o) {
    const uint32_t kind = kind_of(rdram, e);
    const auto p = static_cast<int32_t>(xlate::read(rdram, e, ScreenElement::type) & 0xFF);
    const uint32_t current = xlate::read(rdram, driver(), ScreenDriver::current_element);
    const int16_t action = xlate::read(rdram, definition_of(rdram, current), ElementDefinition::action);
    const Brightness pulse{o, true};
    const Brightness full{kFullBright, false};
    const Brightness half{kHalfBright, false};
    // Follows the pulse level but eases towards it, unlike the other pulsing kinds, which take it
    // at once.
    if (kind == 0x64) {
        return {o, false};
    }
    if (kind == 0x50) {
        // The whole kind brightens or dims together, depending on whether the current element is
        // one of them.
        return kind_of(rdram, current) == 0x50 ? full : half;
    }
    if (kind == 0x7D) {
        return p == xlate::read(rdram, kScratchWords, PlaceSwapWords::selected) ? full : half;
    }
    if (kind == 0x11) {
        // The second participant is matched with bit 8 set: participant 3 lights the element with
        // index 11, while index 3 lights up if it equals the first participant.
        const int32_t team_column =
            xlate::read(rdram, engine::kGameSetup.address, engine::GameSetupRecord::second_participant) |
            kTeamColumnBit;
        return selected_row(rdram, p) || p == team_column ? pulse : full;
    }
    if (kind == 0x12 || kind == 0x13) {
        return selected_row(rdram, p) ? pulse : full;
    }
    // The action tested is that of the current element, not of e. Kind 0x23 falls through to full
    // brightness, and 0x33 has already been answered by brightness_target.
    if ((kind >= 0x20 && kind <= 0x3F) && kind != 0x23 && kind != 0x33) {
        return action == kTableAction && (selected_row(rdram, p) || selected_column(rdram, p)) ? pulse : full;
    }
    if (kind >= 0x40 && kind <= 0x4F && kind_of(rdram, current) == 0x0D) {
        if (kind != 0x43) {
            return half;
        }
        const auto count = static_cast<int32_t>(call(func_800A5D24, rdram, ctx, static_cast<uint32_t>(p)));
        // An entry whose count exceeds the connected number is darkened to 64, below the half
        // brightness of its neighbours; an equal count stays at full.
        return {count > xlate::read(rdram, kInputWords.address, InputWords::connected) ? 64.0f : kFullBright, false};
    }
    return full;
}

// The tests run in order of priority and the first match decides, so moving one changes which rule
// wins. The flags parameter comes from the caller and is distinct from f, the element's own flags.
Brightness brightness_target(uint8_t* rdram, xlate_context* ctx, uint32_t e, uint32_t flags) {
    const float o = pulse_brightness(rdram, e);
    const uint16_t f = flags_of(rdram, e);
    const bool opaque = xlate::read(rdram, e, ScreenElement::alpha) == kOpaque;
    const uint32_t current = xlate::read(rdram, driver(), ScreenDriver::current_element);
    if (has(f, ElementFlags::dimmed)) {
        return {kHalfBright, true};
    }
    // Matches the whole type, so index 0 of kind 0x10. The pulse level is handed to the called
    // routine as a 16-bit whole number, while the element itself heads for full brightness.
    if (xlate::read(rdram, e, ScreenElement::type) == kGridType) {
        call(func_800A1E60, rdram, ctx, static_cast<uint32_t>(xlate::trunc_w(o)) & 0xFFFF);
        return {kFullBright, false};
    }
    // Pulsing waits until the fade-in has reached 255. The alpha read here is this frame's,
    // because step_alpha has already run.
    if (opaque && has(f, ElementFlags::pulse)) {
        return {o, true};
    }
    // Rules out a highlight before the caller's flags are looked at. Under the pair action,
    // elements with bit 0x4 set are kept at full brightness too, the same bit that swap_step uses
    // for its crossing and return.
    if (has(rdram, e, DefinitionFlags::no_highlight) || kind_of(rdram, e) == 0x33 ||
        (xlate::read(rdram, definition_of(rdram, current), ElementDefinition::action) == kPairAction &&
         (f & 0x0004) != 0)) {
        return {kFullBright, false};
    }
    if (opaque && (flags & 0xA) != 0) {
        return {o, true};
    }
    return by_kind(rdram, ctx, e, o);
}

// Puts a fully faded element to rest, so that it does not reappear halfway through an old move or
// bounce. Both slots are taken from clamped_slot, so a target_slot written alone while alpha is 0
// is overwritten here.
void settle(uint8_t* rdram, uint32_t e, int32_t ts, float target) {
    xlate::write(rdram, e, ScreenElement::slot_offset, static_cast<int16_t>(ts));
    xlate::write(rdram, e, ScreenElement::slot_velocity, int16_t{0});
    xlate::write(rdram, e, ScreenElement::bounce_steps, uint8_t{0});
    xlate::write(rdram, e, ScreenElement::bounce, int16_t{0});
    const uint8_t clamped = xlate::read(rdram, e, ScreenElement::clamped_slot);
    xlate::write(rdram, e, ScreenElement::target_slot, clamped);
    xlate::write(rdram, e, ScreenElement::slot, clamped);
    xlate::write(rdram, e, ScreenElement::brightness, static_cast<int16_t>(xlate::trunc_w(target)));
}

// A bounce dips below 0 and springs back; the pose grows as the value falls.
void bounce(uint8_t* rdram, uint32_t e, uint32_t p) {
    int32_t value = xlate::read(rdram, e, ScreenElement::bounce);
    uint16_t f = flags_of(rdram, e);
    if (has(f, ElementFlags::bouncing)) {
        int32_t step = signed_byte(xlate::read(rdram, e, ScreenElement::bounce_steps));
        const int32_t old = value;
        value += step;
        // Below zero the step gains 8 a frame, a strong pull back up. From value 4 with step -4
        // the values run 0, -5, -2, and the next would be 9; having crossed zero from below, it
        // stops at 0.
        if (value < 0) {
            step += 8;
            if (value < kBounceFloor) {
                value = kBounceFloor;
                step = 0;
            }
        } else if (old < 0) {
            value = 0;
            step = 0;
        } else {
            step -= 1;
        }
        // Both must be zero. A value passing through 0 on its way down still has a step, and the
        // bounce has to go on.
        if (value == 0 && step == 0) {
            f &= static_cast<uint16_t>(~static_cast<uint16_t>(ElementFlags::bouncing));
        }
        xlate::write(rdram, e, ScreenElement::bounce, static_cast<int16_t>(value));
        xlate::write(rdram, e, ScreenElement::bounce_steps, static_cast<uint8_t>(step));
        xlate::write(rdram, e, ScreenElement::flags, f);
    }
    // Applied even when no bounce runs; the resting value 0 gives a factor of 1. A value of -20
    // gives 1.2 and a value of 10 gives 0.9.
    const double scale = (1.0 - value / 100.0) * xlate::read(rdram, p, ElementPose::scale);
    xlate::write(rdram, p, ElementPose::scale, static_cast<float>(scale));
}

void step_brightness(uint8_t* rdram, uint32_t e, float target) {
    const int16_t b = xlate::read(rdram, e, ScreenElement::brightness);
    // A whole-number target that was written at once already matches and ends the step here,
    // leaving the speed untouched.
    if (static_cast<float>(b) == target) {
        return;
    }
    // Brightness gains speed at twice the tick count, so it changes faster than alpha does for the
    // same ticks.
    int32_t speed = signed_byte(xlate::read(rdram, e, ScreenElement::brightness_speed)) + 2 * ticks(rdram);
    float value = b;
    approach(value, speed, target);
    xlate::write(rdram, e, ScreenElement::brightness, static_cast<int16_t>(xlate::trunc_w(value)));
    xlate::write(rdram, e, ScreenElement::brightness_speed, static_cast<uint8_t>(speed));
}

int16_t towards_target(const uint8_t* rdram, uint32_t e) {
    const auto half = static_cast<int16_t>(half_ticks(rdram));
    // Compares with the target as requested, before wrapping, so a step past the last slot keeps
    // moving forward instead of running back across the range.
    const bool below = xlate::read(rdram, e, ScreenElement::slot) < xlate::read(rdram, e, ScreenElement::target_slot);
    return below ? half : static_cast<int16_t>(-half);
}

// The slot a move ends on: a target past the wrap range's ends goes round.
uint8_t clamped_slot(uint16_t f, uint8_t target) {
    if ((f >> 8) == kNoRange) {
        return target;
    }
    // The top byte of the flags holds the range, first slot in the high four bits and last in the
    // low four. With 0x14 the range is 1 to 4: target 5 becomes 1 and target 0 becomes 4.
    const auto first = static_cast<uint8_t>(f >> 12);
    const auto last = static_cast<uint8_t>((f >> 8) & 0x0F);
    if (target > last) {
        return first;
    }
    return target < first ? last : target;
}

// Finishes a move by jumping to the offset of the wrapped slot, which drops any overshoot. After a
// wrap this is also the jump from beyond one end of the range to the other end.
void end_move(uint8_t* rdram, uint32_t e, int32_t cs, uint8_t target_alpha) {
    const uint8_t clamped = xlate::read(rdram, e, ScreenElement::clamped_slot);
    xlate::write(rdram, e, ScreenElement::target_slot, clamped);
    xlate::write(rdram, e, ScreenElement::slot, clamped);
    xlate::write(rdram, e, ScreenElement::slot_velocity, int16_t{0});
    xlate::write(rdram, e, ScreenElement::slot_offset, static_cast<int16_t>(cs));
    const uint16_t type = xlate::read(rdram, e, ScreenElement::type);
    // Elements of kind 0x10 other than index 0 disappear once their move is done; from the next
    // frame the invisible flag ends their animation early.
    if ((type >> 8) == 0x10 && (type & 0xFF) != 0) {
        xlate::write(rdram, e, ScreenElement::flags,
                     static_cast<uint16_t>(flags_of(rdram, e) | static_cast<uint16_t>(ElementFlags::invisible)));
    }
    const uint32_t far = xlate::read(rdram, kScreens.at(kFarScreen), FrontEndScreen::first_element) +
                         ScreenElement::size * kFarScreenElement;
    if (e == far) {
        // This element takes its final alpha as soon as it arrives instead of completing the fade.
        xlate::write(rdram, e, ScreenElement::alpha, target_alpha);
    }
}

// A nonzero velocity means a move is under way. The offset moves by the old velocity before that
// grows by step: with half ticks of 1 and a step of 3, the offsets from 0 are 1, 5 and 12.
void move_slot(uint8_t* rdram, uint32_t e, int32_t ts, int32_t cs, int32_t step, uint8_t target_alpha) {
    int32_t v = xlate::read(rdram, e, ScreenElement::slot_velocity);
    if (v != 0) {
        const int32_t offset = xlate::read(rdram, e, ScreenElement::slot_offset) + v;
        xlate::write(rdram, e, ScreenElement::slot_offset, static_cast<int16_t>(offset));
        v = v > 0 ? v + step : v - step;
        xlate::write(rdram, e, ScreenElement::slot_velocity, static_cast<int16_t>(v));
        // The end is tested against ts, the offset of the unwrapped target, and has to be passed:
        // landing exactly on it leaves the move running for another frame.
        if ((v < 0 && offset < ts) || (v > 0 && offset > ts)) {
            end_move(rdram, e, cs, target_alpha);
        }
        return;
    }
    const uint8_t target = xlate::read(rdram, e, ScreenElement::target_slot);
    if (target != xlate::read(rdram, e, ScreenElement::slot)) {
        // The frame that starts a move sets the velocity without shifting anything. The wrapped
        // slot is fixed here too and is not recomputed while the element moves.
        xlate::write(rdram, e, ScreenElement::slot_velocity, towards_target(rdram, e));
        xlate::write(rdram, e, ScreenElement::clamped_slot, clamped_slot(flags_of(rdram, e), target));
    }
}

void add(uint8_t* rdram, uint32_t p, uint32_t k, float by) {
    xlate::write(rdram, p, ElementPose::angle, k, xlate::read(rdram, p, ElementPose::angle, k) + by);
}
void scale_pose(uint8_t* rdram, uint32_t p, float by) {
    xlate::write(rdram, p, ElementPose::scale, xlate::read(rdram, p, ElementPose::scale) * by);
}

// A class turns the slot offset into its motion: a shift, a turn, a scale.
void class_motion(uint8_t* rdram, uint32_t e, uint32_t p) {
    // The low four bits of the class choose the motion and the bits 0x40 and 0x80 the axes it acts
    // on; both may be set, and in the scaling case neither matters.
    const uint8_t c = xlate::read(rdram, definition_of(rdram, e), ElementDefinition::image_class);
    const int32_t v = xlate::read(rdram, e, ScreenElement::slot_offset);
    const bool first_axis = (c & 0x40) != 0;
    const bool second_axis = (c & 0x80) != 0;
    // Turns a byte angle, 256 to the full circle, into whole degrees with the fraction cut off: 64
    // gives 90 and 1 gives 1.
    const auto turn = [](int32_t byte) { return static_cast<float>(xlate::trunc_w(byte * 180 / 128.0)); };
    switch (c & 0x0F) {
        case 1:
            if (first_axis) {
                xlate::write(rdram, p, ElementPose::y, xlate::read(rdram, p, ElementPose::y) + static_cast<float>(v));
            }
            if (second_axis) {
                xlate::write(rdram, p, ElementPose::x, xlate::read(rdram, p, ElementPose::x) + static_cast<float>(v));
            }
            return;
        case 5:
            if (first_axis) {
                // Same conversion as in the default case but turning the opposite way, and the
                // offset is not multiplied first.
                add(rdram, p, 0, -turn(v & 0xFF));
            }
            if (second_axis) {
                add(rdram, p, 1, -turn(v & 0xFF));
            }
            return;
        case 11:
            // Beyond 127 the element vanishes: its alpha and fade speed are cleared and its
            // velocity restarts from the smallest step. This runs after step_alpha, so the cleared
            // alpha stands until the next frame's fade.
            if (v > 127) {
                xlate::write(rdram, e, ScreenElement::alpha, uint8_t{0});
                xlate::write(rdram, e, ScreenElement::alpha_speed, uint8_t{0});
                xlate::write(rdram, e, ScreenElement::slot_velocity, towards_target(rdram, e));
                scale_pose(rdram, p, xlate::rd_f32(rdram, rom::kVanishedScale.address));
            } else {
                // The scale grows with the offset: 0 leaves the pose as it is, 48 doubles it and
                // -48 shrinks it to nothing.
                scale_pose(rdram, p, static_cast<float>((v + 48) / 48.0));
            }
            return;
        default: {
            // Class 2 turns four times as fast as the offset and class 3 twice; the rest follow it
            // directly. An offset of 16 becomes 64, or 90 degrees, for class 2 and 32, or 45
            // degrees, for class 3. The mask keeps the angle within one turn.
            const int32_t shift = (c & 0x0F) == 2 ? 2 : (c & 0x0F) == 3 ? 1 : 0;
            const float angle = turn((v << shift) & 0xFF);
            if (first_axis) {
                add(rdram, p, 0, angle);
            }
            if (second_axis) {
                add(rdram, p, 1, angle);
            }
        }
    }
}

} // namespace

// Animates one element for one frame. The order matters: the pose is reset first, alpha is stepped
// before brightness looks at it, and the slot moves before class_motion reads its offset.
extern "C" void func_80097F94(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t e = arg(ctx, 0);
    const uint32_t flags = arg(ctx, 1);
    const uint32_t p = arg(ctx, 2);
    const float zoom = arg_float(ctx, 3);
    set_pose(rdram, e, p, stack_word(rdram, ctx, 0));
    const uint16_t f = flags_of(rdram, e);
    // The pose is already valid at this point, but slots, bounce and brightness stand still for as
    // long as the flag is set.
    if (has(f, ElementFlags::invisible)) {
        xlate::write(rdram, e, ScreenElement::alpha, uint8_t{0});
        return;
    }
    // Offsets of the requested slot and of the wrapped one. They differ when a move goes round the
    // end of its range: ts says when it is over and cs where it comes to rest.
    const auto ts =
        static_cast<int32_t>(call(func_80097F48, rdram, ctx, e, xlate::read(rdram, e, ScreenElement::target_slot)));
    const auto cs =
        static_cast<int32_t>(call(func_80097F48, rdram, ctx, e, xlate::read(rdram, e, ScreenElement::clamped_slot)));
    const uint32_t cls = image_class(rdram, e);
    // Classes 1 and 5 gain speed half as fast again as the others.
    const int32_t step = half_ticks(rdram) * (cls == 1 || cls == 5 ? 3 : 2);
    // Bit 0 of the caller's flags asks for the element to be shown. The hidden flag overrides it
    // but still fades the element out, whereas invisible cuts it off at once.
    const uint8_t target_alpha = (flags & 1) != 0 && !has(f, ElementFlags::hidden) ? kOpaque : 0;
    const uint8_t alpha = step_alpha(rdram, e, target_alpha);
    const Brightness b = brightness_target(rdram, ctx, e, flags);
    if (b.at_once) {
        xlate::write(rdram, e, ScreenElement::brightness, static_cast<int16_t>(xlate::trunc_w(b.target)));
    }
    // Nothing can be seen, so the element is settled and the pose keeps its plain position,
    // without zoom or class motion.
    if (alpha == 0) {
        settle(rdram, e, ts, b.target);
        return;
    }
    // A swap takes the place of the bounce because both keep their progress in the same two
    // fields, bounce and bounce_steps; running both would corrupt each other's count.
    if (has(f, ElementFlags::place_swap)) {
        call(func_80097BF0, rdram, ctx, e, p);
    } else if (!has(rdram, e, DefinitionFlags::no_bounce_scaling)) {
        bounce(rdram, e, p);
    }
    step_brightness(rdram, e, b.target);
    move_slot(rdram, e, ts, cs, step, target_alpha);
    scale_pose(rdram, p, zoom);
    class_motion(rdram, e, p);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80097F94, 0xFD8, func_80097F94);

namespace {

// One phase of a place swap for `e`, the pair's first element (`first`) or
// its partner: out along z, across in y, back again.
void swap_step(uint8_t* rdram, uint32_t e, uint32_t p, uint32_t a, uint32_t b) {
    const bool first = e == a;
    const uint32_t partner = first ? b : a;
    const float side = first ? -1.0f : 1.0f;
    const uint16_t f = flags_of(rdram, e);
    // The step grows by one each frame, so the distance w speeds up: 1, 3, 6, 10, 15, 21, 28 and
    // then 36, which is cut to 32.
    int32_t m = signed_byte(xlate::read(rdram, e, ScreenElement::bounce_steps)) + 1;
    int32_t w = xlate::read(rdram, e, ScreenElement::bounce);
    const float dy = xlate::read(rdram, partner, ScreenElement::y) - xlate::read(rdram, e, ScreenElement::y);
    const float y = xlate::read(rdram, p, ElementPose::y);
    const float z = xlate::read(rdram, p, ElementPose::z);
    // Bits 0x6 of the flags choose the phase: 0x4 alone brings w back down to 0, both bits cross
    // over, and other values move out. While both bits stay set, w holds at 32 once it gets there.
    if ((f & 0x6) != 0x4) {
        w += m;
        if (w > kSwapEnd) {
            w = kSwapEnd;
            m = 0;
        }
    } else {
        w -= m;
        if (w < 0) {
            m = 0;
            w = 0;
            // Ends the swap for this element alone. The local f keeps the old bits, so the pose of
            // this last frame is still set at the partner's place below.
            xlate::write(rdram, e, ScreenElement::flags, static_cast<uint16_t>(f & ~0x6u));
        }
    }
    xlate::write(rdram, e, ScreenElement::bounce_steps, static_cast<uint8_t>(m));
    xlate::write(rdram, e, ScreenElement::bounce, static_cast<int16_t>(w));
    if ((f & 0x6) == 0x6) {
        // At w 16 the element is halfway to its partner's y, and at 32 it is there. The pair stays
        // 32 to either side in z meanwhile, so the two pass without meeting.
        xlate::write(rdram, p, ElementPose::y, static_cast<float>(y + dy * static_cast<float>(w) / 32.0));
        xlate::write(rdram, p, ElementPose::z, z + side * static_cast<float>(kSwapEnd));
        return;
    }
    xlate::write(rdram, p, ElementPose::z, z + side * static_cast<float>(w));
    if ((f & 0x6) == 0x4) {
        // On the way back the element already stands at its partner's y and just closes the gap in
        // z.
        xlate::write(rdram, p, ElementPose::y, y + dy);
    } else if (!first && m == 0) {
        for (uint32_t x : {a, b}) {
            xlate::write(rdram, x, ScreenElement::flags, static_cast<uint16_t>(flags_of(rdram, x) | 0x4));
            xlate::write(rdram, x, ScreenElement::bounce, int16_t{0});
        }
    }
}

} // namespace

extern "C" void func_80097BF0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t e = arg(ctx, 0);
    const uint32_t p = arg(ctx, 1);
    // The stored places are indexes into the current screen's elements, so they are turned into
    // addresses before being compared with e.
    const uint32_t s = xlate::read(rdram, driver(), ScreenDriver::current_screen);
    const uint32_t base = xlate::read(rdram, s, FrontEndScreen::first_element);
    // Up to two pairs can swap at the same time; an element that belongs to neither leaves with
    // its pose unchanged.
    for (uint32_t k = 0; k < 2; k++) {
        const uint32_t a = base + ScreenElement::size * xlate::read(rdram, kScratchWords, PlaceSwapWords::first, k);
        const uint32_t b = base + ScreenElement::size * xlate::read(rdram, kScratchWords, PlaceSwapWords::partner, k);
        if (e == a || e == b) {
            swap_step(rdram, e, p, a, b);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80097BF0, 0x358, func_80097BF0);
