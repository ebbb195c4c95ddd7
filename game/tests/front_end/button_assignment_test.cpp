// The button assignment screen: the lists with and without the pak rows,
// a reassigned button swapping with the function that held it, the first
// newly pressed button's code, layouts stored into a slot and loaded back,
// and the vote that ends the screen with one controller or a second START.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/front_end/button_assignment.h"
#include "game/front_end/pak_save_image_records.h"
#include "menu_fixture.h"
#include "menu_words.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using engine::PortAssignment;
using P = PortListState;
using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;

// Index of the assignment screen. A frame that returns this number stays on the screen, while
// 0x200 ends it.
constexpr uint32_t kScreen = 21;
constexpr uint32_t kImage = 0x80300000;
constexpr uint32_t kUnpacked = 0x80310000;
constexpr uint32_t kStoreInImage = 0x800BB268;
using namespace menu;
using Layout = std::array<uint8_t, 7>;
// One code for each of the seven functions, all different, so a swap or a lost code shows in the
// result. Code 6 is not among them.
constexpr Layout kLayout = {1, 2, 3, 4, 5, 7, 8};

// Drives the screen through its entry routine and its frame routine, then reads layouts, list
// state and packed lines back from emulated memory. Call enter() before frame(), since the entry
// routine places the cursors and first rows that the frames move.
class ButtonAssignment : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // The call that stores a layout group in the image is only recorded, so tests can check
        // whether it happened and with which argument.
        record_only({kStoreInImage});
        write(ram, kPakSaveWords.address, PakSaveWords::image, kImage);
        write(ram, kMenuGlobals.address, MenuGlobals::screen, int16_t{kScreen});
        for (uint32_t q = 0; q < 4; q++) {
            set_layout(q, kLayout);
        }
    }
    void set_layout(uint32_t q, const Layout& l) {
        for (uint32_t f = 0; f < 7; f++) {
            write(ram, engine::kPortAssignments.at(q), PortAssignment::button, f, l[f]);
        }
    }
    // Reads seven button codes at any address laid out like a port assignment, which lets live
    // layouts and unpacked slots be compared directly.
    Layout layout_at(uint32_t at) const {
        Layout l{};
        for (uint32_t f = 0; f < 7; f++) {
            l[f] = read(ram, at, PortAssignment::button, f);
        }
        return l;
    }
    Layout layout(uint32_t q) const { return layout_at(engine::kPortAssignments.at(q)); }
    // Unpacks slot n of the save image into kUnpacked and returns a copy. Each call overwrites
    // that buffer, so the copy is what makes two slots comparable.
    Layout slot(uint32_t n) {
        call(xlate::get_function(0x800BC408), ram, regs(kUnpacked, n));
        return layout_at(kUnpacked);
    }
    // Stores the saving switch before running the entry routine, because that routine picks the
    // eleven-row or nine-row list from it.
    void enter(int32_t save_off = 0) {
        write(ram, kMenuGlobals.address, MenuGlobals::save_off, save_off);
        call(xlate::get_function(0x800AD890), ram, regs());
    }
    // One frame with port 0's newly pressed and repeating buttons.
    int32_t frame(uint16_t pressed, uint16_t repeat = 0) {
        write(ram, engine::kPadRecordBlock.at(0), engine::PadRecord::pressed, pressed);
        write(ram, kInputWords.address, InputWords::pulses, 0, repeat);
        return call(xlate::get_function(0x800AD984), ram, regs()).v0_s32();
    }
    int32_t port_word(auto field, uint32_t q = 0) const { return read(ram, kScratchWords, field, q); }
    // The eight visible lines of port q, each holding the row in its high digit and, for a
    // function row, the button code in its low digit: 0x34 is function 3 on code 4.
    std::vector<int32_t> lines(uint32_t q = 0) const {
        std::vector<int32_t> out;
        for (uint32_t j = 0; j < 8; j++) {
            out.push_back(read(ram, kRowWords, PortDisplayWords::line, 8 * q + j));
        }
        return out;
    }
    uint16_t value(uint32_t k) const { return read(ram, element(kScreen, k), ScreenElement::value); }
};

