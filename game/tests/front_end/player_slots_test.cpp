// The positions of the next match filled by mode from the set-up's
// entries, the controller numbering, the side selectors and the hand-back
// of the parameter blocks.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/front_end/player_slots.h"
#include "menu_fixture.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using E = engine::SetupEntry;
using G = engine::GameSetupRecord;
using P = engine::PlayerSetup;

// Gives every set-up entry values derived from its index, so a word found in a position tells
// which entry it was loaded from.
class PlayerSlots : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        for (uint32_t i = 0; i < 16; i++) {
            const uint32_t e = G::entries.at(engine::kGameSetup.address, i);
            write(ram, e, E::record, static_cast<int16_t>(0x100 + i));
            write(ram, e, E::variant, static_cast<uint8_t>(i & 3));
            // Only entry 0 starts with a controller word; a test that wants another sets it
            // itself.
            write(ram, e, E::controller, static_cast<uint8_t>(i == 0 ? 1 : 0));
            // Runs from 1 to 8 and then repeats, so entry 3 has level 4 and entry 8 has level 1
            // again.
            write(ram, e, E::damage_level, static_cast<uint8_t>(1 + i % 8));
            write(ram, e, E::parameters, 0, static_cast<uint8_t>(0x10 + i));
        }
        for (uint32_t k = 0; k < 8; k++) {
            // Kept apart from the entries' 0x100 range, so a record word of 0x203 can only have
            // come from win-loss record 3.
            write(ram, engine::kWinLoss.at(k), engine::WinLossRecord::total, 0x200 + k);
        }
    }
    int32_t word(auto field, uint32_t p) const { return read(ram, engine::kPlayerSetup.address, field, p); }
    std::array<int32_t, 4> words(auto field) const {
        return {word(field, 0), word(field, 1), word(field, 2), word(field, 3)};
    }
    void set_words(std::array<int32_t, 4> v) {
        for (uint32_t p = 0; p < 4; p++) {
            write(ram, engine::kPlayerSetup.address, P::controller, p, v[p]);
        }
    }
    // The first byte of a position's parameter block, enough to tell a copied block from a default
    // one.
    uint8_t block_byte(uint32_t p) const {
        return read(ram, P::slots.at(engine::kPlayerSetup.address, p), engine::SlotEntry::health);
    }
};

// One mode with the participant words it starts from and what the four positions should then hold.
// A -1 in records or sources marks an unused position.
struct FillCase {
    const char* name;
    uint16_t mode;
    int32_t first;  // word 0x8006050C
    int32_t second; // word 0x80060510
    std::array<int32_t, 4> records;
    std::array<int32_t, 4> sources;
    // True only for the series, where the entry's own parameter block replaces the default.
    bool blocks_copied;
    // Whether the current screen is kept as the one to return to; the dialog match leaves the old
    // value.
    bool remembered;
};

