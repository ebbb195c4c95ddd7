// The menu port over screen, mode and controllers, the header items, the
// value ranges, the scaled selection and slot labels, the preview commit,
// the entry swap, the pair toggle and the grid's nearest usable cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "game/front_end/menu_support.h"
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

// Calls to this address are what items() reads back, so the header test compares text numbers in
// the order they were asked for.
constexpr uint32_t kTextItem = 0x80094254;

// Adds to the fixture the set-up entry access and the one-call runner that the tests below share.
// Guest memory stays in the fixture's ram, so writes made in a test carry over from one run to the
// next.
class MenuSupport : public MenuFixture {
protected:
    static uint32_t entry(uint32_t i) { return G::entries.at(engine::kGameSetup.address, i); }
    void set_controller(uint32_t i, uint8_t c) { write(ram, entry(i), E::controller, c); }
    // Negative arguments come in as their uint32_t bit pattern, for example -3 as 0xFFFFFFFD, and
    // the result is read back as signed, so both directions keep the sign.
    int32_t run(xlate_func_t* fn, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0) {
        return call(fn, ram, regs(sx(a0), sx(a1), sx(a2))).v0_s32();
    }
    std::vector<uint32_t> items() const { return arguments_of(kTextItem); }
    // The routines the callers' tests trace, past their recorders.
    static xlate_func_t* real(uint32_t address) { return xlate::get_function(address); }
};

// One row of the port rule: the state to set up and the port expected from it.
struct PortCase {
    int16_t screen;
    uint16_t mode;
    // The fourth byte goes to entry 5, not entry 3, so {1, 0, 0, 1} puts controller 1 in entries 0
    // and 5.
    std::array<uint8_t, 4> controllers; // entries 0, 1, 2, 5
    int32_t selection;
    int32_t port;
};

TEST_F(MenuSupport, TheMenuPortFollowsScreenModeAndControllersAndIsStoredOnAChange) {
    // Neighbouring rows differ in few inputs, so each shows what one input decides. On screen 23
    // in mode 0x21 with selection 3, entry 2's controller 2 gives port 3 and its controller 1
    // gives port 2; the first of those set-ups gives 0 on screen 17. Modes 0x14 and 0x25 give 4
    // and 5 with every listed controller at 0.
    const PortCase cases[] = {
        {13, 0x11, {1, 0, 0, 1}, 0, 1},   {13, 0x11, {2, 0, 0, 0}, 0, 1},   {13, 0x11, {1, 0, 0, 0}, 0, 0},
        {23, 0x8011, {2, 0, 0, 0}, 1, 1}, {24, 0x8011, {2, 0, 0, 0}, 0, 0}, {23, 0x8011, {1, 0, 0, 0}, 1, 0},
        {23, 0x11, {1, 2, 0, 0}, 1, 1},   {23, 0x11, {1, 0, 0, 0}, 1, 0},   {23, 0x21, {2, 0, 2, 0}, 3, 3},
        {23, 0x21, {2, 0, 1, 0}, 3, 2},   {23, 0x21, {2, 0, 0, 0}, 1, 1},   {23, 0x21, {2, 0, 0, 0}, 2, 0},
        {23, 0x21, {1, 0, 2, 0}, 3, 2},   {23, 0x21, {1, 0, 2, 0}, 1, 0},   {24, 0x21, {1, 0, 1, 0}, 3, 1},
        {23, 0x21, {0, 0, 2, 0}, 3, 1},   {23, 0x21, {0, 0, 2, 0}, 2, 0},   {23, 0x41, {2, 0, 1, 0}, 2, 2},
        {23, 0x41, {2, 0, 0, 0}, 1, 1},   {23, 0x41, {1, 0, 1, 0}, 3, 1},   {23, 0x41, {0, 0, 1, 0}, 3, 0},
        {23, 0x12, {0, 0, 0, 1}, 5, 1},   {23, 0x12, {0, 0, 0, 1}, 4, 0},   {23, 0x83, {3, 0, 0, 0}, 2, 2},
        {23, 0x83, {2, 0, 0, 0}, 2, 0},   {23, 0x14, {0, 0, 0, 0}, 0, 4},   {24, 0x25, {0, 0, 0, 0}, 0, 5},
        {23, 0x07, {2, 2, 2, 2}, 3, 0},   {17, 0x21, {2, 0, 2, 0}, 3, 0},
    };
    for (const PortCase& c : cases) {
        // GoogleTest has already run SetUp() once before the body; running it again for each row
        // keeps a row from depending on what the one before it wrote.
        SetUp();
        set_screen(c.screen, 1);
        set_mode(c.mode);
        for (uint32_t k = 0; k < 4; k++) {
            set_controller(std::array<uint32_t, 4>{0, 1, 2, 5}[k], c.controllers[k]);
        }
        write(ram, engine::kGameSetup.address, G::selection, c.selection);
        // 9 is outside the ports 0 to 5, so the last check of the loop can pass only if the
        // routine really stored its result; a leftover value could not match.
        write(ram, kInputWords.address, InputWords::screen_port_code, 9);
        const int32_t port = run(real(0x800A9464));
        EXPECT_EQ(port, c.port) << "screen " << c.screen << " mode " << std::hex << c.mode << " selection "
                                << c.selection;
        EXPECT_GE(port, 0);
        EXPECT_LE(port, 5);
        EXPECT_EQ(read(ram, kInputWords.address, InputWords::screen_port_code), c.port);
    }
    // Screen 13 takes the second port only on its cursors 1 and 12..21.
    set_screen(13, 12);
    // There is no SetUp() here, so mode 0x21 and controller 2 in entry 2 remain from the last row.
    // With entries 0 and 5 both on controller 1, the cursor alone then moves the port from 1 to 0.
    set_controller(0, 1);
    set_controller(5, 1);
    EXPECT_EQ(run(real(0x800A9464)), 1);
    set_screen(13, 22);
    EXPECT_EQ(run(real(0x800A9464)), 0);
}

