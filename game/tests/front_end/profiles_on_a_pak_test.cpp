// The player profiles through the menus' frames on a Controller Pak: a new
// profile typed on the keyboard holds the finished match, a second match is
// recorded into it through the question, the pak's note holds it and a new
// process reads it back; a copy onto itself, a copy from an empty slot, a
// delete, and a pairs profile that a singles match cannot go into.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dialog_fixture.h"
#include "game/engine/hand_over_records.h"
#include "menu_fixture.h"
#include "menu_words.h"
#include "pak_saves_fixture.h"

namespace brx::front_end::test {
namespace {

using engine::ModeClass;
using engine::ModeType;
using engine::WinLossRecord;
using W = RecordWorkArea;
using namespace menu;
using xlate::read;
using xlate::write;

constexpr uint32_t kList = 30;
constexpr uint32_t kKeyboard = 31;
constexpr uint32_t kTable = 0x80340000;
constexpr uint32_t kParticipantTallies = 0x80061890;
constexpr uint32_t kTallyBytes = 464;
constexpr uint32_t kCopyButton = 15;
constexpr uint32_t kDeleteButton = 16;
constexpr uint16_t kSingles = engine::mode(ModeType::single, ModeClass::one_on_one);

class ProfilesOnAPak : public PakSaves {
protected:
    void SetUp() override {
        PakSaves::SetUp();
        record_only({kTextRequest, kKeyedRequest, kNumberRequest, kPictureRequest, kMusicFade, kSoundEffect, 0x80094984,
                     0x800945A8, 0x80094254, 0x800044A4, 0x800B65E4, 0x8000DCBC});
        for (const uint32_t answered_0 : {0x800B85EC, 0x80029648}) {
            on_every_call(answered_0, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
        }
        on_call(kMusicState, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 1; });
        // Every table's row r shows 'a' + r.
        for (uint32_t b = 0; b < 6 * 20; b++) {
            ram.set_u8(kTable + b, static_cast<uint8_t>('a' + b / 20));
        }
        on_every_call(0x800956A8, [](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::test::sx(kTable); });
        MenuFixture::write_screens(ram);
        for (uint32_t k = 0; k < 15; k++) {
            write(ram, element(kList, k), ScreenElement::type, static_cast<uint16_t>(0x7800 + k));
            set_action(kList, k, 0x436);
        }
        set_action(kList, kCopyButton, 0x437);
        set_action(kList, kDeleteButton, 0x438);
        write(ram, kMenuGlobals.address, MenuGlobals::display_mode, 1);
        write(ram, kMenuGlobals.address, MenuGlobals::start_checked, 1);
        write(ram, kInputWords.address, InputWords::connected, 2);
        write(ram, engine::kGameSetup.address, engine::GameSetupRecord::mode, kSingles);
        use_save_buffer(img::formatted(1));
        locked(0x800B9CA4);
        ASSERT_EQ(locked(0x800B9E14), kPakDone);
    }
    static uint32_t element(uint32_t s, uint32_t k) { return MenuFixture::element(s, k); }
    void set_action(uint32_t s, uint32_t k, int16_t action) {
        write(ram, MenuFixture::definition(s, k), ElementDefinition::action, action);
    }
    int16_t screen() const { return read(ram, kMenuGlobals.address, MenuGlobals::screen); }
    // The list as the menus open it after a match, the cursor on `slot`.
    void open_list(uint32_t slot) {
        write(ram, kMenuGlobals.address, MenuGlobals::screen, static_cast<int16_t>(kList));
        write(ram, screen_record(kList), FrontEndScreen::cursor, static_cast<int16_t>(slot));
        write(ram, kScreenHistory.address, ScreenHistory::depth, int16_t{1});
        call_routine(0x800B2F50);
    }
    void on(uint32_t k) {
        write(ram, screen_record(static_cast<int32_t>(screen())), FrontEndScreen::cursor, static_cast<int16_t>(k));
    }
    void frame(uint16_t pressed, uint16_t held = 0) {
        brx::test::write_menu_pad(ram, 0, held, pressed);
        locked(0x800A9910);
    }
    // On the keyboard: one character of row `row` typed at the text cursor.
    void type(uint32_t row) {
        write(ram, kScratchWords, NameEntryState::column, 0);
        write(ram, kScratchWords, NameEntryState::row, static_cast<int32_t>(row));
        frame(kPadA);
    }
    void end() {
        frame(kPadStart);
        frame(kPadA);
    }
    // A finished match: participant i counted i + 1 of everything, position 1 the winner.
    void finish_match() {
        for (uint32_t i = 0; i < 4; i++) {
            for (uint32_t w = 0; w < kTallyBytes / 4; w++) {
                ram.set_u32(kParticipantTallies + kTallyBytes * i + 4 * w, i + 1);
            }
        }
        write(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags, xlate::bits(engine::RuleFlags::won_1));
    }
    std::string text(uint32_t at) const {
        std::string s;
        for (uint32_t i = 0; i < 16 && ram.u8(at + i) != 0; i++) {
            s += static_cast<char>(ram.u8(at + i));
        }
        return s;
    }
    uint32_t record(uint32_t i) const { return PakSaveImage::records.at(kSaveImage, i); }
    uint8_t kind_on_pak(uint32_t i) {
        return note(pak())[PakSaveImage::records.offset + PakRecord::size * i + PakRecord::kind.offset];
    }
    uint32_t work() const { return kRecordWorkArea.address; }
    uint32_t count(uint32_t c) const { return read(ram, W::win_loss.at(work()), WinLossRecord::counts, c); }
};

TEST_F(ProfilesOnAPak, AProfileTypedOnTheKeyboardHoldsTheMatchAndANewProcessReadsItBack) {
    finish_match();
    write(ram, kScratchWords, ProfileListState::target, 15);
    open_list(5);
    frame(kPadA);
    ASSERT_EQ(screen(), 31) << "an empty slot opens the keyboard";
    type(0);
    type(1);
    end();
    type(2);
    end();
    type(3);
    type(4);
    end();
    ASSERT_EQ(screen(), 26) << "the third text's END records the match";
    EXPECT_EQ(read(ram, kDialogControl.address, DialogControl::state), 0);
    EXPECT_EQ(read(ram, record(5), PakRecord::kind), 1);
    EXPECT_EQ(kind_on_pak(14), 0) << "the store went to the slot chosen";
    EXPECT_EQ(note(pak()), image_bytes());

    // A second match into it through the question, for side 1: participant
    // 0's tallies into record A, position 1's result counted.
    open_list(5);
    frame(kPadA);
    ASSERT_EQ(screen(), 31);
    ASSERT_EQ(read(ram, kScratchWords, NameEntryState::column), 16);
    write(ram, element(kKeyboard, 10), ScreenElement::clamped_slot, uint8_t{1});
    frame(kPadA);
    ASSERT_EQ(screen(), 26);
    EXPECT_EQ(note(pak()), image_bytes());

    new_process();
    ASSERT_EQ(locked(0x800B9CE8, {kWholeImageItem}), kPakDone);
    ASSERT_EQ(call_routine(0x800BBF58, {5}), 0);
    EXPECT_EQ(text(work() + W::first_text), "de");
    EXPECT_EQ(text(work() + W::second_text), "ab");
    EXPECT_EQ(text(work() + W::third_text), "c");
    EXPECT_EQ(read(ram, work(), W::kind), 1);
    // The first match (side 0): participant 0 into B, 1 into A, position 0
    // lost; the second: 0 into A, 1 into B, position 1 won.
    EXPECT_EQ(ram.u32(work() + W::tally_1.offset), 2u + 1u);
    EXPECT_EQ(ram.u32(work() + W::tally_2.offset), 1u + 2u);
    EXPECT_EQ(count(0), 1u);
    EXPECT_EQ(count(1), 1u);
    EXPECT_EQ(read(ram, W::win_loss.at(work()), WinLossRecord::total), 2u);
    EXPECT_IMAGE_SOUND(pak());
}

TEST_F(ProfilesOnAPak, ACopyOntoItselfAnEmptySourceAndADeleteOnThePak) {
    finish_match();
    open_list(3);
    frame(kPadA);
    type(0);
    end();
    type(1);
    end();
    type(2);
    end();
    ASSERT_EQ(screen(), 26);
    const img::Bytes stored = note(pak());

    // Viewing: the copy button, an empty slot as the source (the copy waits
    // on), then the profile onto itself.
    write(ram, engine::kGameSetup.address, engine::GameSetupRecord::mode,
          engine::mode(ModeType::options, ModeClass::one_on_one));
    open_list(kCopyButton);
    frame(kPadA);
    EXPECT_EQ(read(ram, kScratchWords, ProfileListState::pending), ProfileAction::copy_from);
    on(8);
    frame(kPadA);
    EXPECT_EQ(read(ram, kScratchWords, ProfileListState::pending), ProfileAction::copy_from);
    on(3);
    frame(kPadA);
    EXPECT_EQ(read(ram, kScratchWords, ProfileListState::pending), ProfileAction::copy_to);
    on(3);
    frame(kPadA);
    EXPECT_EQ(read(ram, kScratchWords, ProfileListState::pending), ProfileAction::none);
    EXPECT_EQ(screen(), 30);
    EXPECT_EQ(note(pak()), stored);

    on(kDeleteButton);
    frame(kPadA);
    on(3);
    frame(kPadA);
    EXPECT_EQ(kind_on_pak(3), 0);
    EXPECT_EQ(note(pak()), image_bytes());
    EXPECT_IMAGE_SOUND(pak());
}

TEST_F(ProfilesOnAPak, APairsProfileRefusesASinglesMatch) {
    write(ram, work(), W::kind, uint16_t{2});
    ram.set_u8(work() + W::first_text, 'P');
    ASSERT_EQ(call_routine(0x800BC0BC, {2}), kPakDone);
    const img::Bytes stored = note(pak());
    open_list(2);
    EXPECT_NE(flags_of(ram, element(kList, 18)) & xlate::bits(ElementFlags::dimmed), 0) << "the record button is grey";
    frame(kPadA);
    EXPECT_EQ(screen(), 30);
    EXPECT_EQ(note(pak()), stored);
}

} // namespace
} // namespace brx::front_end::test
