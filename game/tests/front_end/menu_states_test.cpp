// The menu state machine code by code: the mode and options it sets, the
// history entry the handler pushed and the codes pop, the dialog it starts,
// the routines it calls and where it goes; then the record confirm, the pair
// picks and the pak load's two tries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/front_end/menu_states.h"
#include "game/rom_data.h"
#include "menu_fixture.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using G = engine::GameSetupRecord;

// A full reset of the entries calls this 16 times and a confirmed record once, so the tests count
// these calls apart from the others.
constexpr uint32_t kSetEntry = 0x800A5A9C;

// Calls the state machine directly, without the input handler. The handler's push of the current
// place is therefore left to each test, which matters because some codes pop that entry.
class MenuStates : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // A count of 0xFF per option leaves room for the preset bytes, such as the values 0 to 9
        // that open row 0.
        write_option_tables(0xFF);
    }
    // a0 is the screen's record and a1 the code. The result is read as signed, so that -1 compares
    // as -1.
    int32_t run(uint32_t s, int32_t code) {
        return call(func_800A7E34, ram, regs(record(s), static_cast<uint32_t>(code))).v0_s32();
    }
};

// One code with the cursor and mode it starts from and what must hold afterwards. A result below
// 36 is the screen to go to; 0x200 and -1 are no screen numbers. The cases with 0x200 end at depth
// 0, those with -1 at depth 1.
struct CodeCase {
    const char* name;
    int32_t code;
    uint32_t screen;
    int16_t cursor;
    uint16_t mode;
    int32_t result;
    uint16_t mode_after;
    int16_t depth_after;
    int32_t dialog;
    bool entries_reset;
    std::vector<std::string> calls;
};

