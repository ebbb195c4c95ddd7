// The variant edit's load and save over the roster's variant table: the
// name field holds 15 characters, the save zero-fills the name's field and
// writes zeros at +32 and +49, and the nickname and parameters come back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/engine/hand_over_records.h"
#include "game/engine/roster.h"
#include "game/engine/roster_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/variant_edit.h"
#include "menu_fixture.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using engine::RosterVariant;
using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;

// Table address handed to the roster. The edited record must be found at or above it, which SetUp
// asserts before a test writes there.
constexpr uint32_t kTable = 0x80340000;
constexpr uint32_t kId = 5;
constexpr uint32_t kVariant = 1;

// The tests share one path: setup entry 0 names the record and variant, the load copies that
// variant into the work area and scene words, and the save writes it back to kEdited.
class VariantEdit : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        ram.set_u32(engine::kRosterVariantTableWord, kTable);
        const uint32_t entry = engine::GameSetupRecord::entries.at(engine::kGameSetup.address, 0);
        write(ram, entry, engine::SetupEntry::record, int16_t{kId});
        write(ram, entry, engine::SetupEntry::variant, uint8_t{kVariant});
        // Where the roster keeps the entry's variant.
        kEdited = call(func_80029958, ram, regs(kId, kVariant)).v0_u32();
        ASSERT_GE(kEdited, kTable);
    }
    // Every byte first gets its own pattern, 0x70 plus its offset, so that a byte the save clears
    // or moves can be told from one it leaves. The texts then go over the pattern.
    void store(const std::string& name, const std::string& nickname) {
        for (uint32_t i = 0; i < RosterVariant::size; i++) {
            ram.set_u8(kEdited + i, static_cast<uint8_t>(0x70 + i));
        }
        write_text(kEdited, name, 33);
        write_text(kEdited + RosterVariant::marked_name, nickname, 17);
    }
    // Fills the rest of the field with zeros. A string as long as the field would leave no
    // terminator, so callers pass a field longer than the text.
    void write_text(uint32_t at, const std::string& s, uint32_t field) {
        for (uint32_t i = 0; i < field; i++) {
            ram.set_u8(at + i, i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        }
    }
    uint32_t kEdited = 0;
    // Stops at the first zero or after most bytes, so a field with no terminator yields exactly
    // most characters.
    std::string text(uint32_t at, uint32_t most) const {
        std::string s;
        for (uint32_t i = 0; i < most && ram.u8(at + i) != 0; i++) {
            s += static_cast<char>(ram.u8(at + i));
        }
        return s;
    }
};

TEST_F(VariantEdit, LoadThenSaveKeepsFifteenCharactersAndZerosTheFieldsEnds) {
    const std::string nickname = "NICKNAMEABCDEFGH"; // 16
    struct Case {
        std::string name, kept;
    };
    const Case cases[] = {
        {"FIFTEENCHARSABC", "FIFTEENCHARSABC"},
        {"SIXTEENCHARSABCD", "SIXTEENCHARSABC"},
        {"THIRTYTWOCHARACTERSLONGNAMEXYZW", "THIRTYTWOCHARAC"},
    };
    for (const Case& c : cases) {
        // Storing afresh for each case undoes the previous save, which would otherwise have left a
        // shortened name behind.
        store(c.name, nickname);
        call(xlate::get_function(0x800B54C4), ram, regs());
        EXPECT_EQ(text(kRecordWorkArea.address + RecordWorkArea::second_text, 16), c.kept);
        EXPECT_EQ(text(kRecordWorkArea.address + RecordWorkArea::third_text, 16), nickname);
        // Parameter 4 sits at byte 54, so its pattern value is 0x70 + 54 = 166.
        EXPECT_EQ(read(ram, kSceneWords.address, SceneWords::menu_word_4), 0x70 + 54);
        // Changed between load and save to show that the save takes the parameters from the scene
        // words: parameter 0 must come back as 9, while the untouched parameter 4 keeps 166.
        write(ram, kSceneWords.address, SceneWords::menu_word_0, 9);

        call(xlate::get_function(0x800B57AC), ram, regs());
        EXPECT_EQ(text(kEdited, 33), c.kept) << c.name;
        // The sixteen-character name had its last letter at byte 15, so a zero there proves the
        // save clears the old tail and does not merely end the shorter string.
        for (uint32_t i = static_cast<uint32_t>(c.kept.size()); i <= 32; i++) {
            EXPECT_EQ(ram.u8(kEdited + i), 0) << c.name << " byte " << i;
        }
        EXPECT_EQ(text(kEdited + RosterVariant::marked_name, 17), nickname);
        EXPECT_EQ(ram.u8(kEdited + 49), 0);
        EXPECT_EQ(read(ram, kEdited, RosterVariant::parameters, 0), 9);
        EXPECT_EQ(read(ram, kEdited, RosterVariant::parameters, 4), 0x70 + 54);
        // The pattern had put 0x70 + 55 here, so the zero was written by the save.
        EXPECT_EQ(ram.u8(kEdited + 55), 0);
    }
}

TEST_F(VariantEdit, TheKeyboardOpensOnTheNameOrTheNickname) {
    store("NAME", "NICK");
    call(xlate::get_function(0x800B54C4), ram, regs());
    // The argument picks the text: 0x425 opens field 4, the name, and 0x426 opens field 5, the
    // nickname, which is then found in first_text.
    EXPECT_EQ(call(xlate::get_function(0x800B5630), ram, regs(0x425)).v0_s32(), 31);
    EXPECT_EQ(read(ram, kScratchWords, NameEntryState::field), 4);
    EXPECT_EQ(read(ram, kScratchWords, NameEntryState::opened_from), 15);
    call(xlate::get_function(0x800B5630), ram, regs(0x426));
    EXPECT_EQ(read(ram, kScratchWords, NameEntryState::field), 5);
    EXPECT_EQ(text(kRecordWorkArea.address + RecordWorkArea::first_text, 17), "NICK");
}

// The reset takes the roster's default variant, which a save then writes
// back as the roster builds it.
TEST_F(VariantEdit, ResetThenSaveWritesTheDefaultVariantUnchanged) {
    constexpr uint32_t kDefault = 0x80350000;
    constexpr uint32_t kName = 0x80351000;
    // The default record holds a pointer to its name, so the text needs an address of its own; 8
    // bytes are the seven letters and a zero.
    write_text(kName, "DEFAULT", 8);
    write(ram, engine::kDefaultRosterRecord, engine::RosterRecord::name, kName);
    // The roster builds its default variant into kDefault, which serves as the expected result for
    // the whole record.
    call(func_80029984, ram, regs(kId, kVariant, kDefault));
    ASSERT_EQ(text(kDefault, 33), "DEFAULT");
    // The stored variant differs from the default, so the final comparison can't pass unless the
    // reset and the save both took effect.
    store("EDITED NAME", "EDITED");
    call(xlate::get_function(0x800B54C4), ram, regs());
    // The reset has to follow the load, which fills the same work area from the edited variant.
    call(xlate::get_function(0x800B56D8), ram, regs());
    EXPECT_EQ(text(kRecordWorkArea.address + RecordWorkArea::second_text, 16), text(kDefault, 33));
    call(xlate::get_function(0x800B57AC), ram, regs());
    // Compares the whole record, so bytes outside the texts and parameters must match the roster's
    // build too.
    EXPECT_EQ(ram.bytes(kEdited, RosterVariant::size), ram.bytes(kDefault, RosterVariant::size));
}

} // namespace
} // namespace brx::front_end::test