// The selection word and the controller bytes over values the menus never
// write: the port stays one the input step can read, and a word past the
// rules' range gives port 0.
TEST_F(MenuSupport, ThePortStaysWithinTheInputStepsCodesForEverySetUpWord) {
    // Both ends of the int32_t range are included, along with values on either side of the limits
    // 0 and 5, where a selection passed straight through would leave the port range.
    const int32_t selections[] = {INT32_MIN, -7, -1, 0, 1, 2, 3, 4, 5, 6, 9, INT32_MAX};
    const uint8_t controllers[] = {0, 1, 2, 3, 4, 255};
    // Counts failures so that a broken rule does not print a message for each of the 207360
    // combinations.
    int32_t out_of_range = 0;
    for (const int16_t screen : {13, 23, 24}) {
        // Bits 0 to 3 are the type, bits 4 to 7 the class, and bit 8 stands for the descriptor
        // bit, which moves to 0x8000 in the mode word.
        for (uint32_t bits = 0; bits < 0x200; bits++) {
            // Types 0..15 under each class bit and none, with and without the descriptor bit.
            const auto m = static_cast<uint16_t>((bits & 0xF) | (bits & 0xF0) | (bits & 0x100 ? 0x8000 : 0));
            // Mixed classes are skipped. Sixteen types, five class choices (none or one of four
            // bits) and two descriptor settings leave 160 modes for each screen.
            if (std::popcount(static_cast<unsigned>(bits & 0xF0)) > 1) {
                continue;
            }
            // Cursor 12 lies in the range where screen 13 can take the second port, so that branch
            // is within reach of the sweep.
            set_screen(screen, 12);
            set_mode(m);
            for (const uint8_t e0 : controllers) {
                for (const uint8_t e2 : controllers) {
                    set_controller(0, e0);
                    // Entry 1 follows e2 instead of having a loop of its own: 0 when e2 is 0,
                    // otherwise 2. This covers both settings without multiplying the runs.
                    set_controller(1, e2 == 0 ? 0 : 2);
                    set_controller(2, e2);
                    // Entry 5 holds 1 exactly when entry 0 does, the pairing that gives port 1 on
                    // screen 13 in the first test.
                    set_controller(5, static_cast<uint8_t>(e0 == 1 ? 1 : 0));
                    for (const int32_t w : selections) {
                        write(ram, engine::kGameSetup.address, G::selection, w);
                        const int32_t port = run(real(0x800A9464));
                        if (port < 0 || port > 5) {
                            ADD_FAILURE() << "screen " << screen << " mode " << std::hex << m << std::dec << " e0 "
                                          << int{e0} << " e2 " << int{e2} << " selection " << w << ": " << port;
                            // The sixth failure ends the whole test, including the rows after the
                            // sweep.
                            if (++out_of_range > 5) {
                                return;
                            }
                        }
                        // No marker is written beforehand here, so this checks that the stored
                        // code agrees with the result whether or not the port changed since the
                        // previous run.
                        EXPECT_EQ(read(ram, kInputWords.address, InputWords::screen_port_code), port);
                    }
                }
            }
        }
    }
    // Rows whose rule hands the selection on: past 5 and below 0 they give 0.
    const PortCase cases[] = {
        {23, 0x21, {2, 0, 2, 0}, 5, 5},  {23, 0x21, {2, 0, 2, 0}, 6, 0},  {23, 0x21, {1, 0, 2, 0}, 7, 0},
        {23, 0x41, {2, 0, 1, 0}, -1, 0}, {23, 0x83, {3, 0, 0, 0}, -2, 0}, {24, 0x21, {1, 0, 1, 0}, 12, 0},
    };
    for (const PortCase& c : cases) {
        // The sweep's state is still in memory, but each row sets the screen, the mode, the
        // selection and the four controller entries used here, so the rows do not depend on where
        // the sweep stopped.
        set_screen(c.screen, 1);
        set_mode(c.mode);
        for (uint32_t k = 0; k < 4; k++) {
            set_controller(std::array<uint32_t, 4>{0, 1, 2, 5}[k], c.controllers[k]);
        }
        write(ram, engine::kGameSetup.address, G::selection, c.selection);
        EXPECT_EQ(run(real(0x800A9464)), c.port)
            << "mode " << std::hex << c.mode << std::dec << " selection " << c.selection;
    }
}

