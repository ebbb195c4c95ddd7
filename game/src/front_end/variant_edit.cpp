// Screen 32, the variant edit: setup entry 0's variant loaded into the
// work area's name and nickname and the parameter words, the keyboard opened
// on either text, the record's default taken back, and the variant saved.
#include "game/front_end/variant_edit.h"

#include <cstdio>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/entities.h"
#include "game/engine/entity_hooks.h"
#include "game/engine/roster.h"
#include "game/engine/roster_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/keyboard.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/pak_saves.h"
#include "menu_words.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using engine::RosterVariant;
using S = brx::front_end::SceneWords;
using W = brx::front_end::RecordWorkArea;
using E = brx::front_end::ScreenElement;

namespace {

// Moves one roster variant between its stored record, the edit fields in the work area and
// parameter words, and the elements of screen 32. Opening the screen and taking the default back
// both go through take_variant, which fills the edit fields, and then show_parameters, which reads
// the parameter words back to set the elements, so that order matters. Saving goes the other way
// and builds a whole record from the edit fields. The record and variant numbers are read from
// setup entry 0 in each routine that needs them, so nothing here remembers which variant is being
// edited.
constexpr int32_t kVariantScreen = 32;
constexpr int32_t kKeyboardScreen = 31;
constexpr uint32_t kEditName = 0x425;
constexpr uint32_t kNameUse = 2;
constexpr uint32_t kNicknameUse = 3;
constexpr int32_t kKeyboardMark = 15;
// The name field is 16 bytes before the nickname: 15 characters and a zero.
constexpr uint32_t kNameCharacters = 15;
constexpr uint32_t kNicknameBytes = 16;
// The buffer starts 0x18 bytes into this frame, which leaves 0x48 bytes for the variant record.
constexpr uint32_t kVariantFrame = 0x60;
constexpr uint32_t kVariantBuffer = 0x18;

uint32_t entry_id(const uint8_t* rdram) {
    return static_cast<uint32_t>(static_cast<int32_t>(xlate::read(rdram, setup_entry(0), engine::SetupEntry::record)));
}
uint32_t entry_variant(const uint8_t* rdram) {
    return xlate::read(rdram, setup_entry(0), engine::SetupEntry::variant);
}
uint32_t work(uint32_t offset) {
    return kRecordWorkArea.address + offset;
}
uint32_t element(const uint8_t* rdram, int32_t k) {
    return element_of(rdram, screen_record(kVariantScreen), k);
}
// The parameter words, by parameter.
template <typename F>
void with_parameter_word(uint32_t i, F f) {
    // Each menu word is its own field constant, so a run-time index has to be turned into one by a
    // switch. An index of 4 or more lands on the last word, so callers must stay within 0 to 4.
    switch (i) {
        case 0:
            return f(S::menu_word_0);
        case 1:
            return f(S::menu_word_1);
        case 2:
            return f(S::menu_word_2);
        case 3:
            return f(S::menu_word_3);
        default:
            return f(S::menu_word_4);
    }
}
int32_t parameter(const uint8_t* rdram, uint32_t i) {
    int32_t v = 0;
    with_parameter_word(i, [&](auto field) { v = xlate::read(rdram, kSceneWords.address, field); });
    return v;
}
void set_parameter(uint8_t* rdram, uint32_t i, int32_t v) {
    with_parameter_word(i, [&](auto field) { xlate::write(rdram, kSceneWords.address, field, v); });
}

// A name text's length up to its zero, at most `most` characters.
uint32_t text_length(const uint8_t* rdram, uint32_t at, uint32_t most) {
    // The bound is tested before the byte is read, so a text without a zero gives the full bound
    // and the byte after it is not touched.
    uint32_t n = 0;
    while (n < most && xlate::rd_u8(rdram, at + n) != 0) {
        n++;
    }
    return n;
}

void take_name(uint8_t* rdram, uint32_t v) {
    const uint32_t n = text_length(rdram, v, kNameCharacters);
    // Fifteen characters followed by a zero fit exactly; a sixteenth byte that is not zero counts
    // as a cut. The static flag keeps the message to one per run.
    if (n == kNameCharacters && xlate::rd_u8(rdram, v + n) != 0) {
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::fprintf(stderr, "[brx] variant edit: a name longer than 15 characters is cut to 15\n");
        }
    }
    // The field is cleared first and at most 15 of its 16 bytes are then copied, so a zero ends
    // the text and no tail of a longer earlier name is left.
    pak::clear_bytes(rdram, work(W::second_text), kNameCharacters + 1);
    pak::copy_bytes(rdram, v, work(W::second_text), n);
}

