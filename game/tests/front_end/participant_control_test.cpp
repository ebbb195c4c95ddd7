// The participant control screen: the marker search per port, the level
// state's steps and limits, the way back, the commit of the levels and the
// descriptor series' skip of the level state.
#include <gtest/gtest.h>

#include <array>

#include "game/engine/pads_records.h"
#include "game/front_end/participant_control.h"
#include "menu_fixture.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;
using E = engine::SetupEntry;
using G = engine::GameSetupRecord;
using P = engine::PlayerSetup;

// Runs the routines of the participant control screen on a memory image and checks what they leave
// there: the markers, the level numbers, the cursor, the sound and the screen they answer with.
// The fixture prepares the mode, the panel layouts and the setup entries. A test of the level
// state then writes its controller words and damage levels, enters that state once and steps it
// frame by frame. The order matters, since entering takes the levels from the setup words and a
// step continues from the state the one before it left.
constexpr uint16_t kPadA = 0x8000;
constexpr uint16_t kPadB = 0x4000;
constexpr uint16_t kPadLeft = 0x0200;
constexpr uint16_t kPadRight = 0x0100;

class ParticipantControl : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        set_mode(0x11);
        // One against one: two panels, the others without one.
        const std::array<int16_t, 6> layout{100, 50, 10, -100, 50, 10};
        // Three halfwords make up a panel. The cast keeps the bits of a negative value, so -100 is
        // stored as 0xFF9C.
        for (uint32_t k = 0; k < layout.size(); k++) {
            ram.set_u16(rom::kPanelLayouts.address + 2 * k, static_cast<uint16_t>(layout[k]));
        }
        for (uint32_t k = 6; k < 12; k++) {
            ram.set_u16(rom::kPanelLayouts.address + 2 * k, 0);
        }
        // Each entry gets a record number of its own, 0x101 for entry 0 up to 0x110 for entry 15.
        for (uint32_t i = 0; i < 16; i++) {
            write(ram, G::entries.at(engine::kGameSetup.address, i), E::record, static_cast<int16_t>(0x101 + i));
        }
    }
    // One word per position: n above 0 gives it to port n - 1, 0 to the computer. With {1, 0, 2,
    // 0}, port 0 owns position 0, port 1 owns position 2 and the computer has 1 and 3.
    void set_words(std::array<int32_t, 4> v) {
        for (uint32_t p = 0; p < 4; p++) {
            write(ram, engine::kPlayerSetup.address, P::controller, p, v[p]);
        }
    }
    // The search looks beyond s in direction d, so -1 with 1 or 4 with -1 starts just outside the
    // four positions. Both are sign-extended because the routine reads them from registers as
    // signed values.
    int32_t search(uint32_t port, int32_t s, int32_t d) {
        return call(func_800AF40C, ram, regs(port, sx(static_cast<uint32_t>(s)), sx(static_cast<uint32_t>(d))))
            .v0_s32();
    }
    // The position the port is setting, or -1 when it has none.
    int32_t marker(uint32_t p) const { return static_cast<int32_t>(ram.u32(kScratchWords + 4 * p)); }
    // The level numbers are every fourth element of screen 22 from 6 on: position 0 has element 6,
    // position 1 element 10.
    uint32_t number(uint32_t g) const { return element(22, 6 + 4 * g); }
    uint16_t level(uint32_t g) const { return read(ram, number(g), ScreenElement::value); }
    bool number_shown(uint32_t g) const { return (flags(22, 6 + 4 * g) & xlate::bits(ElementFlags::invisible)) == 0; }
    // One frame of the level state with port 0 pressing or repeating.
    int32_t step(uint16_t pressed, uint16_t repeat = 0) {
        write(ram, engine::kPadRecordBlock.at(0), engine::PadRecord::pressed, pressed);
        // The pulses are kept apart from the presses, so a test can send either without the other.
        write(ram, kInputWords.address, InputWords::pulses, 0, repeat);
        // Cleared before every call, so that sound() tells only what this step played and -1 means
        // silence.
        write(ram, kMenuFrameWords.address, MenuFrameWords::sound, -1);
        return call(xlate::get_function(0x800AF6CC), ram, {}).v0_s32();
    }
    int32_t sound() const { return read(ram, kMenuFrameWords.address, MenuFrameWords::sound); }
    // Call this after the controller words and damage levels are written.
    void enter_levels() {
        call(xlate::get_function(0x800AED1C), ram, regs(0));
        call(xlate::get_function(0x800AF4A0), ram, {});
    }
};

TEST_F(ParticipantControl, EachPortsMarkerVisitsItsOwnPositionsAndPortZeroTheComputersToo) {
    set_words({1, 0, 2, 0});
    EXPECT_EQ(search(0, -1, 1), 0);
    EXPECT_EQ(search(0, 0, 1), 1) << "a computer's position after its own";
    EXPECT_EQ(search(0, 1, -1), 0);
    EXPECT_EQ(search(1, -1, 1), 2);
    EXPECT_EQ(search(1, 2, 1), 2) << "its only position: the start";
    EXPECT_EQ(search(2, -1, 1), -1) << "no position";
    // Port 0 has no word of 1 here, so its search passes over the positions of port 1 and stops at
    // the computer's.
    set_words({2, 2, 0, 2});
    EXPECT_EQ(search(0, -1, 1), 2) << "without a position of its own, the computer's";
    EXPECT_EQ(search(1, 4, -1), 3);
}

