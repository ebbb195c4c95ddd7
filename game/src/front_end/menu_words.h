// The words the menu routines share: the current screen and element, the
// history depth, the frame sound, the dialog start and the game mode.
#pragma once

#include <cstdint>

#include "game/engine/hand_over_records.h"
#include "game/engine/roster_records.h"
#include "game/front_end/menu_flow_records.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/screen_records.h"
#include "xlate/record.h"

namespace brx::front_end::menu {

inline constexpr int32_t kScreenCountLast = 35;
inline constexpr int16_t kNotShown = 5;
inline constexpr int32_t kBack = 0x200;
// The frame sounds below all contain this bit: 0x40D is 0x400 with 0x0D added.
inline constexpr int32_t kCodeBit = 0x400;

// Frame sounds.
inline constexpr int32_t kSoundConfirm = 0x402;
inline constexpr int32_t kSoundPakAction = 0x403;
inline constexpr int32_t kSoundValue = 0x407;
inline constexpr int32_t kSoundPage = 0x409;
inline constexpr int32_t kSoundBack = 0x40D;
inline constexpr int32_t kSoundCursor = 0x40F;
inline constexpr int32_t kSoundVariant = 0x410;

// Buttons.
inline constexpr uint16_t kButtonA = 0x8000;
inline constexpr uint16_t kButtonB = 0x4000;
inline constexpr uint16_t kButtonZ = 0x2000;
inline constexpr uint16_t kButtonStart = 0x1000;
inline constexpr uint16_t kButtonUp = 0x0800;
inline constexpr uint16_t kButtonDown = 0x0400;
inline constexpr uint16_t kButtonLeft = 0x0200;
inline constexpr uint16_t kButtonRight = 0x0100;
inline constexpr uint16_t kButtonL = 0x0020;
inline constexpr uint16_t kButtonR = 0x0010;
// The four C buttons together, 8 + 4 + 2 + 1, so one test with this mask is true if any of them is
// down.
inline constexpr uint16_t kButtonsC = 0x000F;
inline constexpr uint16_t kButtonCUp = 0x0008;
inline constexpr uint16_t kButtonCDown = 0x0004;
inline constexpr uint16_t kButtonCLeft = 0x0002;
inline constexpr uint16_t kButtonCRight = 0x0001;

inline uint32_t screen_record(int32_t screen) {
    return kScreens.at(static_cast<uint32_t>(screen));
}
// Undoes screen_record by dividing the distance from the table's start by the record size. The
// address has to lie in the screen table; one inside a record gives that record's index.
inline int32_t screen_index(uint32_t record) {
    return static_cast<int32_t>((record - kScreens.address) / FrontEndScreen::size);
}
inline int16_t current_screen(const uint8_t* rdram) {
    return xlate::read(rdram, kMenuGlobals.address, MenuGlobals::screen);
}
inline void set_current_screen(uint8_t* rdram, int32_t screen) {
    xlate::write(rdram, kMenuGlobals.address, MenuGlobals::screen, static_cast<int16_t>(screen));
}
inline int16_t cursor_of(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, FrontEndScreen::cursor);
}
inline void set_cursor(uint8_t* rdram, uint32_t record, int32_t cursor) {
    xlate::write(rdram, record, FrontEndScreen::cursor, static_cast<int16_t>(cursor));
}
// The elements lie in an array of their own that the record points to, so the base is read afresh
// on each call. The index is not checked against the number of elements; the caller must keep it
// in range.
inline uint32_t element_of(const uint8_t* rdram, uint32_t record, int32_t index) {
    return xlate::read(rdram, record, FrontEndScreen::first_element) +
           ScreenElement::size * static_cast<uint32_t>(index);
}
// The cursor is itself an element index, so this follows every set_cursor and holds only until the
// cursor next moves.
inline uint32_t current_element(const uint8_t* rdram, uint32_t record) {
    return element_of(rdram, record, cursor_of(rdram, record));
}
inline uint32_t descriptor_of(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, FrontEndScreen::descriptor);
}
// The state a screen takes when it is entered.
inline int16_t entry_state(const uint8_t* rdram, uint32_t record) {
    return static_cast<int16_t>(xlate::read(rdram, descriptor_of(rdram, record), ScreenDescriptor::view));
}
// Writes the view in the screen's own record, while entry_state reads the one in its descriptor.
// The descriptor's value is thus still there to start from when the screen is entered again.
inline void set_state(uint8_t* rdram, uint32_t record, int16_t state) {
    xlate::write(rdram, record, FrontEndScreen::view, state);
}
// Element k of a screen.
inline uint32_t screen_element(const uint8_t* rdram, int32_t screen, uint32_t k) {
    return element_of(rdram, screen_record(screen), static_cast<int32_t>(k));
}
// The action is not in the element but in the definition it points to, so the element needs a
// valid definition address before this is called.
inline int16_t action_of(const uint8_t* rdram, uint32_t element) {
    return xlate::read(rdram, xlate::read(rdram, element, ScreenElement::definition), ElementDefinition::action);
}

inline uint16_t flags_of(const uint8_t* rdram, uint32_t element) {
    return xlate::read(rdram, element, ScreenElement::flags);
}
// For a flag of several bits, one set bit is enough to give true.
inline bool has_flag(const uint8_t* rdram, uint32_t element, ElementFlags flag) {
    return (flags_of(rdram, element) & xlate::bits(flag)) != 0;
}
// Reads the word and writes it back with the bit added, because the same word also holds the value
// range that func_800A67FC packs into its upper byte. A plain write of the flag would lose both
// that range and the other flags.
inline void set_flag(uint8_t* rdram, uint32_t element, ElementFlags flag) {
    xlate::write(rdram, element, ScreenElement::flags,
                 static_cast<uint16_t>(flags_of(rdram, element) | xlate::bits(flag)));
}
// The inverted mask is computed as an int and narrowed again, so all bits but the flag's own are
// kept.
inline void clear_flag(uint8_t* rdram, uint32_t element, ElementFlags flag) {
    xlate::write(rdram, element, ScreenElement::flags,
                 static_cast<uint16_t>(flags_of(rdram, element) & ~xlate::bits(flag)));
}

