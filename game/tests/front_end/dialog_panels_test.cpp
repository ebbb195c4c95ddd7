// The dialog's panels called as the dialog calls them: the subject's entry
// bits, the entry names, one pairing's result panel, the credit pages and
// the music each state asks for.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "game/front_end/screen_history.h"
#include "game/rom_data.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using G = engine::GameSetupRecord;
using P = engine::SetupPairEntry;

// The fixture makes the lookups answer with numbers built from their arguments. The strings from
// requests() therefore show which lookup fed each text, and with what.
class DialogPanels : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // These answers go in after the base SetUp, which registers 0x800945A8 and 0x80094984 as
        // record-only. Joining 0x1006 and 0x1007 gives 0x100607, and 3 minutes 17 seconds gives
        // 0x7000 + 197 = 0x70C5.
        on_call(0x800A5B1C, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0x1000 + ctx->r4; });
        on_call(0x800945A8, [](uint8_t*, xlate_context* ctx) { ctx->r2 = ctx->r4 << 8 | (ctx->r5 & 0xFF); });
        on_call(0x80094984, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0x7000 + ctx->r4 * 60 + ctx->r5; });
    }
    void set_subject(int32_t s) { write(ram, kDialogControl.address, DialogControl::subject, s); }
    // Each text request as "message@x,y" or "#key@x,y".
    std::vector<std::string> requests() const {
        // The whole trace is read in call order, so a test that draws more than once must clear it
        // between draws or expect the requests of both.
        std::vector<std::string> out;
        for (const TracedCall& c : trace()) {
            if (c.address == kTextRequest || c.address == kKeyedRequest) {
                char line[48];
                std::snprintf(line, sizeof line, "%s%X@%d,%d", c.address == kTextRequest ? "" : "#", c.a0,
                              static_cast<int32_t>(c.a1), static_cast<int32_t>(c.a2));
                out.emplace_back(line);
            }
        }
        return out;
    }
    // A nonzero `closing` holds the line back until the plain ones are out. `kind` sets the row
    // height: 1 and 2 take 20 in these tests, 0 and 7 take 30.
    void line(uint32_t index, uint32_t text, int16_t kind, int16_t closing) {
        const uint32_t at = rom::kCreditLines.address + CreditLine::size * index;
        ram.set_u32(at, text);
        write(ram, at, CreditLine::kind, kind);
        write(ram, at, CreditLine::closing, closing);
    }
    void page(int32_t p, int32_t first, int32_t count) {
        // The cast lets a negative page wrap to an address below the table: page -1 is the record
        // just before it.
        const uint32_t at = rom::kCreditPages.address + CreditPage::size * static_cast<uint32_t>(p);
        write(ram, at, CreditPage::first_line, first);
        write(ram, at, CreditPage::line_count, count);
    }
};

// `n` is the expected number of entries and `low` the index of the lowest one, which is 0 when
// there is none.
struct MaskCase {
    int16_t count;
    uint32_t subject;
    int32_t n, low;
};

// With count 4, subject 0x1A has bits 1, 3 and 4 set; bit 4 is cut off, leaving two entries with 1
// the lowest. A zero or negative count leaves nothing, so a low of 0 alone does not tell entry 0
// from an empty mask.
TEST_F(DialogPanels, TheMaskRoutinesCountOnlyTheBitsBelowTheEntryCount) {
    const MaskCase cases[] = {
        {0, 0xFF, 0, 0}, {-1, 0x1, 0, 0}, {3, 0x18, 0, 0}, {4, 0x1A, 2, 1},
        {8, 0x80, 1, 7}, {5, 0x30, 1, 4}, {8, 0x24, 2, 2}, {2, 0xFFFFFFFF, 2, 0},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.count * 1000 + static_cast<int>(c.subject & 0xFF));
        set_entry_count(c.count);
        set_subject(static_cast<int32_t>(c.subject));
        EXPECT_EQ(call(func_800BD0EC, ram, {}).v0_s32(), c.n);
        EXPECT_EQ(call(func_800BD134, ram, {}).v0_s32(), c.low);
    }
}

TEST_F(DialogPanels, AnEntrysNameIsItsOwnForSinglesAndItsPairsJoinedOtherwise) {
    // Entry 3 is drawn at 240,80. Mode 0x11 looks up name 3 itself, while mode 0x21 looks up 2 x 3
    // = 6 and the next, 7, and joins them into one request.
    xlate::test::CallArgs a = regs(3, 240, 80, 0x10108);
    a.stack = {2};
    set_mode(0x11);
    call(func_800BD2AC, ram, a);
    set_mode(0x21);
    call(func_800BD2AC, ram, a);
    EXPECT_EQ(requests(), (std::vector<std::string>{"#1003@240,80", "#100607@240,80"}));
    EXPECT_EQ(arguments_of(0x800A5B1C), (std::vector<uint32_t>{3, 6, 7}));
}

