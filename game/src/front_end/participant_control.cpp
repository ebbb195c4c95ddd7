// The participant control screen: a panel group per position laid out from
// the mode's descriptor, side selectors when controllers are short, then a
// marker per controller moving over its positions to set their levels.
#include "game/front_end/participant_control.h"
#include "game/front_end/series.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/pads_records.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/player_slots.h"
#include "game/front_end/setup_return.h"
#include "game/rom_data.h"
#include "menu_words.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using G = brx::engine::GameSetupRecord;
using P = brx::engine::PlayerSetup;
using engine::ModeClass;
using engine::ModeType;

namespace {

// Number of this screen's record, also returned by the entry and by the per-frame step to mean
// that the screen stays up.
constexpr int32_t kScreen = 22;
constexpr uint32_t kPrompt = 2;
constexpr uint32_t kFirstSelector = 19;
// Elements 3 to 18 are the four groups of panel, plate, marker and number, so the selectors and
// their highlight follow at 19 to 21. The loops from 3 to kSelectorHighlight rely on this order.
constexpr uint32_t kSecondSelector = 20;
constexpr uint32_t kSelectorHighlight = 21;
// Stored in a port's marker word when it has no position left to set. It fails is_position, which
// makes the port idle.
constexpr int32_t kNoMarker = -1;
constexpr int32_t kPositions = 4;
constexpr int32_t kLowestLevel = 1;
constexpr int32_t kHighestLevel = 8;
constexpr float kMarkerOffset = 35.0f;
constexpr float kMarkerDrop = 14.0f;
constexpr float kPanelLift = 31.0f;
constexpr float kNumberDrop = 24.0f;

uint32_t screen() {
    return screen_record(kScreen);
}
uint32_t element(const uint8_t* rdram, uint32_t k) {
    return element_of(rdram, screen(), static_cast<int32_t>(k));
}
// The four accessors from here on use a stride of 4 per group: group 0 has elements 3 to 6 and
// group 3 has 15 to 18.
uint32_t panel(const uint8_t* rdram, int32_t g) {
    return element(rdram, 3 + 4 * static_cast<uint32_t>(g));
}
uint32_t plate(const uint8_t* rdram, int32_t g) {
    return element(rdram, 4 + 4 * static_cast<uint32_t>(g));
}
uint32_t marker(const uint8_t* rdram, int32_t g) {
    return element(rdram, 5 + 4 * static_cast<uint32_t>(g));
}
uint32_t number(const uint8_t* rdram, int32_t g) {
    return element(rdram, 6 + 4 * static_cast<uint32_t>(g));
}

// The invisible flag and the hidden flag are separate. show and hide change the first, fade_in and
// fade_out the second, so an element needs both cleared to be ready for display.
void show(uint8_t* rdram, uint32_t e) {
    clear_flag(rdram, e, ElementFlags::invisible);
}
void hide(uint8_t* rdram, uint32_t e) {
    set_flag(rdram, e, ElementFlags::invisible);
}
void fade_in(uint8_t* rdram, uint32_t e) {
    clear_flag(rdram, e, ElementFlags::hidden);
}
void fade_out(uint8_t* rdram, uint32_t e) {
    set_flag(rdram, e, ElementFlags::hidden);
}
// Looks at the invisible flag alone. For a panel this doubles as the test that the mode uses the
// position, because lay_out_group hides the panels of unused ones.
bool shown(const uint8_t* rdram, uint32_t e) {
    return !has_flag(rdram, e, ElementFlags::invisible);
}
void move(uint8_t* rdram, uint32_t e, float x, float y) {
    xlate::write(rdram, e, ScreenElement::x, x);
    xlate::write(rdram, e, ScreenElement::y, y);
}
// Read from the definition and not from the element, so repeated scaling starts from the same base
// and does not add up.
uint16_t base_scale(const uint8_t* rdram, uint32_t e) {
    return xlate::read(rdram, xlate::read(rdram, e, ScreenElement::definition), ElementDefinition::scale);
}
void set_scale(uint8_t* rdram, uint32_t e, int32_t base) {
    // Scales are stored in 1024ths: 1024 becomes 1.0, and 819 about 0.8.
    xlate::write(rdram, e, ScreenElement::scale, static_cast<float>(static_cast<double>(base) / 1024.0));
}

// One word per port in the shared scratch area: the position the port's marker is on, or a
// negative value for none.
int32_t marker_word(const uint8_t* rdram, int32_t p) {
    return static_cast<int32_t>(xlate::rd_u32(rdram, kScratchWords + 4 * static_cast<uint32_t>(p)));
}
void set_marker_word(uint8_t* rdram, int32_t p, int32_t v) {
    xlate::wr_u32(rdram, kScratchWords + 4 * static_cast<uint32_t>(p), static_cast<uint32_t>(v));
}
// Who controls position g: 0 for the computer, otherwise the port number plus 1, as marker_search
// compares it.
int32_t controller_word(const uint8_t* rdram, int32_t g) {
    return xlate::read(rdram, engine::kPlayerSetup.address, P::controller, static_cast<uint32_t>(g));
}

// A layout entry {x, y, h}; x = y = 0 means the position has no panel.
struct Layout {
    int16_t x = 0;
    int16_t y = 0;
    int16_t h = 0;
    bool present() const { return x != 0 || y != 0; }
};
Layout layout_of(uint8_t* rdram, xlate_context* ctx, int32_t g) {
    // An entry is three signed 16-bit values, 6 bytes in all, so position 2 starts at byte 12. The
    // casts below restore the sign of coordinates left of or above the centre.
    const uint32_t at = call(func_800A36E8, rdram, ctx) + 6 * static_cast<uint32_t>(g);
    return {static_cast<int16_t>(xlate::rd_u16(rdram, at)), static_cast<int16_t>(xlate::rd_u16(rdram, at + 2)),
            static_cast<int16_t>(xlate::rd_u16(rdram, at + 4))};
}
// The marker stands off the panel on the side away from the centre.
float beside(float v, float offset) {
    // Shifts v toward zero: with an offset of 35, -80 becomes -45 and 80 becomes 45. Zero takes
    // the second branch and becomes -35.
    return v < 0.0f ? v + offset : v - offset;
}

} // namespace