TEST_F(ButtonAssignment, TheListsEndOnTheLeaveRowAndLoseThePakRowsWhenSavingIsOff) {
    enter();
    EXPECT_EQ(read(ram, record(kScreen), FrontEndScreen::last_row), 10);
    EXPECT_EQ(port_word(P::cursor_row, 3), 10);
    // The window shows eight lines, so with the cursor on row 10 it starts at row 3 and covers
    // rows 3..10.
    EXPECT_EQ(port_word(P::first_row, 3), 3);
    EXPECT_EQ(lines(3), (std::vector<int32_t>{0x34, 0x45, 0x57, 0x68, 0x70, 0x80, 0x90, 0xA0}));
    // The cursor's place within the window, 10 - 3 = 7, and not its row.
    EXPECT_EQ(value(6), 7);
    EXPECT_EQ(value(7), 0x400);

    // Nine rows: the functions, then defaults and leave under their own labels.
    enter(1);
    EXPECT_EQ(read(ram, record(kScreen), FrontEndScreen::last_row), 8);
    EXPECT_EQ(port_word(P::cursor_row), 8);
    // The window now covers rows 1..8. Rows 7 and 8 still carry the labels 0x90 and 0xA0, so a
    // label cannot be taken from the row number when saving is off.
    EXPECT_EQ(lines(), (std::vector<int32_t>{0x12, 0x23, 0x34, 0x45, 0x57, 0x68, 0x90, 0xA0}));
}

TEST_F(ButtonAssignment, AnAssignedCodeSwapsWithTheFunctionThatHeldIt) {
    struct Case {
        uint32_t row, code;
        Layout want;
    };
    // Code 3 belongs to function 2, which receives function 0's old code 1. Code 10 belongs to no
    // function, so only function 6 changes and code 8 drops out. Assigning a function its own code
    // changes nothing.
    const Case cases[] = {
        {0, 3, {3, 2, 1, 4, 5, 7, 8}},
        {6, 10, {1, 2, 3, 4, 5, 7, 10}},
        {4, 5, kLayout},
    };
    for (const Case& c : cases) {
        set_layout(1, kLayout);
        call(xlate::get_function(0x800AD6A0), ram, regs(1, c.row, c.code));
        EXPECT_EQ(layout(1), c.want) << "row " << c.row << " code " << c.code;
    }
}

TEST_F(ButtonAssignment, TheFirstNewlyPressedButtonGivesItsCode) {
    using B = engine::PadButtons;
    const auto bits = [](std::initializer_list<B> list) {
        uint16_t v = 0;
        for (const B b : list) {
            v |= static_cast<uint16_t>(b);
        }
        return v;
    };
    // With several buttons at once the order decides: A before B, Z before C-up. C-down on its own
    // gives 8, but together with C-left or C-right the other button's code wins. START and the
    // directions have no code and give -1.
    const std::pair<uint16_t, int32_t> cases[] = {
        {bits({B::a, B::b}), 1},
        {bits({B::z, B::c_up}), 5},
        {bits({B::c_down, B::c_left}), 9},
        {bits({B::c_down, B::c_right}), 10},
        {bits({B::c_down}), 8},
        {bits({B::start, B::up}), -1},
    };
    for (const auto& [pressed, code] : cases) {
        write(ram, engine::kPadRecordBlock.at(2), engine::PadRecord::pressed, pressed);
        // Every button counts as held, so a routine that looked at held instead of pressed would
        // give the same code for each case.
        write(ram, engine::kPadRecordBlock.at(2), engine::PadRecord::held, uint16_t{0xFFFF});
        EXPECT_EQ(call(xlate::get_function(0x800AD600), ram, regs(engine::kPadRecordBlock.at(2))).v0_s32(), code)
            << std::hex << pressed;
    }
}