struct PanelCase {
    uint8_t result;
    uint16_t mode;
    std::vector<std::string> requests;
};

// Result 1 names `first` (2, so 0x1002) and result 2 names `second` (5, so 0x1005). In mode 0x21
// entry 5 becomes names 10 and 11 on two rows. Results 0 and 3 drop both the heading and the name.
TEST_F(DialogPanels, APairingPanelNamesItsWinnerAndAlwaysShowsTimeAndFinish) {
    const PanelCase cases[] = {
        {1, 0x11, {"2BA@240,50", "#1002@240,95", "#70C5@240,150", "326@240,200"}},
        {2, 0x11, {"2BA@240,50", "#1005@240,95", "#70C5@240,150", "326@240,200"}},
        {2, 0x21, {"2BA@240,50", "#100A@240,80", "#100B@240,110", "#70C5@240,150", "326@240,200"}},
        {3, 0x11, {"#70C5@240,150", "326@240,200"}},
        {0, 0x11, {"#70C5@240,150", "326@240,200"}},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.result * 0x1000 + c.mode);
        // Each case starts from a fresh set-up, so that requests() holds this case's panel alone.
        SetUp();
        const uint32_t pair = G::pairs.at(engine::kGameSetup.address, 4);
        write(ram, pair, P::result, c.result);
        write(ram, pair, P::result_kind, uint8_t{2});
        write(ram, pair, P::first, uint8_t{2});
        write(ram, pair, P::second, uint8_t{5});
        write(ram, pair, P::minutes, int16_t{3});
        write(ram, pair, P::seconds, int16_t{17});
        set_mode(c.mode);
        // The panel takes no argument: it finds its pairing through the subject, which must match
        // the index written above.
        set_subject(4);
        call(func_800BD35C, ram, {});
        EXPECT_EQ(requests(), c.requests);
    }
}

TEST_F(DialogPanels, ANegativeWinnerShowsNoName) {
    const uint32_t pair = G::pairs.at(engine::kGameSetup.address, 0);
    write(ram, pair, P::result, uint8_t{1});
    // The byte 0xFF is -1 when read as signed. The heading goes along with the name, leaving two
    // requests as for a pairing without a winner.
    write(ram, pair, P::first, uint8_t{0xFF});
    set_subject(0);
    call(func_800BD35C, ram, {});
    EXPECT_EQ(requests().size(), 2u);
}

// Five short lines centre from y 70; the plain lines come one every 8
// frames and the closing ones together after the last of them.
TEST_F(DialogPanels, ACreditPageRevealsItsPlainLinesInTurnAndItsClosingLinesTogether) {
    // Five rows of 20 make 100, centred on y 120, so the first stands at 70. Closing lines keep
    // their rows while unseen, which is why 0x512 is at 110 from the start.
    line(10, 0x510, 1, 0);
    line(11, 0x511, 2, 1);
    line(12, 0x512, 1, 0);
    line(13, 0x513, 2, 1);
    line(14, 0x514, 1, 0);
    page(3, 10, 5);
    // The returned wait is 8 frames for each plain line, here 3 x 8 = 24, the timer at which the
    // closing lines appear.
    EXPECT_EQ(call(func_800BEA60, ram, regs(3)).v0_s32(), 24);
    const std::vector<std::pair<int32_t, std::vector<std::string>>> steps = {
        {0, {"#510@240,70"}},
        {8, {"#510@240,70", "#512@240,110"}},
        {16, {"#510@240,70", "#512@240,110", "#514@240,150"}},
        {23, {"#510@240,70", "#512@240,110", "#514@240,150"}},
        {24, {"#510@240,70", "#511@240,90", "#512@240,110", "#513@240,130", "#514@240,150"}},
    };
    for (const auto& [t, expected] : steps) {
        SCOPED_TRACE(t);
        // Without clearing the trace, the lines drawn for earlier timers would be counted again.
        reset_trace();
        record_only({kKeyedRequest});
        write(ram, kDialogControl.address, DialogControl::timer, t);
        call(func_800BEAC0, ram, regs(3));
        EXPECT_EQ(requests(), expected);
    }
}