// ---- Layout ------------------------------------------------------------------------

namespace {

// The first matching class decides, and a mode with none of these classes counts one participant.
int16_t participants_of_class(uint16_t m) {
    return has_class(m, ModeClass::one_on_one)   ? 2
           : has_class(m, ModeClass::two_on_two) ? 4
           : has_class(m, ModeClass::three)      ? 3
           : has_class(m, ModeClass::four)       ? 4
                                                 : 1;
}

void lay_out_group(uint8_t* rdram, int32_t g, const Layout& l) {
    // Hiding the panel here is what makes the later stages skip the position, so all four elements
    // go together.
    if (!l.present()) {
        for (uint32_t e : {panel(rdram, g), plate(rdram, g), marker(rdram, g), number(rdram, g)}) {
            hide(rdram, e);
        }
        return;
    }
    const auto x = static_cast<float>(l.x);
    const auto y = static_cast<float>(l.y);
    show(rdram, panel(rdram, g));
    show(rdram, plate(rdram, g));
    // Marker and number start out with both flags set. The selector stage or the level stage
    // clears them when it needs them.
    hide(rdram, marker(rdram, g));
    hide(rdram, number(rdram, g));
    fade_out(rdram, marker(rdram, g));
    fade_out(rdram, number(rdram, g));
    move(rdram, panel(rdram, g), x, y - kPanelLift);
    // Undoes the four-fifths size that an earlier level stage may have left on the panel.
    set_scale(rdram, panel(rdram, g), base_scale(rdram, panel(rdram, g)));
    move(rdram, plate(rdram, g), x, static_cast<float>(l.y + l.h));
    move(rdram, marker(rdram, g), beside(x, kMarkerOffset), y);
    // func_800AF4A0 derives the marker's place from the number's, so this move has to come before
    // that stage.
    move(rdram, number(rdram, g), x, y + kNumberDrop);
}

// Picks the selector types by the size of the sides: a side with one position gets two values and
// a side with two gets three. In a three-participant mode the first side is the larger one. Other
// classes leave both types as they were.
void selector_types(uint8_t* rdram, uint16_t m) {
    constexpr uint16_t kTwoValues = 0x0D00;
    constexpr uint16_t kThreeValues = 0x0D01;
    uint16_t first = 0;
    uint16_t second = 0;
    if (has_class(m, ModeClass::one_on_one)) {
        first = second = kTwoValues;
    } else if (has_class(m, ModeClass::two_on_two)) {
        first = second = kThreeValues;
    } else if (has_class(m, ModeClass::three)) {
        first = kThreeValues;
        second = kTwoValues;
    } else {
        return;
    }
    xlate::write(rdram, element(rdram, kFirstSelector), ScreenElement::type, first);
    xlate::write(rdram, element(rdram, kSecondSelector), ScreenElement::type, second);
}

// Brings the prompt back after a stage has hidden it and restarts its slot motion at the given
// offset with no velocity. The layout starts from 64, the end of the level stage from 0x100.
void ready_prompt(uint8_t* rdram, int16_t counter) {
    const uint32_t e = element(rdram, kPrompt);
    xlate::write(rdram, e, ScreenElement::bounce, int16_t{-20});
    show(rdram, e);
    xlate::write(rdram, e, ScreenElement::slot, uint8_t{1});
    xlate::write(rdram, e, ScreenElement::slot_offset, counter);
    xlate::write(rdram, e, ScreenElement::slot_velocity, int16_t{0});
}

} // namespace