TEST_F(PlayerSlots, TheFillingLoadsThePositionsByTypeClassAndPairing) {
    // Single matches take entries from 0 upwards, while the other types follow the participant
    // words. For pairs a word names a pair: 1 means entries 2 and 3. With 0x8000 set the second
    // side comes from the win-loss records: word 3 gives 0x203, and for pairs word 2 gives 0x204
    // and 0x205. Those positions have source 0, though no entry was loaded.
    const FillCase cases[] = {
        {"single", 0x11, 0, 0, {0x100, 0x101, -1, -1}, {0, 1, -1, -1}, false, true},
        {"pairs", 0x21, 0, 0, {0x100, 0x101, 0x102, 0x103}, {0, 1, 2, 3}, false, true},
        {"three", 0x41, 0, 0, {0x100, 0x101, 0x102, -1}, {0, 1, 2, -1}, false, true},
        {"four", 0x83, 0, 0, {0x100, 0x101, 0x102, 0x103}, {0, 1, 2, 3}, false, true},
        {"no class", 0x01, 0, 0, {-1, -1, -1, -1}, {-1, -1, -1, -1}, false, true},
        {"series", 0x12, 3, 5, {0x103, 0x105, -1, -1}, {3, 5, -1, -1}, true, true},
        {"bracket", 0x14, 3, 1, {0x103, 0x101, -1, -1}, {3, 1, -1, -1}, false, true},
        {"league, pair words reversed", 0x15, 3, 1, {0x101, 0x103, -1, -1}, {1, 3, -1, -1}, false, true},
        {"bracket of pairs", 0x24, 1, 0, {0x102, 0x103, 0x100, 0x101}, {2, 3, 0, 1}, false, true},
        {"dialog match", 0x06, 0, 2, {0x100, 0x102, -1, -1}, {0, 2, -1, -1}, false, false},
        {"descriptor", 0x8011, 0, 3, {0x100, 0x203, -1, -1}, {0, 0, -1, -1}, false, true},
        {"descriptor, pairs", 0x8021, 0, 2, {0x100, 0x101, 0x204, 0x205}, {0, 1, 0, 0}, false, true},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Run again for each case, so that nothing loaded by the one before remains.
        SetUp();
        set_mode(c.mode);
        set_screen(17, 4);
        // A value no screen has, so it is plain whether the filling wrote here.
        write(ram, kMenuGlobals.address, MenuGlobals::return_screen, int16_t{-7});
        write(ram, engine::kGameSetup.address, G::first_participant, c.first);
        write(ram, engine::kGameSetup.address, G::second_participant, c.second);
        call(func_800B0478, ram, regs(1));
        EXPECT_EQ(words(P::record), c.records);
        EXPECT_EQ(words(P::source), c.sources);
        EXPECT_EQ(words(P::controller), (std::array<int32_t, 4>{-1, -1, -1, -1})) << "kept for the control screen";
        // Sources of 0 and -1 are passed over. Source 3 gives variant 3 and damage level 4.
        if (c.sources[0] > 0) {
            EXPECT_EQ(word(P::variant, 0), c.sources[0] & 3);
            EXPECT_EQ(word(P::damage_level, 0), 1 + c.sources[0] % 8);
        }
        // In the series the first position comes from entry 3, so its block starts with 0x13;
        // elsewhere the default 255 stands.
        EXPECT_EQ(block_byte(0), c.blocks_copied ? 0x10 + c.sources[0] : 255);
        EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::return_screen), c.remembered ? 17 : -7);
    }
}

TEST_F(PlayerSlots, TheNumberingGivesEachDrivenPositionItsControllerAndCountsThem) {
    struct Case {
        uint16_t mode;
        std::array<int32_t, 4> before;
        std::array<int32_t, 4> after;
        int32_t needed;
    };
    // In a single match of pairs, words 0 and 2 speak for a whole side: 1 gives both positions one
    // shared controller, 2 gives each its own, and 3 gives none. So {1, 0, 2, 0} becomes {1, 1, 2,
    // 3} and needs three. In mode 0x83 the first word is the number of driven positions. Words
    // beyond the class's positions, such as the 7s in mode 0x11, are left alone.
    const Case cases[] = {
        {0x21, {1, 0, 2, 0}, {1, 1, 2, 3}, 3}, {0x21, {2, 0, 3, 0}, {1, 2, 0, 0}, 2},
        {0x83, {3, 0, 0, 0}, {1, 2, 3, 0}, 3}, {0x83, {-1, 5, 5, 5}, {0, 0, 0, 0}, 0},
        {0x11, {2, 0, 7, 7}, {1, 0, 7, 7}, 1}, {0x22, {5, 3, 0, 0}, {1, 2, 0, 0}, 2},
        {0x41, {2, 9, 7, 4}, {1, 2, 3, 4}, 3}, {0x01, {2, 2, 2, 2}, {2, 2, 2, 2}, 0},
    };
    for (const Case& c : cases) {
        set_mode(c.mode);
        set_words(c.before);
        EXPECT_EQ(call(func_800AEA98, ram, {}).v0_s32(), c.needed) << std::hex << c.mode;
        EXPECT_EQ(words(P::controller), c.after) << std::hex << c.mode;
    }
    // The sum of the used positions' words tells whether a player takes part.
    set_words({0, 2, 0, 3});
    // One on one adds only the first two words, 0 and 2. Three adds a further 0, and pairs also
    // the last 3, which makes 5.
    set_mode(0x11);
    EXPECT_EQ(call(func_800AEA14, ram, {}).v0_s32(), 2);
    set_mode(0x41);
    EXPECT_EQ(call(func_800AEA14, ram, {}).v0_s32(), 2);
    set_mode(0x21);
    EXPECT_EQ(call(func_800AEA14, ram, {}).v0_s32(), 5);
}