TEST_F(MenuSupport, TheHeaderItemsFollowTheModeTheElementAndTheNotice) {
    struct Case {
        uint16_t mode;
        std::vector<uint32_t> items;
    };
    // An empty list means the mode draws no item at all, as for 0x0017 and 0x001F.
    const Case modes[] = {{0x8003, {83}}, {0x1004, {88}}, {0x0010, {83}}, {0x0011, {84}},
                          {0x0016, {89}}, {0x0017, {}},   {0x001F, {}}};
    for (const Case& c : modes) {
        // The trace is cleared for each mode, since items() returns everything recorded so far and
        // earlier modes would otherwise add to the list.
        reset_trace();
        record_only({kTextItem});
        set_mode(c.mode);
        call(func_800A64A0, ram, {});
        EXPECT_EQ(items(), c.items) << std::hex << c.mode;
    }

    reset_trace();
    record_only({kTextItem});
    // One trace covers all eight calls, so the expected list depends on their order: two items for
    // each mode (295 and 50 for 0x08), then 64 for element value 4 and 63 for value 3.
    for (uint16_t m : {0x08, 0x09, 0x01}) {
        set_mode(m);
        call(func_800A6614, ram, {});
        call(func_800A65CC, ram, {});
    }
    write(ram, element(26, 0), ScreenElement::value, uint16_t{4});
    call(func_800A6588, ram, {});
    write(ram, element(26, 0), ScreenElement::value, uint16_t{3});
    call(func_800A6588, ram, {});
    EXPECT_EQ(items(), (std::vector<uint32_t>{295, 50, 296, 302, 297, 302, 64, 63}));

    // A pair of two computers, then with a player; another action.
    reset_trace();
    record_only({kTextItem});
    set_mode(0x11);
    set_action(13, 2, 0x42A);
    set_action(13, 3, 0x41D);
    // The participants are entries 0 and 1, so changing entry 1's controller below alters this
    // pair. The first two calls use the same element and action and differ only in that byte: item
    // 18 becomes 17.
    write(ram, engine::kGameSetup.address, G::first_participant, 0);
    write(ram, engine::kGameSetup.address, G::second_participant, 1);
    run(func_800A6668, element(13, 2));
    set_controller(1, 2);
    run(func_800A6668, element(13, 2));
    run(func_800A6668, element(13, 3));
    run(func_800A6668, element(13, 4));
    EXPECT_EQ(items(), (std::vector<uint32_t>{18, 17, 13, 16}));

    reset_trace();
    record_only({kTextItem});
    write(ram, element(30, 18), ScreenElement::value, uint16_t{0});
    for (int32_t notice : {2, 0}) {
        ram.set_u32(kScratchWords, static_cast<uint32_t>(notice));
        call(func_800A66EC, ram, {});
    }
    // The notice word is still 0 from the loop's last pass, so the step from item 202 to 203 comes
    // from the element's value alone.
    write(ram, element(30, 18), ScreenElement::value, uint16_t{1});
    call(func_800A66EC, ram, {});
    EXPECT_EQ(items(), (std::vector<uint32_t>{205, 29, 202, 29, 203, 29}));

    reset_trace();
    record_only({kTextItem});
    set_mode(0x11);
    for (uint8_t reference : {1, 2, 0}) {
        write(ram, element(5, 0), ScreenElement::clamped_slot, reference);
        run(func_800A6798, element(5, 0));
    }
    // Reference 1 was already tried under mode 0x11, where it gave 116; here the mode alone
    // changes the item to 115.
    set_mode(0x12);
    write(ram, element(5, 0), ScreenElement::clamped_slot, uint8_t{1});
    run(func_800A6798, element(5, 0));
    EXPECT_EQ(items(), (std::vector<uint32_t>{116, 119, 120, 115}));
}

