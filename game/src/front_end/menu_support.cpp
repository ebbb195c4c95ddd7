// The menus' support routines: the menu port, header items, value ranges,
// slot numbers and labels, the preview commit, the entry swap, the pair
// toggle and the grid's nearest usable cell.
#include "game/front_end/menu_support.h"
#include "game/front_end/statistics_screens.h"

#include <utility>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/roster.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/overlay_layers.h"
#include "game/system_library/memory.h"
#include "menu_frame.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using E = brx::engine::SetupEntry;
using G = brx::engine::GameSetupRecord;
using engine::ModeClass;
using engine::ModeType;

namespace {

// The value goes out in r2, the MIPS return register, as its 32-bit pattern, so negative results
// such as the ~slot labels pass through n64_reg like any other word.
void set_result(xlate_context* ctx, int32_t v) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(v));
}
int32_t controller_byte(const uint8_t* rdram, uint32_t e) {
    return xlate::read(rdram, setup_entry(e), E::controller);
}
int32_t controller_count(const uint8_t* rdram) {
    return xlate::read(rdram, kInputWords.address, InputWords::connected);
}
bool descriptor_mode(uint16_t m) {
    return has_mode_bit(m, engine::ModeBits::from_descriptor);
}
uint16_t value_of(const uint8_t* rdram, uint32_t element) {
    return xlate::read(rdram, element, ScreenElement::value);
}

} // namespace

// ---- Menu port ---------------------------------------------------------------------

namespace {

// Maps grid selection w to a port when each side holds two entries; e0 and e2 are the controller
// bytes of entries 0 and 2. With 2 and 2, w is the port itself. With 2 and 1, w of 2 and 3 both
// give port 2. With 1 and 2, selections 0 to 3 give ports 0, 0, 1 and 2. With 1 and 1, they give
// 0, 0, 1 and 1.
int32_t pairs_port(int32_t e0, int32_t e2, int32_t w) {
    if (e0 == 2) {
        return e2 == 2 ? w : e2 == 1 ? (w < 2 ? w : 2) : (w == 1 ? 1 : 0);
    }
    if (e0 == 1 && e2 == 2) {
        return w >= 2 ? w - 1 : 0;
    }
    if (e0 == 1 && e2 == 1) {
        return w / 2;
    }
    // What is left gives port 0, except that selection 3 goes to port 1 when the second side has
    // two controllers and the first has none.
    return e2 == 2 && w == 3 ? 1 : 0;
}

// Same idea as pairs_port with only one entry on the second side, so w itself is the port when the
// controller bytes are 2 and 1. With 1 and 1, selections 0 and 1 belong to port 0 and selection 2
// to port 1. The result is not clamped here; bounded_port does that.
int32_t threes_port(int32_t e0, int32_t e2, int32_t w) {
    if (e0 == 2) {
        return e2 == 1 ? w : (w == 1 ? 1 : 0);
    }
    return e0 == 1 && e2 == 1 ? w / 2 : 0;
}

int32_t grid_port(const uint8_t* rdram, uint16_t m, int32_t w) {
    const int32_t e0 = controller_byte(rdram, 0);
    // The descriptor bit is tested before the type, so it overrides whatever type the mode word
    // also holds.
    if (descriptor_mode(m)) {
        return e0 == 2 && w != 0 ? 1 : 0;
    }
    switch (mode_type(m)) {
        case xlate::bits(ModeType::single):
            // Classes are separate bits, so the order of these tests decides the outcome if more
            // than one is set.
            if (has_class(m, ModeClass::one_on_one)) {
                return e0 != 0 && controller_byte(rdram, 1) != 0 && w != 0 ? 1 : 0;
            }
            if (has_class(m, ModeClass::two_on_two)) {
                return pairs_port(e0, controller_byte(rdram, 2), w);
            }
            if (has_class(m, ModeClass::three)) {
                return threes_port(e0, controller_byte(rdram, 2), w);
            }
            return 0;
        case xlate::bits(ModeType::elimination):
            // Selections 0 to 4 are the first side's five places, so port 1 takes over from 5 on,
            // and only if entry 5 has a controller.
            return controller_byte(rdram, 5) != 0 && w > 4 ? 1 : 0;
        case xlate::bits(ModeType::four_participants):
            // Each controller of entry 0 picks its own place: with e0 at 3, selections 0, 1 and 2
            // give ports 0, 1 and 2, and selection 3 falls back to port 0.
            return w < e0 ? w : 0;
        case xlate::bits(ModeType::bracket):
        case xlate::bits(ModeType::league):
            // These are the merged codes, not ports. draw_labels leaves them out by handling the
            // same modes on its own path.
            return has_class(m, ModeClass::one_on_one) ? 4 : 5;
        default:
            return 0;
    }
}

int32_t menu_port(const uint8_t* rdram) {
    const int32_t screen = current_screen(rdram);
    const int32_t w = setup_field(rdram, G::selection);
    if (screen == 13) {
        const int32_t cursor = cursor_of(rdram, screen_record(13));
        // Entries 0 and 5 are the first places of the two sides. When their controller bytes add
        // up to 2, port 1 steers cursor 1 and cursors 12 to 21, and port 0 steers the rest.
        const bool both = controller_byte(rdram, 0) + controller_byte(rdram, 5) == 2;
        return both && (cursor == 1 || (cursor >= 12 && cursor <= 21)) ? 1 : 0;
    }
    if (screen == 23 || screen == 24) {
        return grid_port(rdram, mode(rdram), w);
    }
    return 0;
}

// The input step takes 0..3 as a port and 4 and 5 as merged ports; a
// selection word outside its range would name a pad record before or past
// the block, so such a result gives port 0, as every other screen does.
int32_t bounded_port(int32_t port) {
    return port >= 0 && port <= kFourPortCode ? port : 0;
}

} // namespace