// Prepares the participants, through func_800AE658 when argument 0 is set and otherwise by
// func_800A3790 on the slots of each position, and then lays out the screen for the mode. The
// entry calls it with 0.
extern "C" void func_800AED1C(uint8_t* rdram, xlate_context* ctx) {
    if (arg(ctx, 0) != 0) {
        func_800AE658(rdram, ctx);
    } else {
        for (uint32_t p = 0; p < engine::kPositions; p++) {
            call(func_800A3790, rdram, ctx, P::slots.at(engine::kPlayerSetup.address, p));
        }
    }
    const uint16_t m = mode(rdram);
    const bool lined_up =
        is_type(m, ModeType::single) || is_type(m, ModeType::four_participants) || is_type(m, ModeType::dialog_match);
    // There are three ways on. Other modes put the cursor on the prompt; the three listed types
    // either stop early when func_800A5A34 returns 0, or keep the cursor and get the full layout.
    if (!lined_up) {
        set_cursor(rdram, screen(), kPrompt);
    } else if (call(func_800A5A34, rdram, ctx) == 0) {
        // With no panels to show, the participant count comes straight from the mode's class, and
        // elements 3 to 21 are hidden.
        set_setup_field(rdram, G::participants, participants_of_class(m));
        set_cursor(rdram, screen(), 0);
        for (uint32_t k = 3; k <= kSelectorHighlight; k++) {
            hide(rdram, element(rdram, k));
        }
        return;
    }
    for (int32_t g = 0; g < kPositions; g++) {
        lay_out_group(rdram, g, layout_of(rdram, ctx, g));
    }
    selector_types(rdram, m);
    for (uint32_t k : {kFirstSelector, kSecondSelector, kSelectorHighlight}) {
        fade_out(rdram, element(rdram, k));
    }
    ready_prompt(rdram, 64);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AED1C, 0x454, func_800AED1C);

// Gives the panels in use their full size again, undoing the reduction made by func_800AF4A0.
extern "C" void func_800AFDF0(uint8_t* rdram, xlate_context* ctx) {
    for (int32_t g = 0; g < kPositions; g++) {
        if (shown(rdram, panel(rdram, g))) {
            set_scale(rdram, panel(rdram, g), base_scale(rdram, panel(rdram, g)));
        }
    }
    (void)ctx;
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AFDF0, 0x144, func_800AFDF0);

