// The dialog's sequences run frame by frame through the menu input handler
// to their end, with the pad scripted on the frame before: the frame a
// state is left, what it asked for and what it leaves behind.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "game/front_end/screen_history.h"
#include "game/rom_data.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using G = engine::GameSetupRecord;
using Path = std::vector<int32_t>;

constexpr uint16_t kOneOnOne = 0x10;
constexpr uint16_t kFromDescriptor = 0x8000;
constexpr uint16_t kHidden = 0x20;

class DialogTimeline : public DialogFixture {
protected:
    void expect_end_step() const {
        EXPECT_EQ(control(DialogControl::state), 0);
        EXPECT_EQ(shade(), 255);
        EXPECT_EQ(hand_over(), -1);
        EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::return_screen), 1);
        EXPECT_EQ(arguments_of(kEndStepStore), std::vector<uint32_t>{1});
    }
    // The index of the first frame that ended in `state`.
    static size_t entered(const std::vector<DialogFrame>& frames, int32_t state) {
        for (size_t i = 0; i < frames.size(); i++) {
            if (frames[i].state == state) {
                return i;
            }
        }
        return frames.size();
    }
};

struct SeriesEndCase {
    int32_t subject;
    uint32_t message;
    uint32_t shown_first, shown_last; // elements of screen 13 left shown among 2..21
};

TEST_F(DialogTimeline, AnEliminationSeriesEndAnnouncesTheSideAndEndsInTheEndStep) {
    for (const SeriesEndCase c : {SeriesEndCase{-1, 455, 2, 11}, {1, 456, 12, 21}, {0, 457, 2, 21}}) {
        SCOPED_TRACE(c.subject);
        SetUp();
        start(1, c.subject);
        const auto frames = run({in_state(2, 0, holding(kPadA))});
        EXPECT_EQ(path(frames), (Path{2, 3, 4, 0}));
        // Confirm is taken once T reaches 128; 64 frames of fade follow.
        EXPECT_EQ(entered(frames, 3), 127u);
        EXPECT_EQ(entered(frames, 4), 127u + 64);
        EXPECT_FALSE(ever_asked(in(frames, 2), c.message == 455 ? 456 : 455));
        EXPECT_TRUE(asked(frames[40], c.message));
        EXPECT_EQ(frames[30].shade, -2 * 31);
        EXPECT_EQ(frames[126].shade, -255);
        EXPECT_EQ(frames[31].fade1, c.subject != 0 ? 1 : 0);
        for (uint32_t k = 2; k <= 31; k++) {
            const bool shown = k >= c.shown_first && k <= c.shown_last;
            EXPECT_EQ((flags(13, k) & kHidden) == 0, shown) << k;
        }
        expect_end_step();
    }
}

TEST_F(DialogTimeline, ALeagueWonByOneEntryNamesItAndEndsInTheEndStep) {
    set_entry_count(4);
    on_call(0x800A5660, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 1; }); // every pairing played
    start(5, 0x8);
    const auto frames = run({in_state(7, 0, holding(kPadA))});
    EXPECT_EQ(path(frames), (Path{6, 7, 15, 17, 18, 21, 116, 0}));
    const auto walk = in(frames, 7);
    ASSERT_FALSE(walk.empty());
    EXPECT_EQ(walk.front().pairing, 3);
    EXPECT_EQ(walk.back().timer, 128); // clamped while it waits
    EXPECT_EQ(walk.back().pairing, -1);
    EXPECT_TRUE(asked(walk.back(), 722));
    EXPECT_EQ(frames[95].fade1, 0);
    EXPECT_EQ(frames[96].fade1, 1);
    EXPECT_EQ(in(frames, 17).front().subject, 3);
    expect_end_step();
}