// Stores the port for the current screen and also returns it. The shared word is written only when
// the value differs, and draw_labels later reads it from there, so this has to run after a screen
// or selection change and before the labels are drawn.
extern "C" void func_800A9464(uint8_t* rdram, xlate_context* ctx) {
    const int32_t port = bounded_port(menu_port(rdram));
    if (port != xlate::read(rdram, kInputWords.address, InputWords::screen_port_code)) {
        xlate::write(rdram, kInputWords.address, InputWords::screen_port_code, port);
    }
    set_result(ctx, port);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A9464, 0x358, func_800A9464);

// ---- Header items --------------------------------------------------------------------

extern "C" void func_800A64A0(uint8_t* rdram, xlate_context* ctx) {
    // Picks one header item from the mode word. A descriptor mode, or type 0 without the
    // league_to_bracket bit, gives 83; that bit gives 88 for any other mode; otherwise the type is
    // added, so type 2 gives 85. A type above dialog_match draws nothing.
    constexpr uint32_t kPlain = 83;
    const uint16_t m = mode(rdram);
    const uint32_t type = mode_type(m);
    if (descriptor_mode(m) || (type == 0 && !has_mode_bit(m, engine::ModeBits::league_to_bracket))) {
        draw_item(rdram, ctx, kPlain);
    } else if (has_mode_bit(m, engine::ModeBits::league_to_bracket)) {
        draw_item(rdram, ctx, 88);
    } else if (type <= xlate::bits(ModeType::dialog_match)) {
        draw_item(rdram, ctx, kPlain + type);
    }
}
// The two numbers are the routine's start address and its length in bytes: 0x800A64A0 plus 0xE8 is
// 0x800A6588, where the next routine begins.
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A64A0, 0xE8, func_800A64A0);

extern "C" void func_800A6588(uint8_t* rdram, xlate_context* ctx) {
    // Bit 4 of the value in element 0 of screen 26 tells the two groups of views apart;
    // func_800A5F24 steps the same value by the same bit.
    const bool other_view = (value_of(rdram, element_of(rdram, screen_record(26), 0)) & 4) != 0;
    draw_item(rdram, ctx, other_view ? 64 : 63);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A6588, 0x44, func_800A6588);

extern "C" void func_800A65CC(uint8_t* rdram, xlate_context* ctx) {
    draw_item(rdram, ctx, is_type(mode(rdram), ModeType::variant_editing) ? 50 : 302);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A65CC, 0x48, func_800A65CC);