TEST_F(ButtonAssignment, ALayoutEditedStoredAndLoadedBackFromItsSlot) {
    write(ram, kInputWords.address, InputWords::connected, 1);
    enter();
    // Up to row 0, where a newly pressed R takes function 0 and A takes R's old place.
    for (int i = 0; i < 10; i++) {
        // Up arrives as a repeating pulse and not as a new press; ten of them lead from the leave
        // row, 10, to row 0 and scroll the window to the top.
        frame(0, kButtonUp);
    }
    EXPECT_EQ(port_word(P::cursor_row), 0);
    EXPECT_EQ(port_word(P::first_row), 0);
    frame(kButtonR);
    EXPECT_EQ(layout(0), (Layout{4, 2, 3, 1, 5, 7, 8}));
    // A copy, because the port's own layout is put back to the defaults before the slot is loaded.
    const Layout edited = layout(0);

    // The save row, slot 2.
    write(ram, kScratchWords, P::cursor_row, 0, 8);
    // Marks the trace so that the sounds of the ten moves and the reassignment are not counted.
    const size_t from = trace().size();
    frame(kButtonA);
    EXPECT_EQ(port_word(P::list_state), 2);
    frame(0, kButtonRight);
    frame(0, kButtonRight);
    // 0xC marks the slot choice of the save row, and the low digit is the slot: two steps right
    // from slot 0 give 2.
    EXPECT_EQ(lines()[0], 0xC2);
    frame(0, kButtonUp); // the slots never scroll
    EXPECT_EQ(port_word(P::first_row), 0);
    frame(kButtonA);
    EXPECT_EQ(slot(2), edited);
    EXPECT_EQ(port_word(P::list_state), 0);
    EXPECT_EQ(port_word(P::cursor_row), 8);
    EXPECT_EQ(sounds_since(from), " 407 407 407 407 402");

    // Defaults, then the load row and slot 2 again.
    set_layout(0, kLayout);
    write(ram, kScratchWords, P::cursor_row, 0, 7);
    frame(kButtonA);
    frame(0, kButtonRight);
    frame(0, kButtonRight);
    // The first line is the load choice with slot 2. The other seven show the slot's layout and
    // not the port's: 0x04 and 0x31 are the swapped codes, where the defaults just set would give
    // 0x01 and 0x34.
    EXPECT_EQ(lines(), (std::vector<int32_t>{0xB2, 0x04, 0x12, 0x23, 0x31, 0x45, 0x57, 0x68}));
    // START confirms the slot here just as A did for saving.
    frame(kButtonStart);
    EXPECT_EQ(layout(0), edited);
    EXPECT_EQ(port_word(P::cursor_row), 7);
}

TEST_F(ButtonAssignment, OneControllerEndsTheScreenFromPortZerosLeaveRow) {
    write(ram, kInputWords.address, InputWords::connected, 1);
    enter();
    set_layout(2, {9, 2, 3, 4, 5, 7, 8});
    // A frame without input keeps the screen and stores nothing, although the cursor already
    // stands on the leave row after enter().
    EXPECT_EQ(frame(0), 21);
    EXPECT_FALSE(called(kStoreInImage));
    EXPECT_EQ(frame(kButtonA), 0x200);
    EXPECT_EQ(arguments_of(kStoreInImage), (std::vector<uint32_t>{1}));
    EXPECT_EQ(slot(8), kLayout);
    // Slots 8 and up take the ports' layouts on leaving, slot 8 + q for port q. Port 2's is stored
    // too, even though the controller count is 1.
    EXPECT_EQ(slot(10), (Layout{9, 2, 3, 4, 5, 7, 8}));
}

TEST_F(ButtonAssignment, StartAwayFromTheLeaveRowMovesThereAndASecondStartConfirms) {
    write(ram, kInputWords.address, InputWords::connected, 1);
    enter();
    // Moves the cursor and window off the leave row directly, since enter() puts them on it and
    // the first START would then end the screen.
    write(ram, kScratchWords, P::cursor_row, 0, 2);
    write(ram, kScratchWords, P::first_row, 0, 0);
    EXPECT_EQ(frame(kButtonStart), 21);
    EXPECT_EQ(port_word(P::cursor_row), 10);
    EXPECT_EQ(port_word(P::first_row), 3);
    EXPECT_EQ(value(0), 7);
    EXPECT_EQ(frame(kButtonStart), 0x200);
}

} // namespace
} // namespace brx::front_end::test