// The start values matter as much as the code: 0x41C calls one set of routines in mode 0x15 and
// another in 0x14, and 0x40A takes mode 0x21 from cursor 1 but keeps 0x12 at cursor 5. The codes
// without a case return the screen they came from and change nothing.
TEST_F(MenuStates, EachCodeSetsItsModeAndGoesWhereItSays) {
    const CodeCase cases[] = {
        {"fresh start", 0x401, 3, 0, 0x25, 6, 0x00, 1, 0, true, names({"func_800AB898"})},
        {"single match", 0x402, 3, 0, 0, 9, 0x01, 1, 0, true, names({"func_800BB62C"})},
        {"series", 0x403, 3, 0, 0, 11, 0x12, 1, 0, true, names({"func_800BB62C"})},
        {"four at once", 0x404, 3, 0, 0, 14, 0x83, 1, 0, true, names({"func_800BB62C", "func_800ABB44"})},
        {"league", 0x405, 3, 0, 0, 3, 0x05, 1, 0, true, names({"func_800BB62C", "func_800AB898"})},
        {"bracket", 0x406, 3, 0, 0, 3, 0x04, 1, 0, true, names({"func_800BB62C", "func_800AB898"})},
        {"single entry", 0x407, 3, 0, 0, 23, 0x09, 1, 0, true, names({})},
        {"variant editing", 0x408, 3, 0, 0, 23, 0x08, 1, 0, false, names({})},
        {"option pages", 0x409, 3, 0, 0, 18, 0x07, 1, 0, false, names({})},
        {"class by cursor", 0x40A, 3, 1, 0, 10, 0x21, 1, 0, false, names({"func_800ABB44"})},
        {"class, other cursor", 0x40A, 3, 5, 0x12, 10, 0x12, 1, 0, false, names({"func_800ABB44"})},
        {"sides", 0x40B, 3, 0, 0x11, 23, 0x11, 1, 0, false, names({"func_800AED1C"})},
        {"descriptor page", 0x40C, 3, 0, 0, 7, 0, 1, 0, false, names({"func_800B0B94"})},
        {"descriptor, pairs", 0x40D, 3, 0, 0x21, 8, 0x21, 1, 0, true, names({"func_800B13F8", "func_800ABB44"})},
        {"descriptor, single", 0x40D, 3, 0, 0x11, 23, 0x11, 1, 0, true, names({"func_800B13F8"})},
        {"series screen", 0x40E, 3, 0, 0x15, 23, 0x15, 1, 0, false, names({})},
        {"one against one", 0x40F, 3, 0, 0x25, 4, 0x15, 1, 0, false, names({"func_800AED1C", "func_800ABB44"})},
        {"two against two", 0x410, 3, 0, 0x15, 4, 0x25, 1, 0, false, names({"func_800AED1C", "func_800ABB44"})},
        {"entry count", 0x411, 3, 0, 0x25, 5, 0x25, 1, 0, false, names({"func_800ABB44"})},
        {"confirmation page", 0x412, 3, 0, 0, 12, 0, 1, 0, false, names({"func_800AC31C", "func_800AC420"})},
        {"series sides", 0x413, 3, 0, 0, 13, 0, 1, 0, false, names({"func_800AC4A8"})},
        {"controllers then grid", 0x414, 3, 0, 0, 23, 0, 1, 0, false, names({"func_800AED1C"})},
        {"grid", 0x415, 3, 0, 0, 23, 0, 1, 0, false, names({})},
        {"next value", 0x41A, 3, 0, 0, 3, 0, 1, 0, false, names({})},
        {"previous value pops two of one", 0x41B, 3, 3, 0, 3, 0, 0, 0, false, names({})},
        {"league start", 0x41C, 3, 0, 0x15, 23, 0x15, 1, 0, false, names({"func_800AC31C", "func_800AC8CC"})},
        {"bracket start", 0x41C, 3, 0, 0x14, 23, 0x14, 1, 0, false,
         names({"func_800AC31C", "func_800A351C", "func_800AE164"})},
        {"to the confirm element", 0x41F, 17, 3, 0, 17, 0, 0, 0, false, names({})},
        {"leave options", 0x421, 17, 20, 0x11, 22, 0x11, 1, 0, false, names({"func_800AD2D4", "func_800A7AE0"})},
        {"leave sound page", 0x423, 18, 14, 0, 0x200, 0, 0, 0, false, names({"func_800ACE74"})},
        {"leave levels", 0x424, 19, 6, 0, 0x200, 0, 0, 0, false, names({})},
        {"variant step", 0x425, 32, 0, 0, -1, 0, 1, 0, false, names({"func_800B5630"})},
        {"variant done", 0x428, 32, 0, 0, 0x200, 0, 0, 0, false, names({"func_800B57AC"})},
        {"variant kept", 0x429, 32, 0, 0, 32, 0, 0, 0, false, names({"func_800B56D8"})},
        {"participant control", 0x42A, 13, 0, 0, 22, 0, 1, 0, false, names({"func_800AE81C"})},
        {"match start", 0x42B, 22, 2, 0, 35, 0, 1, 0, false, names({"func_800AFF34", "func_800AFDF0"})},
        {"human positions", 0x42D, 22, 3, 0, 22, 0, 0, 0, false,
         names({"func_800AF224", "func_800AFF34", "func_800AF4A0"})},
        {"resume, nothing saved", 0x42E, 2, 0, 0x07, 2, 0x07, 1, 0, false, names({"func_800AED1C"})},
        {"mode pages, none", 0x42F, 3, 0, 0, 6, 0, 1, 0, false, names({})},
        {"mode pages, league", 0x42F, 3, 0, 0x05, 3, 0x05, 1, 0, false, names({})},
        {"mode pages, single", 0x42F, 3, 0, 0x01, 3, 0x01, 1, 0, false, names({})},
        {"save question", 0x430, 3, 0, 0, 3, 0, 1, 61, false, names({})},
        {"statistics", 0x431, 3, 0, 0, 26, 0, 0, 0, false, names({})},
        {"statistics view", 0x432, 26, 0, 0, 26, 0, 0, 0, false, names({"func_800A5F24"})},
        {"restore", 0x433, 3, 0, 0, 34, 0, 1, 28, false, names({})},
        {"selections", 0x434, 3, 0, 0x11, 22, 0x11, 1, 0, false, names({"func_800AED1C", "func_800A7AE0"})},
        {"pak load of all", 0x435, 3, 0, 0, 30, 0, 1, 0, false, names({"func_800B2F50", "func_800B9CE8"})},
        {"profile", 0x436, 30, 0, 0, -1, 0, 1, 0, false, names({"func_800B3098"})},
        {"back", 0x439, 3, 0, 0, 0x200, 0, 0, 0, false, names({})},
        {"ranking", 0x43A, 29, 0, 0, 29, 0, 0, 0, false, names({"func_800B48EC"})},
        {"pak load of the set-up", 0x400, 3, 0, 0, 3, 0, 1, 61, false,
         names({"func_8000DCBC", "func_8000DCBC", "func_800B9CE8", "func_800BB358", "func_800BB60C", "func_800BB624"})},
        {"no case 0x417", 0x417, 3, 0, 0x15, 3, 0x15, 1, 0, false, names({})},
        {"no case 0x43B", 0x43B, 3, 0, 0x15, 3, 0x15, 1, 0, false, names({})},
        {"no case 0x4FF", 0x4FF, 3, 0, 0x15, 3, 0x15, 1, 0, false, names({})},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the calls of the case before, since the whole list of calls is compared below.
        reset_trace();
        // The descriptor's choice, tested with its descriptors, leaves the mode.
        record_only({kSoundEffect, 0x8000DCBC, 0x800B13F8});
        // The variant edit's load, reset and save read a roster these cases do not build.
        for (const uint32_t routine : {0x800B54C4u, 0x800B56D8u, 0x800B57ACu}) {
            // The empty hook does no work, but the call still reaches the trace, where the variant
            // cases expect it.
            on_every_call(routine, [](uint8_t*, xlate_context*) {});
        }
        set_mode(c.mode);
        set_depth(0);
        // One entry, as the handler pushes before it runs a code. Depth 1 afterwards means that
        // the code kept it, 0 that it was popped. 0x41B pops two and still ends at 0, because the
        // depth does not go below zero.
        push(c.screen, static_cast<uint32_t>(c.cursor));
        set_screen(static_cast<int32_t>(c.screen), c.cursor);
        // A dialog left by an earlier case, such as 61 from code 0x430, would otherwise be taken
        // for this one's.
        write(ram, kDialogControl.address, DialogControl::state, 0);
        EXPECT_EQ(run(c.screen, c.code), c.result);
        EXPECT_EQ(mode(), c.mode_after);
        EXPECT_EQ(depth(), c.depth_after);
        EXPECT_EQ(dialog_state(), c.dialog);
        EXPECT_EQ(calls_without_entry_writes(), c.calls);
        // A code resets all 16 entries or none of them.
        EXPECT_EQ(arguments_of(kSetEntry).size(), c.entries_reset ? 16u : 0u);
    }
}

