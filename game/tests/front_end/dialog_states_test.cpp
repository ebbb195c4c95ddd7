// What every dialog step shares: the pending sound, the prompt that stays
// once a step has waited for confirm, the confirm read from the held
// buttons, and the end step that every unlisted state runs.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "game/rom_data.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;

class DialogStates : public DialogFixture {};

struct HeldCase {
    int32_t state;
    int32_t cursor;
    int32_t next;
};

// A press held over from the question before is taken the first frame the
// question reads the buttons.
TEST_F(DialogStates, AConfirmHeldFromTheQuestionBeforeIsTakenOnceTheTimerReaches32) {
    for (const HeldCase c : {HeldCase{16, 1, 17}, {16, 0, 114}, {20, 1, 18}, {20, 0, 114}}) {
        SCOPED_TRACE(c.state * 10 + c.cursor);
        SetUp();
        set_entry_count(2);
        write(ram, kDialogWords.address, DialogWords::cursor, c.cursor);
        start(c.state, 0x2);
        std::vector<DialogFrame> frames;
        for (int i = 0; i < 40 && (frames.empty() || frames.back().state == c.state); i++) {
            frames.push_back(frame(holding(kPadA)));
        }
        ASSERT_EQ(frames.size(), 32u);
        EXPECT_EQ(frames.back().state, c.next);
        EXPECT_EQ(frames.back().timer, 0);
    }
}

TEST_F(DialogStates, ThePromptBlinksInEveryStepOnceAStepHasWaitedForConfirm) {
    write(ram, kInputWords.address, InputWords::screen_port_code, 2);
    start(114);
    set_shade(-255);
    EXPECT_FALSE(asked(frame({}), 311)) << "no step has waited yet";
    start(63);
    const DialogFrame confirmed = frame(pressing(kPadA));
    EXPECT_EQ(confirmed.state, 64);
    set_shade(-400);
    int shown = 0;
    int hidden = 0;
    for (int i = 0; i < 32; i++) {
        const uint16_t counter = read(ram, engine::kGameSetup.address, engine::GameSetupRecord::frame_counter);
        const DialogFrame f = frame({});
        EXPECT_EQ(f.state, 114);
        // The handler raised the counter before the step.
        EXPECT_EQ(asked(f, 311), ((counter + 1) & 0x10) == 0) << counter;
        (asked(f, 311) ? shown : hidden)++;
    }
    EXPECT_EQ(shown, 16);
    EXPECT_EQ(hidden, 16);
    EXPECT_EQ(word<int32_t>(DialogWords::prompt), 1);
}

TEST_F(DialogStates, ThePendingSoundIsPlayedAtTheEndOfItsStepOnly) {
    start(108);
    const size_t before = trace().size();
    const DialogFrame toggled = frame(pressing(kPadDown));
    EXPECT_EQ(toggled.sound, 1039);
    EXPECT_EQ(word<int32_t>(DialogWords::cursor), 1);
    EXPECT_EQ(sounds_since(before), " 40F");
    const DialogFrame quiet = frame({});
    EXPECT_EQ(quiet.sound, -1);
    EXPECT_EQ(sounds_since(before), " 40F");
}

// The unlisted values, those outside 1..115 and 116 all end the dialog:
// the front end starts again from its stored set-up.
TEST_F(DialogStates, EveryUnlistedStateRunsTheEndStep) {
    for (const int32_t s : {4,  36, 42, 43, 44, 47, 54,  57,  58,  68,  69,  70,  86,  87,  88, 89,
                            90, 94, 95, 96, 97, 98, 104, 105, 110, 111, 112, 113, 116, 200, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(s);
        SetUp();
        start(s);
        set_shade(-300);
        const DialogFrame f = frame({});
        EXPECT_EQ(f.state, 0);
        EXPECT_EQ(f.shade, 255);
        EXPECT_EQ(hand_over(), -1);
        EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::return_screen), 1);
        EXPECT_EQ(arguments_of(kEndStepStore), std::vector<uint32_t>{1});
    }
}

TEST_F(DialogStates, TheEndStepLeavesItsShadeAndHandOverEvenFromTheNoteManager) {
    on_call(0x800B9CA4, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 1; });
    write(ram, kMenuGlobals.address, MenuGlobals::display_mode, 2);
    start(81);
    frame({});
    frame({});
    ASSERT_EQ(control(DialogControl::state), 82);
    write(ram, kDialogControl.address, DialogControl::state, 116);
    const DialogFrame f = frame({});
    EXPECT_EQ(f.state, 0);
    EXPECT_EQ(f.shade, 255);
    EXPECT_EQ(hand_over(), -1);
}

struct LeagueCase {
    int32_t state;
    uint16_t mode;
    int32_t subject;
    int32_t played; // what the relation of every pairing answers: 0 open
    int32_t next, subject_after, cursor;
};