// Clears the screen back to its panels and plates: prompt and selectors disappear at once, while
// markers and numbers of the positions in use get their hidden flag.
extern "C" void func_800AFC08(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t k : {kPrompt, kFirstSelector, kSecondSelector, kSelectorHighlight}) {
        hide(rdram, element(rdram, k));
    }
    func_800AFDF0(rdram, ctx);
    for (int32_t g = 0; g < kPositions; g++) {
        if (shown(rdram, panel(rdram, g))) {
            fade_out(rdram, marker(rdram, g));
            fade_out(rdram, number(rdram, g));
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AFC08, 0x1E8, func_800AFC08);

// ---- Side selectors -------------------------------------------------------------------

extern "C" void func_800AF224(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t m = mode(rdram);
    // First position of the second side. The first side fills positions 0 and 1 in the two-on-two
    // and three classes, and position 0 alone otherwise.
    const uint32_t other = has_class(m, ModeClass::two_on_two) || has_class(m, ModeClass::three) ? 2 : 1;
    // The clamped slot is the selector's value and is stored unchanged as the controller word,
    // where 0 means the computer.
    const uint8_t first = xlate::read(rdram, element(rdram, kFirstSelector), ScreenElement::clamped_slot);
    const uint8_t second = xlate::read(rdram, element(rdram, kSecondSelector), ScreenElement::clamped_slot);
    xlate::write(rdram, engine::kPlayerSetup.address, P::controller, 0, int32_t{first});
    xlate::write(rdram, engine::kPlayerSetup.address, P::controller, other, int32_t{second});
    // Just the first position of either side has been written so far; func_800AEA98 runs after
    // both so that it sees the new pair.
    func_800AEA98(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AF224, 0x78, func_800AF224);

// Opens the selector stage, used when fewer controllers are connected than the mode needs. The
// selectors appear, the prompt goes, and the panels in use return to full size with their markers
// showing and their numbers faded out.
extern "C" void func_800AF29C(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t k = kFirstSelector; k <= kSelectorHighlight; k++) {
        show(rdram, element(rdram, k));
        fade_in(rdram, element(rdram, k));
    }
    hide(rdram, element(rdram, kPrompt));
    for (int32_t g = 0; g < kPositions; g++) {
        if (!shown(rdram, panel(rdram, g))) {
            continue;
        }
        set_scale(rdram, panel(rdram, g), base_scale(rdram, panel(rdram, g)));
        const Layout l = layout_of(rdram, ctx, g);
        const auto x = static_cast<float>(l.x);
        const auto y = static_cast<float>(l.y);
        // Sideways the marker moves toward zero, but up and down it moves away from it: y = -50
        // gives -64 and y = 50 gives 64.
        move(rdram, marker(rdram, g), beside(x, kMarkerOffset), y < 0.0f ? y - kMarkerDrop : y + kMarkerDrop);
        // The marker has value 0 in this stage and value 1 in the level stage.
        xlate::write(rdram, marker(rdram, g), ScreenElement::value, uint16_t{0});
        show(rdram, marker(rdram, g));
        fade_in(rdram, marker(rdram, g));
        fade_out(rdram, number(rdram, g));
    }
    // Copies the selectors' present values into the controller words at once, so the setup matches
    // the screen before anything is pressed.
    func_800AF224(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AF29C, 0x170, func_800AF29C);

// ---- Markers and levels ---------------------------------------------------------------

namespace {

// The first position after s in steps of d, round the four, that the test
// takes; s when none does.
template <typename Takes>
int32_t search(int32_t s, int32_t d, Takes takes) {
    // The masked start is the last position tried, so four are tested from either end: s = -1 with
    // d = 1 tries 0, 1, 2, 3, and s = 4 with d = -1 tries 3, 2, 1, 0. From s = 2 forward the order
    // is 3, 0, 1, 2, so s itself can be found again.
    const int32_t end = s & 3;
    int32_t c = s;
    do {
        c += d;
        if (c < 0) {
            c = kPositions - 1;
        } else if (c >= kPositions) {
            c = 0;
        }
        if (takes(c)) {
            return c;
        }
    } while (c != end);
    // Starting from -1 or 4, an unsuccessful search returns a value that is not a position, and
    // the callers test for that.
    return s;
}

// Port 0 also sets the computer's positions: from the start its own come
// first, then the computer's.
int32_t marker_search(const uint8_t* rdram, int32_t port, int32_t s, int32_t d) {
    const auto word_is = [rdram](int32_t wanted) {
        return [rdram, wanted](int32_t c) { return controller_word(rdram, c) == wanted; };
    };
    // Other ports see just the positions that carry their own number.
    if (port != 0) {
        return search(s, d, word_is(port + 1));
    }
    // With controller words 0, 1, 2, 0, port 0 starts at position 1 because its own comes first.
    // Going on from there, the last branch takes 3 and then 0, and the next step returns to 1.
    if (s < 0) {
        const int32_t own = search(s, d, word_is(1));
        return own != s ? own : search(s, d, word_is(0));
    }
    return search(s, d,
                  [rdram](int32_t c) { return controller_word(rdram, c) == 1 || controller_word(rdram, c) == 0; });
}

// Goes through the callable form of marker_search, func_800AF40C, and restores the sign of its
// result so that -1 can be recognised.
int32_t find(uint8_t* rdram, xlate_context* ctx, int32_t port, int32_t s, int32_t d) {
    return static_cast<int32_t>(call(func_800AF40C, rdram, ctx, static_cast<uint32_t>(port), static_cast<uint32_t>(s),
                                     static_cast<uint32_t>(d)));
}
bool is_position(int32_t v) {
    return v >= 0 && v < kPositions;
}

} // namespace

extern "C" void func_800AF40C(uint8_t* rdram, xlate_context* ctx) {
    const auto port = static_cast<int32_t>(arg(ctx, 0));
    const auto s = static_cast<int32_t>(arg(ctx, 1));
    const auto d = static_cast<int32_t>(arg(ctx, 2));
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(marker_search(rdram, port, s, d)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AF40C, 0x94, func_800AF40C);

// Opens the level stage. Panels shrink, numbers appear with the current damage levels, and one
// marker per port is shown on the first position that port may set.
extern "C" void func_800AF4A0(uint8_t* rdram, xlate_context* ctx) {
    const double c1 = xlate::rd_f64(rdram, rom::kMarkerOffsets.address + 16);
    const double c2 = xlate::rd_f64(rdram, rom::kMarkerOffsets.address);
    const double c3 = xlate::rd_f64(rdram, rom::kMarkerOffsets.address + 8);
    hide(rdram, element(rdram, kPrompt));
    for (int32_t g = 0; g < kPositions; g++) {
        if (!shown(rdram, panel(rdram, g))) {
            continue;
        }
        // Four fifths in whole numbers, multiplied first: 1024 * 4 / 5 = 819.
        set_scale(rdram, panel(rdram, g), base_scale(rdram, panel(rdram, g)) * 4 / 5);
        const uint32_t mk = marker(rdram, g);
        const uint32_t n = number(rdram, g);
        xlate::write(rdram, mk, ScreenElement::value, uint16_t{1});
        // The markers are made ready but kept invisible; the loop over the ports below shows just
        // the chosen ones.
        hide(rdram, mk);
        fade_in(rdram, mk);
        const float nx = xlate::read(rdram, n, ScreenElement::x);
        const float ny = xlate::read(rdram, n, ScreenElement::y);
        // The marker is placed from the number's position, with one sideways offset left of the
        // centre and another one elsewhere.
        move(rdram, mk, static_cast<float>(static_cast<double>(nx) + (nx < 0.0f ? c1 : c2)),
             static_cast<float>(static_cast<double>(ny) - c3));
        show(rdram, n);
        fade_in(rdram, n);
        xlate::write(rdram, n, ScreenElement::value,
                     static_cast<uint16_t>(
                         xlate::read(rdram, engine::kPlayerSetup.address, P::damage_level, static_cast<uint32_t>(g))));
    }
    for (uint32_t k = kFirstSelector; k <= kSelectorHighlight; k++) {
        fade_out(rdram, element(rdram, k));
    }
    for (int32_t p = 0; p < kPositions; p++) {
        // Searching from -1 gives the port's first position, or -1 if it has none. Two ports
        // cannot get the same position, because port 0 accepts words 1 and 0 and port p accepts p
        // + 1.
        const int32_t at = find(rdram, ctx, p, -1, 1);
        set_marker_word(rdram, p, at);
        if (is_position(at)) {
            show(rdram, marker(rdram, at));
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AF4A0, 0x22C, func_800AF4A0);

// Closes the level stage: the prompt and the cursor come back and the chosen levels are saved.
// Until now they were held just in the number elements, so leaving the screen earlier drops the
// changes.
extern "C" void func_800AFADC(uint8_t* rdram, xlate_context* ctx) {
    ready_prompt(rdram, 0x100);
    set_cursor(rdram, screen(), kPrompt);
    for (int32_t g = 0; g < kPositions; g++) {
        const int32_t source = xlate::read(rdram, engine::kPlayerSetup.address, P::source, static_cast<uint32_t>(g));
        // A negative source has no setup entry to write to, so the position is passed over like
        // one without a panel.
        if (!shown(rdram, panel(rdram, g)) || source < 0) {
            continue;
        }
        fade_out(rdram, marker(rdram, g));
        fade_out(rdram, number(rdram, g));
        const uint16_t level = xlate::read(rdram, number(rdram, g), ScreenElement::value);
        // The level goes to two places, the player setup used by this screen and the setup entry
        // the player came from.
        xlate::write(rdram, engine::kPlayerSetup.address, P::damage_level, static_cast<uint32_t>(g), int32_t{level});
        xlate::write(rdram, setup_entry(static_cast<uint32_t>(source)), engine::SetupEntry::damage_level,
                     static_cast<uint8_t>(level));
    }
    (void)ctx;
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AFADC, 0x12C, func_800AFADC);

namespace {

constexpr int32_t kLeave = 0x200;

// Back to the port's previous position while its number is hidden; from a
// number still shown the screen is left backwards.
bool step_back(uint8_t* rdram, int32_t p, int32_t back) {
    // confirm hides a position's number, so a hidden number means a level already confirmed that
    // can be reopened. From the port's first position the search wraps to one whose number still
    // shows, and false is returned.
    if (!is_position(back) || shown(rdram, number(rdram, back))) {
        return false;
    }
    hide(rdram, element(rdram, static_cast<uint32_t>(4 * marker_word(rdram, p) + 5)));
    // Full alpha brings both back at once.
    for (uint32_t e : {number(rdram, back), marker(rdram, back)}) {
        show(rdram, e);
        xlate::write(rdram, e, ScreenElement::alpha, uint8_t{255});
    }
    set_marker_word(rdram, p, back);
    set_sound(rdram, kSoundBack);
    return true;
}

// Accepts the level at position m and moves the port on to its next position. The level itself
// stays in the hidden number element until func_800AFADC collects it.
void confirm(uint8_t* rdram, xlate_context* ctx, int32_t p, int32_t m) {
    hide(rdram, marker(rdram, m));
    hide(rdram, number(rdram, m));
    const int32_t next = find(rdram, ctx, p, m, 1);
    // Coming round to the port's first position means it has been through its whole set. A port
    // with a single position finds that one again and is finished at once.
    if (next == find(rdram, ctx, p, -1, 1)) {
        set_marker_word(rdram, p, kNoMarker);
    } else {
        show(rdram, marker(rdram, next));
        xlate::write(rdram, marker(rdram, next), ScreenElement::alpha, uint8_t{255});
        set_marker_word(rdram, p, next);
    }
    set_sound(rdram, kSoundConfirm);
}

// False when the port asks to leave the screen.
bool step_port(uint8_t* rdram, xlate_context* ctx, int32_t p) {
    const uint32_t pad = engine::kPadRecordBlock.at(static_cast<uint32_t>(p));
    const uint16_t pressed = xlate::read(rdram, pad, engine::PadRecord::pressed);
    // Left and right use the pulse word, while A and B use the pad's pressed word.
    const uint16_t repeat = xlate::read(rdram, kInputWords.address, InputWords::pulses, static_cast<uint32_t>(p));
    const int32_t m = marker_word(rdram, p);
    // An idle port either has no positions, and then nothing happens, or has confirmed them all.
    // In the second case B reopens one, searching down from position 3.
    if (!is_position(m)) {
        if (is_position(find(rdram, ctx, p, -1, 1)) && (pressed & kButtonB) != 0) {
            return step_back(rdram, p, find(rdram, ctx, p, kPositions, -1));
        }
        return true;
    }
    const uint32_t n = number(rdram, m);
    const uint16_t level = xlate::read(rdram, n, ScreenElement::value);
    // One action per port and call. At level 8 the right button fails this test and falls through,
    // so A or B pressed with it still counts; level 1 and left work the same way.
    if ((repeat & kButtonRight) != 0 && level < kHighestLevel) {
        xlate::write(rdram, n, ScreenElement::value, static_cast<uint16_t>(level + 1));
        set_sound(rdram, kSoundValue);
    } else if ((repeat & kButtonLeft) != 0 && level > kLowestLevel) {
        xlate::write(rdram, n, ScreenElement::value, static_cast<uint16_t>(level - 1));
        set_sound(rdram, kSoundValue);
    } else if ((pressed & kButtonA) != 0) {
        confirm(rdram, ctx, p, m);
    } else if ((pressed & kButtonB) != 0) {
        return step_back(rdram, p, find(rdram, ctx, p, m, -1));
    }
    return true;
}

} // namespace

extern "C" void func_800AF6CC(uint8_t* rdram, xlate_context* ctx) {
    int32_t result = kScreen;
    for (int32_t p = 0; p < kPositions; p++) {
        // The remaining ports are still stepped after one asks to leave, and their changes do not
        // cancel the request.
        if (!step_port(rdram, ctx, p)) {
            result = kLeave;
        }
    }
    // Checked after the ports have moved, so the last confirmation ends the level stage in the
    // same call.
    bool any = false;
    for (int32_t p = 0; p < kPositions; p++) {
        any = any || marker_word(rdram, p) >= 0;
    }
    if (!any) {
        func_800AFADC(rdram, ctx);
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(result));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AF6CC, 0x410, func_800AF6CC);

// ---- Entry -------------------------------------------------------------------------------

namespace {

// Tells whether the mode turns the entry down. Elimination and bracket modes ask func_800A5328
// about the current series item, league modes ask about the pair of participants, and other modes
// are accepted.
bool refused(uint8_t* rdram, xlate_context* ctx, uint16_t m) {
    const int32_t item = menu_global(rdram, MenuGlobals::series_item);
    if (is_type(m, ModeType::elimination) || is_type(m, ModeType::bracket)) {
        return call(func_800A5328, rdram, ctx, static_cast<uint32_t>(item)) != 0;
    }
    if (is_type(m, ModeType::league)) {
        const auto first = static_cast<uint32_t>(setup_field(rdram, G::first_participant));
        const auto second = static_cast<uint32_t>(setup_field(rdram, G::second_participant));
        const bool related = call(func_800A5660, rdram, ctx, first, second) != 0;
        // The league's series item is set from the pair even when the entry is then refused.
        set_menu_global(rdram, MenuGlobals::series_item,
                        static_cast<int32_t>(call(func_800A5584, rdram, ctx, first, second)));
        return related;
    }
    return false;
}

} // namespace

// Enters the screen. Argument 0 sets or clears bit 0 of the setup flags, then the screen is laid
// out and the first stage is chosen from the controllers and the mode. Returns the screen number,
// or -1 when refused.
extern "C" void func_800AE81C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t flag = arg(ctx, 0);
    const int32_t flags = setup_field(rdram, G::flags);
    set_setup_field(rdram, G::flags, flag != 0 ? flags | 1 : flags & ~1);
    const uint16_t m = mode(rdram);
    const bool refuse = refused(rdram, ctx, m);
    call(func_800AED1C, rdram, ctx, 0u);
    // The screen is placed before the refusal is acted on, so that path has to pop it again.
    place(rdram, kScreen, screen_record(current_screen(rdram)), 1);
    if (refuse) {
        pop(rdram);
        ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(-1));
        return;
    }
    const auto needed = static_cast<int32_t>(call(func_800B0478, rdram, ctx, 0u));
    // Too few controllers, for example 1 connected with 2 needed, leads to the side selectors,
    // where the players choose who controls what.
    if (xlate::read(rdram, kInputWords.address, InputWords::connected) < needed) {
        set_cursor(rdram, screen(), static_cast<int32_t>(kFirstSelector));
        func_800AF29C(rdram, ctx);
    } else if (has_mode_bit(m, engine::ModeBits::from_descriptor) ||
               ((setup_field(rdram, G::flags) & 1) != 0 && call(func_800AEA14, rdram, ctx) == 0)) {
        // The level stage is opened and closed in one go: the first call loads the numbers that
        // func_800AFADC reads back, and clearing the marker words in between leaves the ports
        // idle.
        func_800AF4A0(rdram, ctx);
        for (int32_t p = 0; p < kPositions; p++) {
            set_marker_word(rdram, p, kNoMarker);
        }
        func_800AFADC(rdram, ctx);
    } else {
        // The normal case: the level stage stays open and func_800AF6CC moves its markers.
        set_cursor(rdram, screen(), 6);
        func_800AF4A0(rdram, ctx);
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(kScreen));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AE81C, 0x1F8, func_800AE81C);