void show_parameters(uint8_t* rdram) {
    // The low byte of the parameter goes under a fixed high byte: parameter 1 at 3 makes element
    // 4's type 0x5A03.
    xlate::write(rdram, element(rdram, 4), E::type, static_cast<uint16_t>(0x5A00 | (parameter(rdram, 1) & 0xFF)));
    xlate::write(rdram, element(rdram, 6), E::type, static_cast<uint16_t>(0x5900 | (parameter(rdram, 0) & 0xFF)));
    for (uint32_t i = 2; i < 5; i++) {
        xlate::write(rdram, element(rdram, static_cast<int32_t>(8 + 2 * (i - 2))), E::target_slot,
                     static_cast<uint8_t>(parameter(rdram, i)));
    }
}

// A variant's texts and parameters into the edit fields and the screen.
void take_variant(uint8_t* rdram, uint32_t v) {
    take_name(rdram, v + RosterVariant::display_name);
    pak::copy_bytes(rdram, v + RosterVariant::marked_name, work(W::third_text), kNicknameBytes);
    for (uint32_t i = 0; i < RosterVariant::parameters.count; i++) {
        set_parameter(rdram, i, xlate::read(rdram, v, RosterVariant::parameters, i));
    }
}

} // namespace

extern "C" void func_800B54C4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t id = entry_id(rdram);
    take_variant(rdram, call(func_80029958, rdram, ctx, id, entry_variant(rdram)));
    xlate::write(rdram, element(rdram, 4), E::value, static_cast<uint16_t>(call(func_8000B950, rdram, ctx, id) - 1));
    const auto h = static_cast<int32_t>(call(func_8000B9D0, rdram, ctx, id));
    // With a result of 1, elements 6 and 7 are hidden and element 6 keeps its old value. The other
    // branch shows them explicitly, since an earlier record may have hidden them.
    if (h == 1) {
        set_shown(rdram, element(rdram, 6), false);
        set_shown(rdram, element(rdram, 7), false);
    } else {
        xlate::write(rdram, element(rdram, 6), E::value, static_cast<uint16_t>(h - 1));
        set_shown(rdram, element(rdram, 6), true);
        set_shown(rdram, element(rdram, 7), true);
    }
    show_parameters(rdram);
    xlate::write(rdram, kScratchWords, NameEntryState::copied_back, 0);
    set_cursor(rdram, screen_record(kVariantScreen), 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B54C4, 0x16C, func_800B54C4);

extern "C" void func_800B5630(uint8_t* rdram, xlate_context* ctx) {
    call(func_800B3550, rdram, ctx, arg(ctx, 0) == kEditName ? kNameUse : kNicknameUse);
    xlate::write(rdram, element_of(rdram, screen_record(kKeyboardScreen), 18), E::value, uint16_t{0});
    xlate::write(rdram, kScratchWords, NameEntryState::opened_from, kKeyboardMark);
    xlate::write(rdram, kScratchWords, NameEntryState::table_rows, 0);
    // The keyboard takes a position one above that of the screen it is opened from, so the current
    // screen's position is read here, before the number 31 is returned as the result.
    const int16_t page = xlate::read(rdram, screen_record(current_screen(rdram)), FrontEndScreen::position);
    xlate::write(rdram, screen_record(kKeyboardScreen), FrontEndScreen::position, static_cast<int16_t>(page + 1));
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(kKeyboardScreen));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B5630, 0xA8, func_800B5630);

extern "C" void func_800B56D8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kVariantFrame);
    const uint32_t buffer = stack.at(kVariantBuffer);
    // The default goes into a stack buffer and from there into the edit fields; storing it is left
    // to func_800B57AC.
    call(func_80029984, rdram, ctx, entry_id(rdram), entry_variant(rdram), buffer);
    take_variant(rdram, buffer);
    show_parameters(rdram);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B56D8, 0xD4, func_800B56D8);

extern "C" void func_800B57AC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t id = entry_id(rdram), variant = entry_variant(rdram);
    const StackFrame stack(ctx, kVariantFrame);
    const uint32_t buffer = stack.at(kVariantBuffer);
    // The name up to its zero, the rest of its field zero.
    pak::clear_bytes(rdram, buffer, RosterVariant::size);
    pak::copy_bytes(rdram, work(W::second_text), buffer + RosterVariant::display_name,
                    text_length(rdram, work(W::second_text), kNameCharacters));
    pak::copy_bytes(rdram, work(W::third_text), buffer + RosterVariant::marked_name, kNicknameBytes);
    for (uint32_t i = 0; i < RosterVariant::parameters.count; i++) {
        // Parameters are words while edited but bytes in the record, so just the low eight bits
        // survive: 0x103 would be saved as 3.
        xlate::write(rdram, buffer, RosterVariant::parameters, i, static_cast<uint8_t>(parameter(rdram, i)));
    }
    call(func_80029AB8, rdram, ctx, id, variant, buffer);
    call(func_800BB614, rdram, ctx, id, variant);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B57AC, 0xB4, func_800B57AC);