extern "C" void func_800A6614(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t m = mode(rdram);
    draw_item(rdram, ctx, is_type(m, ModeType::variant_editing) ? 295 : is_type(m, ModeType::single_entry) ? 296 : 297);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A6614, 0x54, func_800A6614);

// A pair's header says whether a player takes part.
extern "C" void func_800A6668(uint8_t* rdram, xlate_context* ctx) {
    const int16_t action = action_of(rdram, arg(ctx, 0));
    uint32_t item = 16;
    if (action == 0x42A) {
        const auto first = static_cast<uint32_t>(setup_field(rdram, G::first_participant));
        const auto second = static_cast<uint32_t>(setup_field(rdram, G::second_participant));
        // A result of 0 for both participants gives item 18, and anything else gives 17. The
        // second participant is not asked about when the first already gives a nonzero result.
        const bool computers =
            call(func_800A5BF0, rdram, ctx, first) == 0 && call(func_800A5BF0, rdram, ctx, second) == 0;
        item = computers ? 18 : 17;
    } else if (action == 0x41D) {
        item = 13;
    }
    draw_item(rdram, ctx, item);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A6668, 0x84, func_800A6668);

extern "C" void func_800A66EC(uint8_t* rdram, xlate_context* ctx) {
    // The first scratch word selects the notice: 1 to 3 give items 204 to 206. For any other
    // number element 18 of screen 30 decides, with 202 for a value of 0 and 203 otherwise. Item 29
    // follows in every case.
    const auto notice = static_cast<int32_t>(xlate::rd_u32(rdram, kScratchWords));
    uint32_t item = 203;
    if (notice >= 1 && notice <= 3) {
        item = 203 + static_cast<uint32_t>(notice);
    } else if (value_of(rdram, element_of(rdram, screen_record(30), 18)) == 0) {
        item = 202;
    }
    draw_item(rdram, ctx, item);
    draw_item(rdram, ctx, 29);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A66EC, 0xAC, func_800A66EC);

extern "C" void func_800A6798(uint8_t* rdram, xlate_context* ctx) {
    const uint8_t reference = xlate::read(rdram, arg(ctx, 0), ScreenElement::clamped_slot);
    uint32_t item = 120;
    if (reference == 1) {
        // With a clamped slot of 1 the lowest bit of the mode type picks the item, 116 for odd
        // types and 115 for even ones. Slot 0 keeps item 120.
        item = (mode_type(mode(rdram)) & 1) != 0 ? 116 : 115;
    } else if (reference != 0) {
        item = 119;
    }
    draw_item(rdram, ctx, item);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A6798, 0x64, func_800A6798);

// ---- Value range -------------------------------------------------------------------

namespace {

// Inclusive bounds for an element's value. func_800A67FC packs each into four bits, so both have
// to lie between 0 and 15. The defaults give the range 0 to 0 used by screens without a rule.
struct Range {
    int32_t smallest = 0;
    int32_t largest = 0;
};

int32_t reference_of(const uint8_t* rdram, uint32_t record, int32_t index) {
    return xlate::read(rdram, element_of(rdram, record, index), ScreenElement::clamped_slot);
}

// Works out how many controllers the element under the cursor may claim. The class sets the number
// of places b, the connected controllers cap it, and what the other side has already taken is
// subtracted on screens 10 and 11.
Range value_range(const uint8_t* rdram) {
    const uint16_t m = mode(rdram);
    const int32_t count = controller_count(rdram);
    int32_t b = has_class(m, ModeClass::one_on_one) ? 2 : has_class(m, ModeClass::three) ? 3 : 4;
    if (b > count) {
        b = count;
    }
    const int32_t screen = current_screen(rdram);
    const uint32_t record = screen_record(screen);
    const int32_t cursor = cursor_of(rdram, record);
    // r is the amount held by the opposite element: element 1 when the cursor is on element 0, and
    // element 0 for any other cursor.
    const int32_t r = reference_of(rdram, record, cursor != 0 ? 0 : 1);
    switch (screen) {
        case 8:
            return {1, count <= 1 ? 1 : 2};
        case 11:
            return {0, b - r < 1 ? b - r : 1};
        case 10: {
            // A side takes at most two, but only one in a one on one, and only one on the second
            // side of class three. For class three with four controllers, b is 3; if the first
            // side holds 2, the second gets 0 to 1.
            const int32_t limit = cursor != 0 && has_class(m, ModeClass::three) ? 1
                                  : has_class(m, ModeClass::one_on_one)         ? 1
                                                                                : 2;
            return {0, b - r < limit ? b - r : limit};
        }
        case 14:
            // This screen has no opposite side, so the whole of b is offered and r is not
            // subtracted.
            return {0, b};
        default:
            return {};
    }
}

} // namespace