// Position 0 goes from 7 to 8 and stays there on the second pulse, without a sound. Position 1
// goes from 2 to 1 and stops the same way.
TEST_F(ParticipantControl, LevelsStopAtOneAndEightAndMoveAtTheRepeatsPace) {
    set_words({1, 0, -1, -1});
    write(ram, engine::kPlayerSetup.address, P::damage_level, 0, 7);
    write(ram, engine::kPlayerSetup.address, P::damage_level, 1, 2);
    enter_levels();
    EXPECT_EQ(marker(0), 0);
    EXPECT_EQ(marker(1), -1);
    EXPECT_EQ(level(0), 7);
    EXPECT_EQ(step(0, kPadRight), 22);
    EXPECT_EQ(level(0), 8);
    EXPECT_EQ(sound(), 0x407);
    step(0, kPadRight);
    EXPECT_EQ(level(0), 8);
    EXPECT_EQ(sound(), -1);
    step(kPadRight);
    EXPECT_EQ(level(0), 8) << "a press without a repeat pulse moves nothing";
    // A confirms position 0 and takes port 0's marker on to the computer's position.
    step(kPadA);
    EXPECT_EQ(marker(0), 1);
    EXPECT_EQ(sound(), 0x402);
    step(0, kPadLeft);
    step(0, kPadLeft);
    EXPECT_EQ(level(1), 1);
    EXPECT_EQ(sound(), -1);
}

// Confirming a position hides its number, and that is how B knows there is something to reopen.
// With no hidden number left, the step answers 0x200 instead of 22 and leaves the marker where it
// was.
TEST_F(ParticipantControl, BReopensTheLastPositionOnlyWhileItsNumberIsHidden) {
    set_words({1, 0, -1, -1});
    enter_levels();
    step(kPadA);
    ASSERT_EQ(marker(0), 1);
    EXPECT_FALSE(number_shown(0));
    EXPECT_EQ(step(kPadB), 22);
    EXPECT_EQ(marker(0), 0);
    EXPECT_TRUE(number_shown(0));
    EXPECT_EQ(sound(), 0x40D);
    EXPECT_EQ(step(kPadB), 0x200) << "position 1's number still shows";
    EXPECT_EQ(marker(0), 0);
}

TEST_F(ParticipantControl, TheLastConfirmCommitsTheLevelsIntoTheWordsAndTheEntries) {
    set_words({1, 0, -1, -1});
    // The source is the index of the setup entry a position's level is committed to: entry 4 for
    // position 0, entry 6 for position 1.
    write(ram, engine::kPlayerSetup.address, P::source, 0, 4);
    write(ram, engine::kPlayerSetup.address, P::source, 1, 6);
    write(ram, engine::kPlayerSetup.address, P::damage_level, 0, 3);
    write(ram, engine::kPlayerSetup.address, P::damage_level, 1, 5);
    enter_levels();
    step(0, kPadRight);
    step(kPadA);
    step(0, kPadLeft);
    step(kPadA);
    EXPECT_EQ(marker(0), -1);
    EXPECT_EQ(cursor(22), 2) << "the ready prompt";
    // Position 0 went up from 3 and position 1 down from 5, so both commit 4, once in the player
    // words and once in their entries.
    EXPECT_EQ(read(ram, engine::kPlayerSetup.address, P::damage_level, 0), 4);
    EXPECT_EQ(read(ram, engine::kPlayerSetup.address, P::damage_level, 1), 4);
    EXPECT_EQ(read(ram, G::entries.at(engine::kGameSetup.address, 4), E::damage_level), 4);
    EXPECT_EQ(read(ram, G::entries.at(engine::kGameSetup.address, 6), E::damage_level), 4);
    // A port with all its positions done reopens the last one with B.
    EXPECT_EQ(step(kPadB), 22);
    EXPECT_EQ(marker(0), 1);
}

TEST_F(ParticipantControl, ADescriptorSeriesWithEnoughControllersSkipsTheLevelState) {
    write(ram, G::entries.at(engine::kGameSetup.address, 0), E::controller, uint8_t{1});
    // Bit 15 of the mode tells the two cases apart. With it the cursor goes straight to the ready
    // prompt and no marker is set; without it the level state opens with port 0 on position 0.
    for (uint16_t m : {uint16_t{0x8011}, uint16_t{0x0011}}) {
        set_mode(m);
        set_screen(13, 0);
        EXPECT_EQ(call(xlate::get_function(0x800AE81C), ram, regs(0)).v0_s32(), 22);
        EXPECT_EQ(cursor(22), m == 0x8011 ? 2 : 6) << std::hex << m;
        EXPECT_EQ(marker(0), m == 0x8011 ? -1 : 0);
    }
    // Fewer controllers than the positions need open the side selectors.
    write(ram, G::entries.at(engine::kGameSetup.address, 1), E::controller, uint8_t{2});
    write(ram, kInputWords.address, InputWords::connected, 1);
    EXPECT_EQ(call(xlate::get_function(0x800AE81C), ram, regs(0)).v0_s32(), 22);
    EXPECT_EQ(cursor(22), 19);
}

} // namespace
} // namespace brx::front_end::test