TEST_F(MenuStates, APresetCodeAppliesItsRowAndAMissingSaveFallsBackToRowZero) {
    run(3, 0x402);
    for (uint32_t k = 0; k < 10; k++) {
        EXPECT_EQ(read(ram, engine::kOptions.address, engine::OptionBytes::match, k), k);
    }
    EXPECT_EQ(arguments_of(0x800BB62C), std::vector<uint32_t>{11});
}

TEST_F(MenuStates, ASetUpLoadThatFailsTwiceOpensThePakDialogWithTheStatus) {
    // The hook answers 5 on both tries, so the load is called twice with the same argument, 38,
    // before the code gives up.
    on_call(0x800B9CE8, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 5; });
    set_screen(3, 0);
    EXPECT_EQ(run(3, 0x400), 3);
    EXPECT_EQ(arguments_of(0x800B9CE8), (std::vector<uint32_t>{38, 38}));
    EXPECT_EQ(dialog_state(), 71);
    // The status 5 from the load shows up in the low byte of the subject.
    EXPECT_EQ(read(ram, kDialogControl.address, DialogControl::subject), 0x105);
    EXPECT_EQ(read(ram, kDialogControl.address, DialogControl::target_screen), 1);
    EXPECT_EQ(read(ram, kDialogControl.address, DialogControl::code), 38);
    // A good load goes on to 0x800BB358, as the case for 0x400 above lists; a failed one must stop
    // before it.
    EXPECT_FALSE(called(0x800BB358));
}