extern "C" void func_800A67FC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t e = arg(ctx, 0);
    const Range range = value_range(rdram);
    // The upper byte of the flags word carries the range, smallest in bits 12 to 15 and largest in
    // bits 8 to 11, so 1 to 2 becomes 0x1200. The low byte holds the element's flags and must
    // survive the write.
    const auto bits = static_cast<uint32_t>((range.smallest << 12) | (range.largest << 8));
    xlate::write(rdram, e, ScreenElement::flags, static_cast<uint16_t>((flags_of(rdram, e) & 0xFF) | bits));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A67FC, 0x18C, func_800A67FC);

// ---- Record text and preview ----------------------------------------------------------

extern "C" void func_800A62FC(uint8_t* rdram, xlate_context* ctx) {
    // The frame holds the 16 bytes the MIPS convention reserves for the four register arguments,
    // then the fifth argument, rounded up to a multiple of eight.
    constexpr uint32_t kFrame = 0x18;
    const uint32_t text = call(func_8002958C, rdram, ctx, arg(ctx, 0));
    const StackFrame stack(ctx, kFrame);
    // Only four arguments fit in registers, so the drawing routine's fifth one, 0, is put on the
    // stack before the call.
    stack.set_argument(rdram, 0, 0);
    call(func_8009448C, rdram, ctx, text, 244u, 180u, 0u);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A62FC, 0x38, func_800A62FC);

// A record shown long enough becomes the scene's preview, unless its
// flags keep it out.
extern "C" void func_800A6334(uint8_t* rdram, xlate_context* ctx) {
    constexpr int32_t kShownFrames = 6;
    const uint32_t id = arg(ctx, 0);
    if (xlate::read(rdram, kMenuFrameWords.address, MenuFrameWords::record_frames) < kShownFrames) {
        return;
    }
    // The count is pinned at six, so it stays at the threshold however long the record remains
    // shown.
    xlate::write(rdram, kMenuFrameWords.address, MenuFrameWords::record_frames, kShownFrames);
    // Only a request below -1 is open to a new model; -1 itself and any id already there are left
    // alone. Once an id of 0 or more is stored, later frames fail this test until the word is set
    // below -1 again. The flag check by func_80029648 runs only when the request is open.
    if (xlate::read(rdram, kSceneWords.address, SceneWords::model_request) < -1 &&
        call(func_80029648, rdram, ctx, id) == 0) {
        xlate::write(rdram, kSceneWords.address, SceneWords::model_request, static_cast<int32_t>(id));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A6334, 0x64, func_800A6334);

// ---- Statistics step and slot numbers -----------------------------------------------------

extern "C" void func_800A5F24(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t direction = arg(ctx, 0);
    const uint16_t t = value_of(rdram, element_of(rdram, screen_record(26), 0));
    // Views with bit 4 form pairs that differ in the lowest bit, so a step either way swaps 4 with
    // 5 and 6 with 7. Other views are stepped by func_800A5E74, which needs the direction.
    const uint32_t view = (t & 4) != 0 ? uint32_t{t} ^ 1u : call(func_800A5E74, rdram, ctx, t, direction);
    call(func_800B2698, rdram, ctx, view, direction);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5F24, 0x54, func_800A5F24);

namespace {

// Turns a grid position into a slot number by dividing by the places per side: position 7 is slot
// 1 in an elimination (7 / 5), and position 3 is slot 1 with two places per side (3 / 2). In one
// on one and class four every position is a slot of its own.
int32_t scaled(const uint8_t* rdram, int32_t n) {
    const uint16_t m = mode(rdram);
    if (is_type(m, ModeType::elimination)) {
        return n / 5;
    }
    if (!has_class(m, ModeClass::one_on_one) && !has_class(m, ModeClass::four)) {
        return n / 2;
    }
    return n;
}

} // namespace

extern "C" void func_800A5F78(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, scaled(rdram, static_cast<int32_t>(arg(ctx, 0))));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5F78, 0x54, func_800A5F78);