TEST_F(MenuSupport, TheValueRangeGoesIntoTheHighFlagBitsByScreen) {
    struct Case {
        int16_t screen;
        int16_t cursor;
        uint16_t mode;
        int32_t controllers;
        uint8_t reference; // of element 0 (cursor not 0) or 1 (cursor 0)
        uint16_t range;    // smallest << 12 | largest << 8
    };
    // A range of 0x1200 reads as smallest 1 and largest 2. On screen 10 in mode 0x21, reference 3
    // lowers the largest value to 1, while reference 1 leaves it at 2.
    const Case cases[] = {
        {8, 0, 0x11, 1, 0, 0x1100},  {8, 0, 0x11, 3, 0, 0x1200},  {14, 0, 0x21, 4, 0, 0x0400},
        {14, 0, 0x11, 4, 0, 0x0200}, {14, 0, 0x41, 2, 0, 0x0200}, {11, 1, 0x21, 4, 2, 0x0100},
        {10, 0, 0x21, 4, 3, 0x0100}, {10, 0, 0x21, 4, 1, 0x0200}, {10, 1, 0x41, 4, 0, 0x0100},
        {10, 0, 0x41, 4, 0, 0x0200}, {10, 0, 0x11, 4, 0, 0x0100}, {12, 0, 0x11, 4, 0, 0x0000},
    };
    for (const Case& c : cases) {
        set_screen(c.screen, c.cursor);
        set_mode(c.mode);
        write(ram, kInputWords.address, InputWords::connected, c.controllers);
        // The reference is written to whichever of the first two elements the cursor is not on:
        // element 1 for cursor 0, element 0 for cursor 1.
        write(ram, element(c.screen, c.cursor != 0 ? 0 : 1), ScreenElement::clamped_slot, c.reference);
        // The high byte starts full, so range bits that are not cleared first would show, and the
        // low byte 0x5A must survive. Range 0x1200 ends as 0x125A, and the empty range as 0x005A.
        set_flags(c.screen, 2, 0xFF5A);
        run(func_800A67FC, element(c.screen, 2));
        EXPECT_EQ(flags(c.screen, 2), c.range | 0x5A) << "screen " << c.screen << " mode " << std::hex << c.mode;
    }
}

TEST_F(MenuSupport, TheScaledSelectionTruncatesTowardZero) {
    // The negative rows separate division from a right shift: -3 in mode 0x21 must give -1, where
    // an arithmetic shift by one would give -2. Modes 0x11 and 0x83 return the selection
    // unchanged.
    const std::array<std::array<int32_t, 3>, 6> cases{
        {{0x21, -3, -1}, {0x21, 7, 3}, {0x12, 9, 1}, {0x12, -9, -1}, {0x11, 7, 7}, {0x83, -3, -3}}};
    for (const auto& [m, n, scaled] : cases) {
        set_mode(static_cast<uint16_t>(m));
        EXPECT_EQ(run(real(0x800A5F78), static_cast<uint32_t>(n)), scaled) << std::hex << m << " " << std::dec << n;
    }
}