// With two entries tied the walk holds on bits 2 and 5 until the timer's
// next multiple of 16 and passes the clear bits in a frame each.
TEST_F(DialogTimeline, ATieWalksItsEntriesAndStartsABracketOfThem) {
    set_entry_count(8);
    set_mode(kOneOnOne);
    start(5, 0x24);
    const auto frames =
        run({{[](const DialogFrame& f) { return f.state >= 7 && f.state <= 14 && f.timer >= 150; }, holding(kPadA)}});
    int walked = 0;
    for (const DialogFrame& f : frames) {
        if (f.ran < 7 || f.ran > 14 || f.state == 15) {
            continue;
        }
        walked++;
        const int32_t k = f.ran - 7;
        if (k == 2 || k == 5) {
            EXPECT_EQ(f.pairing, k);
            EXPECT_EQ(f.state != f.ran, f.timer % 16 == 0) << f.timer;
        } else {
            EXPECT_EQ(f.state, f.ran == 14 ? 7 : f.ran + 1) << f.timer;
        }
        EXPECT_TRUE(asked(f, 729));
    }
    EXPECT_GT(walked, 100);
    EXPECT_EQ(path(frames).back(), 0);
    const Path p = path(frames);
    EXPECT_EQ((Path(p.end() - 3, p.end())), (Path{15, 19, 0}));
    EXPECT_EQ(in(frames, 19).size(), 128u);
    EXPECT_EQ(screen(), 16);
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(shade(), 0);
}

// A league of a descriptor series led by entry 0 with a pairing still open:
// playing on leads to its descriptor match and the hand-over.
TEST_F(DialogTimeline, PlayingOnFromTheLeagueQuestionHandsOverToADescriptorMatch) {
    set_entry_count(4);
    set_mode(kFromDescriptor | kOneOnOne);
    on_call(0x800A5660, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; }); // a pairing open
    start(5, 0x1);
    const auto frames = run({in_state(7, 0, holding(kPadA)), in_state(16, 0, holding(kPadA))});
    EXPECT_EQ(path(frames), (Path{6, 7, 15, 16, 17, 31, 32, 33, 34, 35, 0}));
    EXPECT_TRUE(asked(in(frames, 16).back(), 726)); // M
    EXPECT_EQ(in(frames, 16).size(), 32u);
    EXPECT_EQ(in(frames, 17).front().subject, 0);
    EXPECT_EQ(frames[entered(frames, 34)].level, 255);
    EXPECT_EQ(hand_over(), 2110);
    EXPECT_EQ(mode(), (kFromDescriptor | kOneOnOne | 0x800) & 0xFFF0);
    EXPECT_EQ(shade(), 255);
    EXPECT_FALSE(called(kEndStepStore));
}

TEST_F(DialogTimeline, TheLastPlaceQuestionEndsInTheEndStepOrGoesBack) {
    set_entry_count(4);
    xlate::write(ram, kDialogWords.address, DialogWords::cursor, 1);
    start(20);
    auto frames = run({in_state(20, 0, holding(kPadA))});
    EXPECT_EQ(path(frames), (Path{20, 18, 21, 116, 0}));
    EXPECT_EQ(entered(frames, 18), 31u);
    expect_end_step();

    SetUp();
    set_entry_count(4);
    start(20);
    frames = run({in_state(20, 0, holding(kPadA))});
    EXPECT_EQ(path(frames), (Path{20, 114, 0}));
    EXPECT_EQ(shade(), 0);
    EXPECT_FALSE(called(kEndStepStore));
}

TEST_F(DialogTimeline, ABracketsWinnerIsNamedAndTheOthersHidden) {
    set_entry_count(4);
    for (uint32_t k = 0; k < 8; k++) {
        const uint32_t pair = G::pairs.at(engine::kGameSetup.address, k);
        write(ram, pair, engine::SetupPairEntry::first, static_cast<uint8_t>(k == 1 ? 2 : 0));
        write(ram, pair, engine::SetupPairEntry::second, static_cast<uint8_t>(k == 6 ? 2 : 1));
    }
    start(22, 2);
    const auto frames = run({in_state(23, 0, holding(kPadA))});
    EXPECT_EQ(path(frames), (Path{23, 24, 27, 116, 0}));
    EXPECT_EQ(entered(frames, 24), 128u);
    for (uint32_t k = 1; k <= 16; k++) {
        const bool kept = k == 3 || k == 9 + 1 || k == 9 + 6 || (k > 4 && k < 9);
        EXPECT_EQ((flags(16, k) & kHidden) == 0, kept) << k;
    }
    EXPECT_TRUE(asked(in(frames, 23).back(), 740));
    expect_end_step();
}