TEST_F(MenuStates, ConfirmingARecordFillsTheNextEntryOrRefusesATakenOne) {
    set_screen(23, 4);
    // The record to confirm is taken from the preview element 17, while the cursor rests on
    // element 4.
    write(ram, element(23, 17), ScreenElement::value, uint16_t{0x105});
    write(ram, engine::kGameSetup.address, G::selection, 2);
    write(ram, engine::kGameSetup.address, G::page, int16_t{3});
    push(23, 4);

    // Entry 5 holds the record in the set-up's variant 0.
    const uint32_t taken = G::entries.at(engine::kGameSetup.address, 5);
    write(ram, taken, engine::SetupEntry::record, int16_t{0x105});
    // A refusal pops the entry pushed for the press, so the depth falls from 1 to 0, and no entry
    // is written.
    EXPECT_EQ(run(23, 0x416), 23);
    EXPECT_EQ(depth(), 0);
    EXPECT_FALSE(called(kSetEntry));

    reset_trace();
    on_call(0x80029648, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
    push(23, 4);
    // The last variant of the record goes: the element is dimmed and the
    // cursor moves right past it.
    for (uint32_t e : {0u, 1u, 5u}) {
        // Entries 0, 1 and 5 now hold variants 1, 2 and 3. Entry 5 gives up variant 0 by this, so
        // the confirm can go through and takes the last one left.
        const uint32_t other = G::entries.at(engine::kGameSetup.address, e);
        write(ram, other, engine::SetupEntry::record, int16_t{0x105});
        write(ram, other, engine::SetupEntry::variant, static_cast<uint8_t>(e == 5 ? 3 : e + 1));
    }
    // Without a mode the selection flow keeps the grid.
    EXPECT_EQ(run(23, 0x416), 23);
    const auto fill = std::ranges::find(trace(), kSetEntry, &TracedCall::address);
    ASSERT_NE(fill, trace().end());
    // The write gets the entry number from selection, then the page and the record; selection
    // moves on from 2 to 3 for the next pick.
    EXPECT_EQ(fill->a0, 2u);
    EXPECT_EQ(fill->a1, 3u);
    EXPECT_EQ(fill->a2, 0x105u);
    EXPECT_EQ(arguments_of(kSetEntry).size(), 1u);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::selection), 3);
    EXPECT_EQ(flags(23, 4), xlate::bits(ElementFlags::dimmed));
    EXPECT_EQ(cursor(23), 5);
    // Unlike the refusal, a confirmed record keeps its history entry.
    EXPECT_EQ(depth(), 1);
    EXPECT_TRUE(called(0x800A393C));
}

TEST_F(MenuStates, APairIsPickedInTwoPressesAndAThirdOnlyPops) {
    constexpr uint32_t kFirst = kScratchWords + PlaceSwapWords::first.offset;
    constexpr uint32_t kSecond = kScratchWords + PlaceSwapWords::partner.offset;
    // 0xFFFFFFFF in both words means that no place has been picked yet.
    ram.set_u32(kFirst, 0xFFFFFFFF);
    ram.set_u32(kSecond, 0xFFFFFFFF);
    write(ram, engine::kGameSetup.address, G::entry_count, int16_t{4});
    set_screen(13, 4);
    push(13, 4);

    // The first press stores the cursor's place 4, marks that element and moves the cursor to 5.
    // Element 0 is hidden while the pair is half picked, and the history entry stays.
    EXPECT_EQ(run(13, 0x41D), 13);
    EXPECT_EQ(ram.u32(kFirst), 4u);
    EXPECT_EQ(cursor(13), 5);
    EXPECT_EQ(flags(13, 4), xlate::bits(ElementFlags::picked));
    EXPECT_EQ(flags(13, 0), xlate::bits(ElementFlags::invisible));
    EXPECT_EQ(depth(), 1);

    push(13, 5);
    EXPECT_EQ(run(13, 0x41D), 13);
    EXPECT_EQ(ram.u32(kSecond), 5u);
    EXPECT_EQ(flags(13, 0), 0);
    // The second press had raised the depth to 2, so completing the pair pops its own entry and
    // the one kept from the first press.
    EXPECT_EQ(depth(), 0);

    // Both places are filled now, so this press gives back its own entry and leaves sound 0x407.
    push(13, 5);
    EXPECT_EQ(run(13, 0x41D), 13);
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(read(ram, kMenuFrameWords.address, MenuFrameWords::sound), 0x407);
}

TEST_F(MenuStates, ThePairChoiceWithoutPicksShowsItsMarkerOrGoesToTheOptions) {
    ram.set_u32(kScratchWords + PlaceSwapWords::first.offset, 0xFFFFFFFF);
    set_screen(13, 0);
    set_flags(13, 1, xlate::bits(ElementFlags::invisible));
    // Without a first pick, the code on screen 13 hides element 0, shows element 1 and puts the
    // cursor there. The same code run again from element 1 goes on to screen 17 and hides the
    // marker.
    EXPECT_EQ(run(13, 0x41E), 13);
    EXPECT_EQ(flags(13, 0), xlate::bits(ElementFlags::invisible));
    EXPECT_EQ(flags(13, 1), 0);
    EXPECT_EQ(cursor(13), 1);
    EXPECT_EQ(run(13, 0x41E), 17);
    EXPECT_EQ(flags(13, 1), xlate::bits(ElementFlags::invisible));

    set_screen(16, 0);
    set_flags(16, 0, xlate::bits(ElementFlags::invisible));
    // Screen 16 has no such middle step: one run goes straight to 17, and element 0 is shown again
    // on the way.
    EXPECT_EQ(run(16, 0x41E), 17);
    EXPECT_EQ(flags(16, 0), 0);
}

} // namespace
} // namespace brx::front_end::test