TEST_F(PlayerSlots, TheFillingNumbersTheControllersUnlessAskedToKeepThem) {
    set_mode(0x21);
    // With entry 0's word of 1 this makes the loaded words {1, 0, 2, 0}: one controller shared by
    // the first side and two for the second.
    write(ram, G::entries.at(engine::kGameSetup.address, 2), E::controller, uint8_t{2});
    // Argument 0 asks for the numbering, and the result is the number of controllers needed.
    EXPECT_EQ(call(func_800B0478, ram, regs(0)).v0_s32(), 3);
    EXPECT_EQ(words(P::controller), (std::array<int32_t, 4>{1, 1, 2, 3}));
    // The side selectors show the words as loaded: sides 0 and 2.
    EXPECT_EQ(read(ram, element(22, 19), ScreenElement::target_slot), 1);
    EXPECT_EQ(read(ram, element(22, 20), ScreenElement::target_slot), 2);
    EXPECT_EQ(read(ram, element(22, 20), ScreenElement::slot_offset), 256);
    // The chosen slot is repeated in these flag bits, so slot 2 reads as 0x0200.
    EXPECT_EQ(flags(22, 20) & 0x0F00, 0x0200);
    EXPECT_NE(flags(22, 2) & xlate::bits(ElementFlags::invisible), 0);
}

TEST_F(PlayerSlots, TheHandBackRoundsTheFirstByteUpAndSkipsPositionsWithoutASource) {
    call(func_800AE658, ram, {});
    // Positions 0, 1 and 3 go back to entries 0, 3 and 2. Position 2 has no source, so its 20 must
    // not turn up anywhere.
    const std::array<int32_t, 4> sources{0, 3, -1, 2};
    const std::array<uint8_t, 4> firsts{37, 73, 20, 255};
    for (uint32_t p = 0; p < 4; p++) {
        write(ram, engine::kPlayerSetup.address, P::source, p, sources[p]);
        write(ram, P::slots.at(engine::kPlayerSetup.address, p), engine::SlotEntry::health, firsts[p]);
        // A second byte that differs by position, used below to show that more than the first byte
        // is handed back.
        write(ram, P::slots.at(engine::kPlayerSetup.address, p), engine::SlotEntry::weakest, static_cast<uint8_t>(p));
    }
    call(func_800B094C, ram, {});
    auto parameter = [&](uint32_t e, uint32_t k) {
        return read(ram, G::entries.at(engine::kGameSetup.address, e), E::parameters, k);
    };
    // 37 goes up to 50 and 73 to 100, while 255 is kept as it is.
    EXPECT_EQ(parameter(0, 0), 50);
    EXPECT_EQ(parameter(3, 0), 100);
    EXPECT_EQ(parameter(2, 0), 255);
    EXPECT_EQ(parameter(3, 7), 1) << "the whole block";
    EXPECT_EQ(parameter(1, 0), 0x11) << "no position came from entry 1";
}

} // namespace
} // namespace brx::front_end::test