// A descriptor series' first place without entry 0 is asked about or left;
// otherwise one leader is announced, and a tie goes to a bracket.
TEST_F(DialogStates, TheLeaguesFirstPlaceBranchesOnTheSeriesItsLeaderAndAnOpenPairing) {
    const LeagueCase cases[] = {
        {5, 0x8010, 0x4, 0, 6, 0x4, 0},   {5, 0x8010, 0x6, 0, 20, 0x6, 0},  {5, 0x8010, 0x3, 0, 6, 0x3, 0},
        {5, 0x0010, 0x6, 0, 6, 0x6, 0},   {15, 0x8010, 0x4, 0, 20, 0x4, 1}, {15, 0x8010, 0x4, 1, 114, 0x4, 0},
        {15, 0x8010, 0x1, 0, 16, 0x1, 1}, {15, 0x0010, 0x4, 0, 16, 0x4, 1}, {15, 0x0010, 0x4, 1, 17, 2, 0},
        {15, 0x0010, 0x6, 1, 19, 0x6, 0},
    };
    for (const LeagueCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " mode " << std::hex << c.mode << " subject " << c.subject);
        SetUp();
        set_entry_count(4);
        set_mode(c.mode);
        const int32_t played = c.played;
        on_call(0x800A5660, [played](uint8_t*, xlate_context* ctx) { ctx->r2 = static_cast<uint32_t>(played); });
        start(c.state, c.subject);
        const DialogFrame f = frame({});
        EXPECT_EQ(f.state, c.next);
        EXPECT_EQ(f.timer, 0);
        EXPECT_EQ(f.subject, c.subject_after);
        EXPECT_EQ(word<int32_t>(DialogWords::cursor), c.cursor);
        EXPECT_EQ(f.fade1, c.next == 114 ? -255 : 0);
    }
}

TEST_F(DialogStates, ACreditTableWithoutItsEndStopsAtItsLastPage) {
    const uint32_t last = rom::kCreditPages.count - 1;
    start(101, static_cast<int32_t>(last), 0);
    write(ram, kDialogControl.address, DialogControl::timer, 127);
    const DialogFrame f = frame({});
    EXPECT_EQ(f.state, 102);
    EXPECT_EQ(f.subject, static_cast<int32_t>(last) + 1);
}

// Four new records: the fourth name shares its row with the caption.
TEST_F(DialogStates, FourRecordsAreNamedOnFourRowsAndTheCaptionJoinsTheLast) {
    record_only({0x80029544});
    for (uint32_t k = 0; k < 4; k++) {
        write(ram, kScratchWords, NoticeWords::word, k, static_cast<int32_t>(0x30 + k));
    }
    start(45);
    write(ram, kDialogControl.address, DialogControl::timer, 23);
    const size_t before = trace().size();
    frame({});
    std::vector<std::pair<uint32_t, int32_t>> rows; // (what, y)
    for (size_t i = before; i < trace().size(); i++) {
        const TracedCall& c = trace()[i];
        if (c.address == kTextRequest || c.address == kKeyedRequest) {
            rows.emplace_back(c.address == kTextRequest ? c.a0 : 0, static_cast<int32_t>(c.a2));
        }
    }
    EXPECT_EQ(rows, (std::vector<std::pair<uint32_t, int32_t>>{{0, 40}, {0, 70}, {0, 100}, {0, 130}, {746, 130}}));
    EXPECT_EQ(arguments_of(0x80029544), (std::vector<uint32_t>{0x30, 0x31, 0x32, 0x33}));
    EXPECT_EQ(sounds_since(before), " 26");
}

struct StatusEndCase {
    int32_t target;
    int32_t pak; // what the pak check answers
    int32_t state, code;
    int16_t screen;
};

// After a load (target 1) the end confirms it unless a Rumble Pak answers;
// otherwise the dialog fades back, to the target when there is one.
TEST_F(DialogStates, TheStatusDialogsEndConfirmsALoadUnlessARumblePakAnswers) {
    const StatusEndCase cases[] = {
        {1, 0, 63, 1, 5}, {1, 5, 63, 1, 5}, {1, 64, 0, 0, 1}, {-1, 0, 0, 0, 5}, {30, 0, 0, 0, 30},
    };
    for (const StatusEndCase& c : cases) {
        SCOPED_TRACE(c.target * 100 + c.pak);
        SetUp();
        set_screen(5, 0);
        const int32_t pak = c.pak;
        on_call(0x800B9CA4, [pak](uint8_t*, xlate_context* ctx) { ctx->r2 = static_cast<uint32_t>(pak); });
        start(80, 0, 0, c.target);
        write(ram, kDialogControl.address, DialogControl::timer, 15);
        const DialogFrame f = frame({});
        EXPECT_EQ(f.state, c.state);
        EXPECT_EQ(control(DialogControl::code), c.code);
        EXPECT_EQ(screen(), c.screen);
        EXPECT_EQ(called(0x800B9CA4), c.target == 1);
    }
}

TEST_F(DialogStates, AfterALoadTheMenusStartAgainAtTheModeScreen) {
    set_screen(19, 0);
    set_depth(3);
    start(64, 0, 1);
    EXPECT_EQ(frame({}).state, 114);
    EXPECT_EQ(screen(), 1);
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(mode(), 0);
}

struct ShadeCase {
    int32_t state;
    int32_t shade_before;
    int32_t timer; // after the handler's raise
    int32_t shade, next;
};

// The ramps and fades of the closing states, one step each.
TEST_F(DialogStates, TheClosingStatesStepTheShadeAndLeaveAtTheirBounds) {
    const ShadeCase cases[] = {
        {114, -16, 1, -8, 114},    {114, -8, 1, 0, 0},        {115, -240, 1, -248, 115}, {115, -250, 1, -258, 116},
        {106, -500, 1, -508, 106}, {106, -504, 1, -512, 116}, {21, -500, 1, -508, 21},   {21, -505, 1, -511, 116},
        {109, 0, 64, -511, 116},   {67, -128, 32, 0, 0},      {61, 0, 16, -128, 62},     {3, 0, 64, -511, 4},
    };
    for (const ShadeCase& c : cases) {
        SCOPED_TRACE(c.state * 1000 + c.timer);
        SetUp();
        start(c.state);
        write(ram, kDialogControl.address, DialogControl::timer, c.timer - 1);
        set_shade(c.shade_before);
        const DialogFrame f = frame({});
        EXPECT_EQ(f.shade, c.shade);
        EXPECT_EQ(f.state, c.next);
    }
}

} // namespace
} // namespace brx::front_end::test