namespace {

constexpr int32_t kDescriptorSideLabel = 192;
// The marks are combined with the one-based side number, so side 1 becomes 0x41 normally and 0x81
// in an elimination. A side number must therefore stay below 0x40 to keep its value apart from the
// mark.
constexpr int32_t kSideMark = 0x40;
constexpr int32_t kSeriesSideMark = 0x80;

// The question label_number answers: which number to show for a member of a slot. A negative
// member asks for the side as a whole, and 0 as an answer stands for no label.
struct Label {
    uint8_t* rdram;
    xlate_context* ctx;
    int32_t slot;
    int32_t member;
    bool from_history;

    int32_t g() const { return slot + 1; }
    // A slot recovered from the history gets its plain number; only a slot passed in directly
    // carries the mark.
    int32_t side(int32_t mark) const { return from_history ? g() : g() | mark; }
    int32_t entry_label(int32_t entry) const {
        return static_cast<int32_t>(call(func_800A5B84, rdram, ctx, static_cast<uint32_t>(entry)));
    }
    // Entries lie two to a slot, so slot 1 member 1 is entry 3. Members other than 0 and 1 have no
    // entry here and give 0.
    int32_t pair_member() const { return member == 0 || member == 1 ? entry_label(2 * slot + member) : 0; }
};

int32_t series_label(const Label& l) {
    if (l.member < 0) {
        return l.side(kSeriesSideMark);
    }
    // Which side's size applies comes from the stored selection, not from the slot. For a slot
    // taken from the history the two agree: selection 7 is above 4 and scales to slot 1.
    const bool second_side = xlate::read(l.rdram, kScreenHistory.address, ScreenHistory::selection_copy) > 4;
    const int32_t count = second_side ? setup_field(l.rdram, G::side_b_size) : setup_field(l.rdram, G::entry_count);
    // Each side owns five consecutive entries whatever its size, so slot 1 member 2 is entry 7.
    // Members at or beyond the side's size give 0.
    return l.member < count ? l.entry_label(l.slot * 5 + l.member) : 0;
}

// The order of the tests matters: descriptor modes and eliminations are settled before any class
// is looked at, and brackets and leagues before the marked sides. What remains at the end are the
// plain matches by class.
int32_t label_number(const Label& l) {
    const uint16_t m = mode(l.rdram);
    const bool one_on_one = has_class(m, ModeClass::one_on_one);
    const bool bracket_or_league = is_type(m, ModeType::bracket) || is_type(m, ModeType::league);
    if (descriptor_mode(m)) {
        if (l.member < 0) {
            return l.from_history ? l.g() : kDescriptorSideLabel;
        }
        // The slot plays no part in a descriptor mode: member 0 is entry 0, and member 1 is entry
        // 1 unless the match is one on one.
        return l.member == 0 || (l.member == 1 && !one_on_one) ? l.entry_label(l.member) : 0;
    }
    if (is_type(m, ModeType::elimination)) {
        return series_label(l);
    }
    if (bracket_or_league && !one_on_one) {
        return l.member < 0 ? l.g() : l.pair_member();
    }
    if ((bracket_or_league && one_on_one) || has_class(m, ModeClass::four)) {
        // Here each slot is a single entry. The slot as a whole is answered with ~slot, so slot 0
        // gives -1 and slot 3 gives -4, which keeps it apart from the positive side numbers.
        return l.member < 0 ? ~l.slot : l.member == 0 ? l.entry_label(l.slot) : 0;
    }
    if (l.member < 0) {
        return l.side(kSideMark);
    }
    if (one_on_one) {
        return l.member == 0 ? l.entry_label(l.slot) : 0;
    }
    // The second side of class three has one entry only, so its member 1 has to be stopped before
    // pair_member would turn it into entry 3.
    if (has_class(m, ModeClass::three) && l.slot == 1 && l.member == 1) {
        return 0;
    }
    return l.pair_member();
}

} // namespace