TEST_F(DialogPanels, APageOfClosingLinesOnlyShowsAtOnceAndTallLinesTakeThirty) {
    line(0, 0x600, 0, 1);
    line(1, 0x601, 7, 1);
    page(0, 0, 2);
    page(1, 0, 0);
    // No plain lines means no wait, and an empty page gives 0 as well. Two rows of 30 centred on
    // 120 start at 90.
    EXPECT_EQ(call(func_800BEA60, ram, regs(0)).v0_s32(), 0);
    EXPECT_EQ(call(func_800BEA60, ram, regs(1)).v0_s32(), 0);
    write(ram, kDialogControl.address, DialogControl::timer, 0);
    call(func_800BEAC0, ram, regs(0));
    EXPECT_EQ(requests(), (std::vector<std::string>{"#600@240,90", "#601@240,120"}));
}

// A page whose lines run past the line table stops at the table's end.
TEST_F(DialogPanels, APageBeyondTheLineTableReadsNoFurther) {
    // The page claims 1000 lines from the table's last index, so just one is in range and the wait
    // is 8.
    page(0, static_cast<int32_t>(rom::kCreditLines.count) - 1, 1000);
    line(rom::kCreditLines.count - 1, 0x700, 1, 0);
    EXPECT_EQ(call(func_800BEA60, ram, regs(0)).v0_s32(), 8);
}

// A page outside the page table has no lines, whatever lies beside the
// table; a page of 2^29 would wrap onto page 0.
TEST_F(DialogPanels, APageOutsideThePageTableHasNoLines) {
    const auto pages = static_cast<int32_t>(rom::kCreditPages.count);
    line(0, 0x800, 1, 0);
    // The same one-line page is planted at page 0 and on both sides of the table, so a missing
    // range check would find a line there.
    for (const int32_t p : {0, -1, pages}) {
        page(p, 0, 1);
    }
    // This proves that the planted page does count; otherwise the zeros below would show nothing.
    ASSERT_EQ(call(func_800BEA60, ram, regs(0)).v0_s32(), 8);
    // INT32_MIN is a multiple of 2^29, so it would wrap onto page 0 too.
    for (const int32_t p : {-1, pages, pages + 1, 0x20000000, INT32_MIN}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(call(func_800BEA60, ram, regs(static_cast<uint32_t>(p))).v0_s32(), 0);
        reset_trace();
        // Timer 100 is well past the planted line's wait of 8, so an accepted page would certainly
        // draw it.
        write(ram, kDialogControl.address, DialogControl::timer, 100);
        call(func_800BEAC0, ram, regs(static_cast<uint32_t>(p)));
        EXPECT_EQ(requests(), std::vector<std::string>{});
    }
}

struct MusicCase {
    int32_t state;
    int32_t subject;
    int32_t music;
};

TEST_F(DialogPanels, EachStateAsksForItsMusic) {
    // Eight entries keep bit 5 of subject 0x24 within the count, so it stands for two entries and
    // 0x4 for one.
    set_entry_count(8);
    const MusicCase cases[] = {
        {1, -1, 10},  {2, 1, 10},   {3, 0, 14},  {5, 0x4, 10}, {9, 0x24, 13}, {15, 0, 13}, {16, 0, 13},
        {19, 0, 13},  {17, 0, 10},  {60, 0, 10}, {20, 0, 14},  {25, 0, 14},   {33, 0, 7},  {53, 0, 7},
        {101, 0, 12}, {103, 0, 12}, {61, 0, 0},  {83, 0, 0},   {4, 0, 0},     {116, 0, 0},
    };
    for (const MusicCase& c : cases) {
        SCOPED_TRACE(c.state);
        write(ram, kDialogControl.address, DialogControl::state, c.state);
        set_subject(c.subject);
        EXPECT_EQ(call(func_800BECA4, ram, {}).v0_s32(), c.music);
    }
    // Checked after the loop, this covers all the states above: they choose music without starting
    // a fade.
    EXPECT_FALSE(called(kMusicFade));
}

// State 106 fades the music out itself and asks the selector for none.
TEST_F(DialogPanels, TheCreditsFadeOutFadesTheMusicOverSixteenSteps) {
    write(ram, kDialogControl.address, DialogControl::state, 106);
    // Here -1 means no request, as distinct from the 0 that states such as 61 and 116 return.
    EXPECT_EQ(call(func_800BECA4, ram, {}).v0_s32(), -1);
    ASSERT_EQ(arguments_of(kMusicFade), std::vector<uint32_t>{0});
    EXPECT_EQ(trace().back().a1, 16u);
    // Going through func_800A97BC adds a second fade, so the fade is asked for again on each pass
    // and not just once.
    call(func_800A97BC, ram, {});
    EXPECT_EQ(arguments_of(kMusicFade), (std::vector<uint32_t>{0, 0}));
}

} // namespace
} // namespace brx::front_end::test