TEST_F(DialogTimeline, ADescriptorSeriesWonAnnouncesTheRecordsAndRollsTheCredits) {
    // Two pages: two plain lines and a closing one, then one plain line.
    const uint32_t lines = rom::kCreditLines.address;
    for (uint32_t i = 0; i < 4; i++) {
        ram.set_u32(lines + 8 * i, 0x500 + i);
        xlate::write(ram, lines + 8 * i, CreditLine::closing, static_cast<int16_t>(i == 2 ? 1 : 0));
    }
    const uint32_t pages = rom::kCreditPages.address;
    ram.set_u32(pages, 0);
    ram.set_u32(pages + 4, 3);
    ram.set_u32(pages + 8, 3);
    ram.set_u32(pages + 12, 1);
    ram.set_u32(pages + 16, 0xFFFFFFFF);
    write(ram, kScratchWords, NoticeWords::word, 0, 0x21);
    write(ram, kScratchWords, NoticeWords::word, 1, 0x22);
    record_only({0x80029544});
    start(55, 0, 37);
    const auto frames = run({in_state(56, 128, holding(kPadA))});
    EXPECT_EQ(path(frames), (Path{56, 59, 37, 39, 40, 41, 45, 46, 100, 101, 102, 103, 106, 116, 0}));
    // Page 0 reveals in 16 frames and stays 128 more, page 1 in 8.
    const auto credits = in(frames, 101);
    EXPECT_EQ(credits.size(), 16u + 128 + 8 + 128);
    EXPECT_EQ(credits[0].keyed, (std::vector<uint32_t>{0x500}));
    EXPECT_EQ(credits[16].keyed, (std::vector<uint32_t>{0x500, 0x501, 0x502}));
    EXPECT_EQ(credits[145].keyed, (std::vector<uint32_t>{0x503}));
    EXPECT_EQ(in(frames, 102).front().subject, 2);
    EXPECT_EQ(sounds_since(0).find(" 412") != std::string::npos, true); // the unlock jingle, 1042
    EXPECT_EQ(frames[entered(frames, 103)].fade2, 1);
    expect_end_step();
}

TEST_F(DialogTimeline, ConfirmSkipsTheCreditsToTheirFadeOut) {
    start(100);
    const auto frames = run({in_state(101, 5, holding(kPadA))});
    EXPECT_EQ(path(frames), (Path{100, 101, 106, 116, 0}));
    expect_end_step();
}

TEST_F(DialogTimeline, ASaveThatSucceedsConfirmsAndGoesBackToTheOptions) {
    set_screen(19, 0);
    set_depth(3);
    on_call(0x800A4798, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
    start(61);
    const auto frames = run({in_state(62, 0, pressing(kPadA)), in_state(63, 0, pressing(kPadA))});
    EXPECT_EQ(path(frames), (Path{61, 62, 63, 64, 114, 0}));
    EXPECT_TRUE(asked(in(frames, 63).front(), 779));
    EXPECT_EQ(screen(), 18);
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(sounds_since(0), "");
}

// A failed save's status carries the save path: the dialog shows a notice
// in place of the go-on question and fades back to the screen.
TEST_F(DialogTimeline, ASaveThatFailsShowsTheStatusNoticeAndFadesBack) {
    set_screen(19, 0);
    set_depth(2);
    on_call(0x800A4798, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0x201; });
    start(61);
    const auto frames =
        run({in_state(62, 0, pressing(kPadA)), in_state(72, 0, pressing(kPadA)), in_state(73, 0, pressing(kPadA))});
    EXPECT_EQ(path(frames), (Path{61, 62, 72, 80, 0}));
    const DialogFrame notice = in(frames, 72).front();
    EXPECT_TRUE(asked(notice, 766));
    EXPECT_TRUE(asked(notice, 769));
    EXPECT_FALSE(asked(notice, 758));
    EXPECT_EQ(word<int32_t>(DialogWords::save_path), 1);
    EXPECT_EQ(screen(), 19);
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(shade(), 0);
}