// Shown, or hidden by the invisible flag.
inline void set_shown(uint8_t* rdram, uint32_t element, bool shown) {
    // The stored flag has the opposite sense of the argument, so showing an element clears it. The
    // other flags that can make an element unusable are not touched.
    shown ? clear_flag(rdram, element, ElementFlags::invisible) : set_flag(rdram, element, ElementFlags::invisible);
}

inline int16_t depth(const uint8_t* rdram) {
    return xlate::read(rdram, kScreenHistory.address, ScreenHistory::depth);
}
inline void set_depth(uint8_t* rdram, int32_t d) {
    xlate::write(rdram, kScreenHistory.address, ScreenHistory::depth, static_cast<int16_t>(d));
}
// Removes the top entry when there is one.
inline void pop(uint8_t* rdram) {
    // With an empty history nothing happens, so the depth cannot go below zero from here. Only the
    // count drops; the entry's data is not cleared.
    if (depth(rdram) >= 1) {
        set_depth(rdram, depth(rdram) - 1);
    }
}
inline void set_screen_changed(uint8_t* rdram, int16_t value) {
    xlate::write(rdram, kScreenHistory.address, ScreenHistory::screen_changed, value);
}

// There is a single word for the sound, so a second call before it is consumed replaces the first.
inline void set_sound(uint8_t* rdram, int32_t id) {
    xlate::write(rdram, kMenuFrameWords.address, MenuFrameWords::sound, id);
}
inline int32_t sound(const uint8_t* rdram) {
    return xlate::read(rdram, kMenuFrameWords.address, MenuFrameWords::sound);
}
inline void set_title_counter(uint8_t* rdram, int32_t value) {
    xlate::write(rdram, kMenuFrameWords.address, MenuFrameWords::title_counter, value);
}

inline int32_t dialog(const uint8_t* rdram, auto field) {
    return xlate::read(rdram, kDialogControl.address, field);
}
inline void set_dialog(uint8_t* rdram, auto field, int32_t value) {
    xlate::write(rdram, kDialogControl.address, field, value);
}
// A dialog starts at its first frame.
inline void start_dialog(uint8_t* rdram, int32_t state) {
    // State and timer are set together, because a timer left over from an earlier dialog would
    // otherwise carry on into the new one.
    set_dialog(rdram, DialogControl::state, state);
    set_dialog(rdram, DialogControl::timer, 0);
}

inline uint16_t mode(const uint8_t* rdram) {
    return xlate::read(rdram, engine::kGameSetup.address, engine::GameSetupRecord::mode);
}
// Replaces the whole word, with type, class and single bits together. To change one part, start
// from mode() and put the other bits back.
inline void set_mode(uint8_t* rdram, uint16_t m) {
    xlate::write(rdram, engine::kGameSetup.address, engine::GameSetupRecord::mode, m);
}
using engine::mode_type;
inline bool has_mode_bit(uint16_t m, engine::ModeBits bit) {
    return (m & xlate::bits(bit)) != 0;
}
// Classes are tested as bits, so a mode word can answer true for more than one, and callers that
// care must order their tests.
inline bool has_class(uint16_t m, engine::ModeClass cls) {
    return (m & xlate::bits(cls)) != 0;
}
// The type is compared as a whole number, unlike the class bits, so a mode word matches one type
// value at a time.
inline bool is_type(uint16_t m, engine::ModeType type) {
    return mode_type(m) == xlate::bits(type);
}

// The return type follows the field, so width and sign come from the record's declaration; callers
// that need a plain int convert it themselves.
inline auto setup_field(const uint8_t* rdram, auto field) {
    return xlate::read(rdram, engine::kGameSetup.address, field);
}
inline void set_setup_field(uint8_t* rdram, auto field, auto value) {
    xlate::write(rdram, engine::kGameSetup.address, field, value);
}
// Gives the entry's address, not its contents, so it serves both for reading single fields and for
// copying whole entries as the swap does.
inline uint32_t setup_entry(uint32_t e) {
    return engine::GameSetupRecord::entries.at(engine::kGameSetup.address, e);
}
inline uint32_t pair_entry(uint32_t k) {
    return engine::GameSetupRecord::pairs.at(engine::kGameSetup.address, k);
}
inline uint32_t roster_page_entry(int32_t page) {
    return engine::kRosterPages.at(static_cast<uint32_t>(page));
}

inline auto menu_global(const uint8_t* rdram, auto field) {
    return xlate::read(rdram, kMenuGlobals.address, field);
}
inline void set_menu_global(uint8_t* rdram, auto field, auto value) {
    xlate::write(rdram, kMenuGlobals.address, field, value);
}

// Screen s placed k pages in front of the screen record `from`.
inline void place(uint8_t* rdram, int32_t s, uint32_t from, int32_t k) {
    // The position is read once, at the call, so screen s does not follow if `from` moves later. A
    // negative k places it on the other side, and k of 0 puts both at the same position.
    const int16_t position = xlate::read(rdram, from, FrontEndScreen::position);
    xlate::write(rdram, screen_record(s), FrontEndScreen::position, static_cast<int16_t>(position + k));
}

} // namespace brx::front_end::menu
