// The words the menus keep between frames in the overlay's BSS: the screen
// history, the dialog control words, the input handler's list and grid
// words and its frame words. The overlay load clears them before each run.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::front_end {

using xlate::ArrayField;
using xlate::Block;
using xlate::Field;

// ---- Screen history ----------------------------------------------------------------

inline constexpr uint32_t kHistoryEntries = 64;
// An entry is cursor << 8 | screen.
inline constexpr uint32_t kHistoryScreenMask = 0xFF;
inline constexpr uint32_t kHistoryCursorShift = 8;

struct ScreenHistory {
    static constexpr uint32_t size = 0x88;
    static constexpr ArrayField<uint16_t, 0x00, kHistoryEntries> entries{};
    static constexpr Field<int16_t, 0x80> depth{};
    // Set when a press changes the screen; the element fades run slowly while set.
    static constexpr Field<int16_t, 0x82> screen_changed{};
    static constexpr Field<int16_t, 0x84> selection_copy{}; // the selection index a step back left
    static constexpr Field<int16_t, 0x86> entries_mark{};   // cleared with the entries
};
inline constexpr Block<ScreenHistory, 0x800E0470> kScreenHistory{};
static_assert(kScreenHistory.address + ScreenHistory::depth.offset == 0x800E04F0);

// ---- Dialog control ------------------------------------------------------------------

struct DialogControl {
    static constexpr uint32_t size = 20;
    static constexpr Field<int32_t, 0x00> state{}; // 0 = no dialog
    static constexpr Field<int32_t, 0x04> timer{};
    static constexpr Field<int32_t, 0x08> subject{};
    static constexpr Field<int32_t, 0x0C> target_screen{}; // -1 = stay
    static constexpr Field<int32_t, 0x10> code{};
};
inline constexpr Block<DialogControl, 0x800E04F8> kDialogControl{};
static_assert(kScreenHistory.end == kDialogControl.address);

// Values of DialogControl::state that more than one step names.
enum DialogState : int32_t {
    kDialogSaveQuestion = 61,
    kDialogNotice = 63, // after saving or loading
    kDialogLeaveScreens = 64,
    kDialogPairingPanel = 65, // the pairing panel opens
    kDialogPakStatus = 71,    // the status dialog opens
    kDialogStatusQuestion = 72,
    kDialogStatusNotice = 73,
    kDialogStatusGoOn = 74, // go on without saving?
    kDialogStatusEnd = 80,
    kDialogNoteManager = 81, // the note manager opens
    kDialogNoteList = 83,
    kDialogNoteDelete = 84,
    kDialogNoteLeave = 91,
    kDialogVariantQuestion = 92,
    kDialogCredits = 100,
    kDialogCreditEnd = 102,
    kDialogCreditsFadeOut = 106,
    kDialogLeaveQuestion = 107, // leave the game?
    kDialogBackToMenus = 114,
};

// The general options page, where a given-up save goes back to.
inline constexpr int32_t kOptionsScreen = 18;

// A status path bit the pak dialogs read beside a status.
inline constexpr int32_t kDialogPakPath = 0x100;
inline constexpr int32_t kDialogSavePath = 0x200;

// ---- Input handler words ---------------------------------------------------------------

struct MenuInputWords {
    static constexpr uint32_t size = 0x1C;
    static constexpr Field<int32_t, 0x00> list_length{}; // screens 28 and 29
    static constexpr Field<int32_t, 0x04> list_offset{};
    static constexpr Field<int32_t, 0x08> slide{}; // roster pages: -144 or 144
    static constexpr Field<int32_t, 0x10> slide_speed{};
    static constexpr Field<int32_t, 0x14> grid_turn{};      // 1 when the grid turns a page; the slide's layout
    static constexpr Field<int32_t, 0x18> pending_result{}; // rule flags taken over, 0 none

    // The share and angle routines' counts of values, in the first two.
    static constexpr auto share_count = list_length;
    static constexpr auto angle_count = list_offset;
};
inline constexpr Block<MenuInputWords, 0x800E0648> kMenuInputWords{};
static_assert(kMenuInputWords.address + MenuInputWords::pending_result.offset == 0x800E0660);

struct MenuFrameWords {
    static constexpr uint32_t size = 0x10;
    static constexpr Field<int32_t, 0x00> sound{};         // negative = none
    static constexpr Field<int32_t, 0x04> title_counter{}; // negative stops the menus
    static constexpr Field<int32_t, 0x08> record_frames{}; // frames on one record of the grid
    static constexpr Field<int32_t, 0x0C> applied_mono{};
};
inline constexpr Block<MenuFrameWords, 0x800E06B0> kMenuFrameWords{};
inline constexpr int32_t kNoSound = -1;

} // namespace brx::front_end