TEST_F(MenuSupport, TheSlotLabelsNumberSidesAndNameMembersByMode) {
    // Entry i holds record i, whose image number is 1000 + i.
    for (uint32_t i = 0; i < 16; i++) {
        write(ram, entry(i), E::record, static_cast<int16_t>(i));
    }
    // The replaced lookup returns 1000 plus the record number, and record i sits in entry i, so a
    // label such as 1003 tells directly that entry 3 was chosen.
    on_call(0x800294E0, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(1000 + static_cast<uint32_t>(ctx->r4)); });
    write(ram, engine::kGameSetup.address, G::entry_count, int16_t{3});
    write(ram, engine::kGameSetup.address, G::side_b_size, int16_t{2});
    write(ram, kScreenHistory.address, ScreenHistory::selection_copy, int16_t{2});
    struct Case {
        uint16_t mode;
        int32_t slot;
        int32_t member;
        int32_t label;
    };
    // Member -1 asks for the label of the slot itself, other members for an entry's image. Slot 1,
    // member 1 is entry 3 in mode 0x21 (2 x 1 + 1) but entry 1 in mode 0x8021. Label 0 marks a
    // member with no entry, and ~2 is -3, so a label can be negative.
    const Case cases[] = {
        {0x8021, 1, -1, 192}, {0x8021, -1, -1, 2}, {0x8021, 1, 1, 1001}, {0x8011, 1, 1, 0},   {0x12, 1, -1, 0x82},
        {0x12, -1, -1, 1},    {0x12, 1, 2, 1007},  {0x12, 1, 3, 0},      {0x24, 1, -1, 2},    {0x25, 1, 1, 1003},
        {0x25, 1, 2, 0},      {0x14, 2, -1, ~2},   {0x14, 2, 0, 1002},   {0x83, 3, 1, 0},     {0x11, 1, -1, 0x42},
        {0x11, -1, -1, 3},    {0x11, 1, 0, 1001},  {0x21, 1, 1, 1003},   {0x21, 1, -1, 0x42}, {0x41, 1, 1, 0},
        {0x41, 1, 0, 1002},   {0x41, 0, 1, 1001},
    };
    for (const Case& c : cases) {
        set_mode(c.mode);
        EXPECT_EQ(run(real(0x800A5FCC), static_cast<uint32_t>(c.slot), static_cast<uint32_t>(c.member)), c.label)
            << std::hex << c.mode << std::dec << " slot " << c.slot << " member " << c.member;
    }
    // Past 4 in the history's selection, a series counts the second side's entries.
    write(ram, kScreenHistory.address, ScreenHistory::selection_copy, int16_t{5});
    set_mode(0x12);
    // In mode 0x12 slot 1 starts at entry 5, so member 1 gives 1006. The limit is now the second
    // side's size of 2, not the entry count of 3, so member 2, which gave 1007 above, gives 0.
    EXPECT_EQ(run(real(0x800A5FCC), 1, 2), 0);
    EXPECT_EQ(run(real(0x800A5FCC), 1, 1), 1006);
}

TEST_F(MenuSupport, ARecordShownSixFramesBecomesThePreviewUnlessItsFlagsKeepItOut) {
    // Record 0x106 is the one given flag value 8, which keeps it out of the preview; other ids get
    // 0.
    on_call(0x80029648, [](uint8_t*, xlate_context* ctx) { ctx->r2 = ctx->r4 == 0x106 ? 8 : 0; });
    struct Case {
        int32_t frames;
        int32_t request;
        uint32_t id;
        int32_t frames_after;
        int32_t request_after;
    };
    // Five frames change nothing. At 9 the counter is cut back to 6 and the request -2 becomes the
    // id. Request -1 stays as it is even at 6 frames, and the flagged record has its counter cut
    // from 7 to 6 but leaves its request at -3.
    const Case cases[] = {
        {5, -2, 0x105, 5, -2}, {9, -2, 0x105, 6, 0x105}, {6, -1, 0x105, 6, -1}, {7, -3, 0x106, 6, -3}};
    for (const Case& c : cases) {
        write(ram, kMenuFrameWords.address, MenuFrameWords::record_frames, c.frames);
        write(ram, kSceneWords.address, SceneWords::model_request, c.request);
        run(func_800A6334, c.id);
        EXPECT_EQ(read(ram, kMenuFrameWords.address, MenuFrameWords::record_frames), c.frames_after);
        EXPECT_EQ(read(ram, kSceneWords.address, SceneWords::model_request), c.request_after);
    }
}