// A negative slot is the one the history's step back left.
extern "C" void func_800A5FCC(uint8_t* rdram, xlate_context* ctx) {
    auto slot = static_cast<int32_t>(arg(ctx, 0));
    const auto member = static_cast<int32_t>(arg(ctx, 1));
    const bool from_history = slot < 0;
    if (from_history) {
        // The history keeps a grid position, which func_800A5F78 reduces to a slot under the
        // current mode; position 3 becomes slot 1 when there are two places per side.
        slot = static_cast<int32_t>(
            call(func_800A5F78, rdram, ctx,
                 widened(xlate::read(rdram, kScreenHistory.address, ScreenHistory::selection_copy))));
    }
    set_result(ctx, label_number({rdram, ctx, slot, member, from_history}));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5FCC, 0x214, func_800A5FCC);

// ---- Entry swap and pair toggle ---------------------------------------------------------------

namespace {

// Exchanges two setup entries by three whole copies, source first and destination second. Entry i
// must reach the temporary before j is copied over it. The temporary starts 0x18 into the caller's
// 0x30 byte frame, so an entry may take no more than 0x18 bytes.
void swap_entries(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t i, uint32_t j) {
    const uint32_t temporary = stack.at(0x18);
    call(func_80012CA0, rdram, ctx, setup_entry(i), temporary, E::size);
    call(func_80012CA0, rdram, ctx, setup_entry(j), setup_entry(i), E::size);
    call(func_80012CA0, rdram, ctx, temporary, setup_entry(j), E::size);
}

} // namespace