// The load of everything finds no pak: the status dialog asks whether to go
// on without saving, and its first option returns to the load's screen.
TEST_F(DialogTimeline, ALoadOfEverythingWithoutAPakOpensTheStatusDialog) {
    set_screen(3, 2);
    set_action(3, 2, 0x435);
    on_call(0x800B9CE8, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 1; });
    ASSERT_EQ(frame(pressing(kPadA)).state, 71);
    EXPECT_EQ(control(DialogControl::subject), 0x101);
    const auto frames = run({at_time(72, 0, pressing(kPadDown)), in_state(72, 1, pressing(kPadA))});
    EXPECT_EQ(path(frames), (Path{71, 72, 80, 0}));
    EXPECT_EQ(in(frames, 71).size(), 16u);
    EXPECT_TRUE(asked(in(frames, 72).front(), 758));
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::save_off), 1);
    EXPECT_EQ(screen(), 30);
    EXPECT_EQ(shade(), 0);
}

struct NoNoteCase {
    int32_t subject;
    Path path;
    int16_t screen, depth;
};

// The note missing: declining to create it and going on without saving
// turns writing off; after a save the dialog also confirms and goes back to
// the options page.
TEST_F(DialogTimeline, NoNoteDeclinedGoesOnWithoutSaving) {
    for (const NoNoteCase& c :
         {NoNoteCase{0x105, {71, 72, 74, 80, 0}, 19, 4}, {0x205, {71, 72, 74, 63, 64, 114, 0}, 18, 0}}) {
        SCOPED_TRACE(c.subject);
        SetUp();
        set_screen(19, 0);
        set_depth(4);
        start(71, c.subject);
        // 74 keeps the timer of 72: the first frame there toggles, the next confirms.
        const PadRule toggle{[](const DialogFrame& f) { return f.state == 74 && f.ran == 72; }, pressing(kPadDown)};
        const PadRule choose{[](const DialogFrame& f) { return f.state == 74 && f.ran == 74; }, pressing(kPadA)};
        const auto frames = run({in_state(72, 1, pressing(kPadA)), toggle, choose, in_state(63, 0, pressing(kPadA))});
        EXPECT_EQ(path(frames), c.path);
        EXPECT_TRUE(asked(in(frames, 72).back(), 754));
        EXPECT_TRUE(asked(in(frames, 74).back(), 767));
        EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::save_off), 1);
        EXPECT_EQ(screen(), c.screen);
        EXPECT_EQ(depth(), c.depth);
    }
}

TEST_F(DialogTimeline, TheLeaveQuestionsSecondOptionStepsBackOnlyFromAboveDepthZero) {
    for (const int16_t d : {int16_t{0}, int16_t{2}}) {
        SCOPED_TRACE(d);
        SetUp();
        set_depth(d);
        start(107);
        const auto frames = run({in_state(108, 0, pressing(kPadA))});
        EXPECT_EQ(path(frames), (Path{107, 108, 114, 0}));
        EXPECT_EQ(depth(), d > 0 ? d - 1 : 0);
        EXPECT_FALSE(called(kEndStepStore));
    }
    SetUp();
    start(107);
    const auto frames = run({at_time(108, 0, pressing(kPadDown)), in_state(108, 1, pressing(kPadA))});
    EXPECT_EQ(path(frames), (Path{107, 108, 109, 116, 0}));
    expect_end_step();
}

} // namespace
} // namespace brx::front_end::test