TEST_F(MenuSupport, TheSwapExchangesEntriesOrBothMembersOfTwoPairs) {
    for (uint32_t i = 0; i < 8; i++) {
        write(ram, entry(i), E::record, static_cast<int16_t>(0x100 + i));
        // Byte 7 of the parameters carries the entry's number, so the test can see that more than
        // the record id moves in a swap.
        write(ram, entry(i), E::parameters, 7, static_cast<uint8_t>(i));
    }
    set_mode(0x11);
    run(func_800A6398, 1, 3);
    EXPECT_EQ(read(ram, entry(1), E::record), 0x103);
    EXPECT_EQ(read(ram, entry(3), E::record), 0x101);
    EXPECT_EQ(read(ram, entry(3), E::parameters, 7), 1) << "all sixteen bytes";
    set_mode(0x21);
    // In mode 0x21 the arguments are pair numbers, so 0 and 2 exchange entries 0 and 1 with
    // entries 4 and 5. The 0x103 that ends up in entry 5 got into entry 1 through the first swap,
    // which is still in effect.
    run(func_800A6398, 0, 2);
    std::vector<int16_t> ids;
    for (uint32_t i = 0; i < 8; i++) {
        ids.push_back(read(ram, entry(i), E::record));
    }
    EXPECT_EQ(ids, (std::vector<int16_t>{0x104, 0x105, 0x102, 0x101, 0x100, 0x103, 0x106, 0x107}));
}

TEST_F(MenuSupport, ThePairToggleSetsTheValuesAndTheirCounters) {
    struct Case {
        uint32_t operation;
        uint8_t a_before;
        uint8_t a;
        uint8_t b;
    };
    // Operation 1 flips the first value between 0 and 1, counting 2 as not 0, and gives the second
    // its opposite. Operations 2 and 3 set fixed pairs, and operation 4 leaves both values as they
    // were.
    const Case cases[] = {{1, 0, 0, 1}, {1, 2, 1, 0}, {2, 0, 1, 1}, {3, 0, 2, 1}, {4, 2, 2, 3}};
    for (const Case& c : cases) {
        write(ram, element(13, 0), ScreenElement::target_slot, c.a_before);
        // 3 is not a result of operations 1 to 3, so a missing write to the second element would
        // show.
        write(ram, element(13, 1), ScreenElement::target_slot, uint8_t{3});
        run(func_800ABAD0, element(13, 0), element(13, 1), c.operation);
        EXPECT_EQ(read(ram, element(13, 0), ScreenElement::target_slot), c.a) << c.operation;
        EXPECT_EQ(read(ram, element(13, 1), ScreenElement::target_slot), c.b) << c.operation;
        EXPECT_EQ(read(ram, element(13, 0), ScreenElement::slot_offset), 128 * c.a);
        // The offset must be refreshed even when the value stays: operation 3 left 128 here, and
        // operation 4 keeps slot 3 and still has to produce 384.
        EXPECT_EQ(read(ram, element(13, 1), ScreenElement::slot_offset), 128 * c.b);
    }
}

TEST_F(MenuSupport, TheNearestUsableCellSearchesOnwardThenBackOrOutwardBySide) {
    const uint32_t grid = record(23);
    // Marks the listed cells with flag 0x0100 and the rest of the 20 with 0x0040, replacing the
    // previous pattern completely, so each search below starts from a known grid.
    auto refuse_all_but = [&](std::vector<uint32_t> usable) {
        for (uint32_t c = 0; c < 20; c++) {
            set_flags(23, c, std::ranges::find(usable, c) != usable.end() ? 0x0100 : 0x0040);
        }
    };
    refuse_all_but({});
    // With no usable cell the search hands back its starting cell, so a caller cannot tell this
    // result from a usable start without looking at the flags.
    EXPECT_EQ(run(func_800A7270, grid, 0, 6), 6);
    EXPECT_EQ(run(func_800A7270, grid, 0x100, 7), 7);
    refuse_all_but({3, 9});
    // Cells 3 and 9 are equally far from 6, and the onward one wins. From 10 nothing usable lies
    // ahead, so the next call turns back to 9.
    EXPECT_EQ(run(func_800A7270, grid, 0, 6), 9);
    EXPECT_EQ(run(func_800A7270, grid, 0, 10), 9);
    EXPECT_EQ(run(func_800A7270, grid, 0, 17), 9) << "past the grid it searches back";
    // Side search from 6: side 0 tries 7, 7, 9, 5 on row step 0.
    refuse_all_but({5, 9});
    // Cell 5 is nearer to 6, but 9 comes earlier in the side's order, so order and not distance
    // decides.
    EXPECT_EQ(run(func_800A7270, grid, 1, 6), 9);
    refuse_all_but({5, 12});
    EXPECT_EQ(run(func_800A7270, grid, 1, 7), 5);
    EXPECT_EQ(run(func_800A7270, grid, 0x100, 7), 12) << "side 1 first: 8, 8, 10, 6, then 12";
    refuse_all_but({2});
    EXPECT_EQ(run(func_800A7270, grid, 1, 18), 2) << "the page arrows start from 0";
}