extern "C" void func_800A6398(uint8_t* rdram, xlate_context* ctx) {
    constexpr uint32_t kFrame = 0x30;
    // Both arguments are taken before any copy, because the calls pass their own arguments through
    // the same context.
    const uint32_t i = arg(ctx, 0);
    const uint32_t j = arg(ctx, 1);
    const StackFrame stack(ctx, kFrame);
    // In two on two, i and j number sides rather than entries, so both members move: sides 0 and 1
    // exchange entries 0 with 2 and 1 with 3.
    if (has_class(mode(rdram), ModeClass::two_on_two)) {
        swap_entries(rdram, ctx, stack, 2 * i, 2 * j);
        swap_entries(rdram, ctx, stack, 2 * i + 1, 2 * j + 1);
    } else {
        swap_entries(rdram, ctx, stack, i, j);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A6398, 0x108, func_800A6398);

namespace {

// One whole slot is 128 units of slot_offset, so a target slot of 2 lies at 256.
constexpr int16_t kValueSteps = 128;

void set_toggle(uint8_t* rdram, uint32_t e, uint8_t value) {
    xlate::write(rdram, e, ScreenElement::target_slot, value);
}

} // namespace

// Sets a pair of linked elements from a command in the third argument. Whatever the command, even
// one the switch doesn't know, both offsets are then recomputed from the target slots, so offset
// and target agree on return.
extern "C" void func_800ABAD0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    switch (static_cast<int32_t>(arg(ctx, 2))) {
        case 1:
            // Leaves exactly one of the two on. If a is on it goes to 1 and b is cleared, so 2 and
            // 1 become 1 and 0. If a is off, b is turned on.
            if (xlate::read(rdram, a, ScreenElement::target_slot) != 0) {
                set_toggle(rdram, a, 1);
                set_toggle(rdram, b, 0);
            } else {
                set_toggle(rdram, b, 1);
            }
            break;
        case 2:
            set_toggle(rdram, a, 1);
            set_toggle(rdram, b, 1);
            break;
        case 3:
            set_toggle(rdram, a, 2);
            set_toggle(rdram, b, 1);
            break;
        default:
            break;
    }
    for (uint32_t e : {a, b}) {
        xlate::write(rdram, e, ScreenElement::slot_offset,
                     static_cast<int16_t>(xlate::read(rdram, e, ScreenElement::target_slot) * kValueSteps));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800ABAD0, 0x74, func_800ABAD0);

// ---- Nearest usable cell --------------------------------------------------------------------

namespace {

constexpr int32_t kCells = 16;
constexpr int32_t kColumns = 4;
// A cell is skipped if any one of the flag bits 0x40, 0x10, 0x02 and 0x01 is set.
constexpr uint16_t kUnusable = 0x53;

// Cells are the record's elements 1 to 16, counted from 1; the searches below convert from
// zero-based positions by adding 1.
struct Grid {
    const uint8_t* rdram;
    uint32_t record;
    bool usable(int32_t cell) const { return (flags_of(rdram, element_of(rdram, record, cell)) & kUnusable) == 0; }
};

// The rest of the grid forward from s, else backward from s; s when none.
int32_t nearest_in_order(const Grid& grid, int32_t s) {
    // The start is tried first, so a usable start is returned unchanged. With 14, 15 and 16
    // unusable, a start of 14 goes on to 13, 12 and so on down to 1.
    for (int32_t c = s; c <= kCells; c++) {
        if (grid.usable(c)) {
            return c;
        }
    }
    for (int32_t c = s; c >= 1; c--) {
        if (grid.usable(c)) {
            return c;
        }
    }
    return s;
}

// Outward by rows from the start's column pair, on its side first.
int32_t nearest_by_side(const Grid& grid, uint32_t mode_word, int32_t start) {
    constexpr int32_t kPageArrows = 18;
    // Clearing the lowest bit gives the even base of a column pair, and the side e is added back
    // below. Starts 18 and 19 both become 18 and search from the top of the grid.
    int32_t s = start & ~1;
    if (s == kPageArrows) {
        s = 0;
    }
    // Bit 8 of the mode word picks the side searched first. All rows are tried on that side before
    // the other side gets a turn.
    const int32_t first_side = (mode_word >> 8) & 1;
    for (int32_t e : {first_side, first_side ^ 1}) {
        for (int32_t k = 0; k <= 12; k += kColumns) {
            const int32_t up = s + e + k;
            const int32_t down = s + e - k;
            // Positions are zero-based and cells one-based. At each distance the search tries the
            // row after, the row before, then two cells beyond each. From s 4 on side 0 it tries
            // cells 5, 5, 7 and 3, then 9, 1 and 11. With s at most 14 the limits hold each try
            // within cells 1 to 16.
            const std::pair<bool, int32_t> tries[] = {
                {up <= 15, up + 1}, {down >= 0, down + 1}, {up <= 13, up + 3}, {down >= 2, down - 1}};
            for (const auto& [allowed, cell] : tries) {
                if (allowed && grid.usable(cell)) {
                    return cell;
                }
            }
        }
    }
    return start;
}

} // namespace

extern "C" void func_800A7270(uint8_t* rdram, xlate_context* ctx) {
    const Grid grid{rdram, arg(ctx, 0)};
    const uint32_t mode_word = arg(ctx, 1);
    const auto start = static_cast<int32_t>(arg(ctx, 2));
    // A zero mode word has no side to prefer and gets the plain search in cell order. Both
    // searches return the start when nothing is usable, so the caller cannot take the result as
    // proof of a usable cell.
    set_result(ctx, mode_word == 0 ? nearest_in_order(grid, start) : nearest_by_side(grid, mode_word, start));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A7270, 0x90, func_800A7270);

// ---- Player labels --------------------------------------------------------------------------

namespace {

constexpr uint32_t kPlayerLabel = 309;
constexpr int32_t kLabelRight = 424;
constexpr int32_t kLabelStep = 20;

// Places labels from right to left along one line: drawn counts those already placed, and each
// moves the next 20 to the left, from 424 to 404, 384 and 364.
struct Labels {
    uint8_t* rdram;
    xlate_context* ctx;
    int32_t y;
    int32_t drawn = 0;

    void port(int32_t p) {
        const StackFrame stack(ctx, 0x18);
        stack.set_argument(rdram, 0, 0);
        call(func_80094440, rdram, ctx, kPlayerLabel + static_cast<uint32_t>(p),
             static_cast<uint32_t>(kLabelRight - kLabelStep * drawn), static_cast<uint32_t>(y), 0u);
        drawn++;
    }
    // Goes from the highest port to the lowest so that the labels read in rising order from left
    // to right. For top 2, port 2 lands at 424, port 1 at 404 and port 0 at 384. A negative top
    // draws nothing.
    void ports_down_from(int32_t top) {
        for (int32_t p = top; p >= 0; p--) {
            port(p);
        }
    }
};

// The highest port whose label a series grid shows, from the entries'
// controllers: one or two players, or one side of two.
int32_t series_top_port(uint8_t* rdram, xlate_context* ctx, uint16_t m) {
    const int32_t count = setup_field(rdram, G::entry_count);
    int32_t ones = 0;
    int32_t twos = 0;
    for (int32_t e = 0; e < count; e++) {
        const uint32_t v = call(func_800A5BF0, rdram, ctx, static_cast<uint32_t>(e));
        ones += v == 1 ? 1 : 0;
        twos += v == 2 ? 1 : 0;
    }
    // The sum is zero only if no entry has one or two controllers; port 0 is then still shown.
    if (ones + 16 * twos == 0) {
        return 0;
    }
    // Two entries with two controllers need four ports; one such entry needs two, or three if some
    // entry has a single controller. With single controllers only, the number stops at two.
    const int32_t m_ports = twos >= 2 ? 4 : twos == 1 ? (ones > 0 ? 3 : 2) : (ones < 2 ? ones : 2);
    int32_t top = m_ports - 1;
    const int32_t controllers = controller_count(rdram);
    // The connected controllers cap the result, and outside two on two at most ports 0 and 1 are
    // shown. One entry with 2 and one with 1 give top port 2; with only two controllers connected
    // this drops to 1.
    const int32_t limit = has_class(m, ModeClass::two_on_two) ? (controllers > 3 ? 3 : controllers - 1)
                                                              : (controllers < 2 ? controllers - 1 : 1);
    return top < limit ? top : limit;
}

void draw_labels(Labels& l, int32_t screen, int32_t cursor) {
    uint8_t* rdram = l.rdram;
    const uint16_t m = mode(rdram);
    const int32_t controllers = controller_count(rdram);
    if (screen == 0) {
        return;
    }
    if (screen == 12 || (screen == 13 && cursor == 2)) {
        if (controller_byte(rdram, 0) + controller_byte(rdram, 5) == 2) {
            // Setting drawn by hand puts port 0 at 404 and port 1 at 424, the same left to right
            // order as ports_down_from(1).
            l.drawn = 1;
            l.port(0);
            l.drawn = 0;
            l.port(1);
        } else {
            l.port(0);
        }
        return;
    }
    if (screen == 21) {
        l.ports_down_from(controllers - 1);
        return;
    }
    if (screen == 22) {
        if (cursor == 6) {
            for (int32_t n = controllers - 1; n >= 0; n--) {
                // Each port has a signed scratch word, and a negative one leaves its label out. No
                // gap appears, because drawn advances only when a label is placed.
                if (static_cast<int32_t>(xlate::rd_u32(rdram, kScratchWords + 4 * static_cast<uint32_t>(n))) >= 0) {
                    l.port(n);
                }
            }
        } else if (cursor == 19 || cursor == 20) {
            l.port(0);
        }
        return;
    }
    // Same modes for which grid_port gives a merged code, which is no single port, so the ports
    // are worked out from the entries instead.
    const bool series_grid = (screen == 23 || screen == 24) && !descriptor_mode(m) &&
                             (is_type(m, ModeType::bracket) || is_type(m, ModeType::league));
    if (series_grid) {
        l.ports_down_from(series_top_port(rdram, l.ctx, m));
        return;
    }
    // Every other screen shows the one port that func_800A9464 last stored.
    l.port(xlate::read(rdram, kInputWords.address, InputWords::screen_port_code));
}

} // namespace

// The labels of the players the screen listens to, in its top corner.
extern "C" void func_800A9028(uint8_t* rdram, xlate_context* ctx) {
    // The record is taken before the call for the line's height, which passes its own argument
    // through the same context.
    const uint32_t record = arg(ctx, 0);
    Labels labels{rdram, ctx, static_cast<int32_t>(call(func_80096634, rdram, ctx, 0u)) - 16};
    draw_labels(labels, screen_index(record), cursor_of(rdram, record));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A9028, 0x43C, func_800A9028);