TEST_F(MenuSupport, ThePlayerLabelsNameThePortsTheScreenListensTo) {
    struct Case {
        const char* name;
        int16_t screen;
        int16_t cursor;
        uint16_t mode;
        int32_t controllers;
        // The list's length is also the entry count. In a mode with bit 0x20 its values go to
        // every second entry, so {2, 2, 2, 2} fills entries 0, 2, 4 and 6 with a count of 4.
        std::vector<uint8_t> entry_controllers;      // entries 0.. (with the entry count)
        std::vector<std::array<uint32_t, 2>> labels; // key, x
    };
    // Label keys are 309 plus the port, and positions run in steps of 20 with 424 as the
    // rightmost: four labels stand at 364, 384, 404 and 424. The pairs are compared in drawing
    // order, which for most multi-label rows goes from right to left. An empty list means no label
    // is drawn.
    const Case cases[] = {
        {"title", 0, 0, 0x11, 2, {}, {}},
        {"two players", 12, 0, 0x11, 2, {1, 0, 0, 0, 0, 1}, {{309, 404}, {310, 424}}},
        {"one player", 13, 2, 0x11, 2, {1, 0, 0, 0, 0, 0}, {{309, 424}}},
        {"controller count", 21, 0, 0x11, 3, {}, {{311, 424}, {310, 404}, {309, 384}}},
        {"levels, notices", 22, 6, 0x11, 3, {}, {{311, 424}, {309, 404}}},
        {"selectors", 22, 19, 0x11, 3, {}, {{309, 424}}},
        {"levels, another cursor", 22, 2, 0x11, 3, {}, {}},
        {"series grid, no player", 23, 0, 0x14, 4, {0, 0}, {{309, 424}}},
        {"series grid, one of two", 24, 0, 0x14, 4, {1, 1, 1}, {{310, 424}, {309, 404}}},
        {"series grid of pairs, two sides",
         23,
         0,
         0x25,
         4,
         {2, 2, 2, 2},
         {{312, 424}, {311, 404}, {310, 384}, {309, 364}}},
        {"other screen", 9, 0, 0x11, 4, {}, {{312, 424}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        reset_trace();
        record_only({0x80094440});
        set_mode(c.mode);
        set_screen(c.screen, c.cursor);
        write(ram, kInputWords.address, InputWords::connected, c.controllers);
        // Port code 3 accounts for key 312 in the row named "other screen", which shows the stored
        // port instead of working one out from entries or notices.
        write(ram, kInputWords.address, InputWords::screen_port_code, 3);
        for (uint32_t n = 0; n < 4; n++) {
            // Word 1 is -1 and the others hold their own index. With three controllers the notices
            // row therefore labels ports 0 and 2 (309 and 311) and leaves out 310.
            ram.set_u32(kScratchWords + 4 * n, n == 1 ? 0xFFFFFFFFu : n);
        }
        // Series grids tally sides: mode class 0x20 reads entries 0, 2, 4, ...
        for (uint32_t e = 0; e < c.entry_controllers.size(); e++) {
            const uint32_t at = (c.mode & 0x20) != 0 ? 2 * e : e;
            set_controller(at, c.entry_controllers[e]);
        }
        write(ram, engine::kGameSetup.address, G::entry_count, static_cast<int16_t>(c.entry_controllers.size()));
        call(func_800A9028, ram, regs(record(static_cast<uint32_t>(c.screen))));
        std::vector<std::array<uint32_t, 2>> labels;
        for (const TracedCall& t : trace()) {
            if (t.address == 0x80094440) {
                labels.push_back({t.a0, t.a1});
            }
        }
        EXPECT_EQ(labels, c.labels);
    }
}

} // namespace
} // namespace brx::front_end::test
