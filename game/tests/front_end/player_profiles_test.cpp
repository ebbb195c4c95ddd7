// The profile list's routines with the pak answered: which profile suits
// which mode, the list's preparation, its copy, delete, view and record
// actions and their cancel, the recording of a match by class and side, and
// the keyboard's END for the profile's texts, the owner's name and a variant.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/engine/hand_over_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "menu_fixture.h"
#include "menu_words.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using engine::ModeClass;
using engine::ModeType;
using engine::WinLossRecord;
using L = ProfileListState;
using N = NameEntryState;
using W = RecordWorkArea;
using namespace menu;
using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

// Screen 30 is the list itself, so a routine that returns 30 stays on it. Its elements 0 to 14 are
// the profile slots, 15 to 17 the buttons greyed during a copy or delete, and 18 holds the view or
// record purpose.
constexpr uint32_t kList = 30;
// Takes a slot and gives the profile's kind. The tests replace it with the kinds array, where 0 is
// an empty slot.
constexpr uint32_t kKind = 0x800BC344;
constexpr uint32_t kLoadItem = 0x800B9CE8;
constexpr uint32_t kLoadRecord = 0x800BBF58;
constexpr uint32_t kStore = 0x800BC0BC;
constexpr uint32_t kClear = 0x800B9930;
constexpr uint32_t kOverview = 0x800B2698;
constexpr uint32_t kParticipantTallies = 0x80061890;
// Distance from one participant's tallies to the next, so participant 2's begin 928 bytes after
// participant 0's.
constexpr uint32_t kTallyBytes = 464;

constexpr uint16_t singles = engine::mode(ModeType::single, ModeClass::one_on_one);
constexpr uint16_t pairs = engine::mode(ModeType::single, ModeClass::two_on_two);
constexpr uint16_t threes = engine::mode(ModeType::single, ModeClass::three);

// Runs the list's routines by address with their pak calls replaced, so a test controls each
// slot's kind and each call's answer, then reads the result from the scratch words, the element
// flags and the call trace.
class Profiles : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // These calls are traced but do no work, so a test that needs something in the work area
        // must write it there itself.
        record_only({kOverview, kLoadRecord, kClear, 0x800BBB38});
        for (uint32_t k = 0; k < 15; k++) {
            write(ram, element(kList, k), ScreenElement::type, static_cast<uint16_t>(0x7800 + k));
        }
        // A slot past the fifteen reports kind 1, as if occupied. A routine that refuses slot 15
        // must therefore do so by its own range check and not because the slot looks empty.
        on_call(kKind, [this](uint8_t*, xlate_context* ctx) {
            const auto slot = static_cast<uint32_t>(ctx->r4);
            ctx->r2 = sx(slot < 15 ? kinds[slot] : 1u);
        });
        // Storing succeeds unless a test replaces this answer with a nonzero code.
        answer(kStore, 0);
        set_mode(singles);
    }
    void answer(uint32_t address, int32_t v) {
        on_call(address, [v](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(static_cast<uint32_t>(v)); });
    }
    int32_t run(uint32_t address, uint32_t a0 = 0) {
        return call(xlate::get_function(address), ram, regs(a0)).v0_s32();
    }
    // Gives 1 when the profile suits the current mode, 0 when it does not, and -1 when the slot is
    // empty or its kind unknown.
    int32_t fits(uint32_t slot) { return run(0x800B2EA8, slot); }
    // Chooses on the list and gives the next screen. Slots are 0 to 14; -1 starts a copy and -2 a
    // delete.
    int32_t act(int32_t slot) { return run(0x800B3098, static_cast<uint32_t>(slot)); }
    // The pending action persists in the scratch words between calls, and it decides what the next
    // chosen slot means: a source, a destination, a deletion, or a plain view or record.
    ProfileAction pending() const { return read(ram, kScratchWords, L::pending); }
    void set_pending(ProfileAction p) { write(ram, kScratchWords, L::pending, p); }
    bool dimmed(uint32_t k) const { return (flags(kList, k) & xlate::bits(ElementFlags::dimmed)) != 0; }
    // True only when all three are grey, so an expectation of false proves no more than that at
    // least one of them is lit.
    bool buttons_dimmed() const { return dimmed(15) && dimmed(16) && dimmed(17); }
    // With no action pending, 0 makes a choice view the profile and 1 makes it record the match.
    void set_purpose(uint16_t v) { write(ram, element(kList, 18), ScreenElement::value, v); }
    uint32_t work() const { return kRecordWorkArea.address; }
    uint32_t count(uint32_t c) const { return read(ram, W::win_loss.at(work()), WinLossRecord::counts, c); }
    // Writes all 17 bytes and pads with zeros, so a shorter text leaves no tail of the one before.
    // Sixteen characters is the longest text that keeps its closing zero.
    void set_text(uint32_t offset, const std::string& text) {
        for (uint32_t i = 0; i < 17; i++) {
            ram.set_u8(work() + offset + i, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        }
    }
    void clear_work() { ram.fill(work(), W::size, 0); }
    // The trace grows for the whole test. Taking its size before a step and passing it here leaves
    // only the calls made by that step.
    std::vector<std::string> names_since(size_t from) const {
        const std::vector<std::string> all = traced_names();
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
    }
    // All slots start empty; a test fills in only those it needs.
    uint32_t kinds[15] = {};
};

TEST_F(Profiles, AProfileSuitsTheModesOfItsKindAndAnEmptyOrUnknownSlotNone) {
    struct Case {
        uint32_t kind;
        uint16_t mode;
        int32_t want;
    };
    // Kind 1 goes with one on one, 2 with two on two, and 3 with both three and four. Kind 4 is
    // unknown and gets the same -1 as an empty slot, which keeps it apart from a mere mismatch.
    const Case cases[] = {
        {1, singles, 1},  {1, pairs, 0},
        {1, threes, 0},   {2, singles, 0},
        {2, pairs, 1},    {2, threes, 0},
        {3, singles, 0},  {3, pairs, 0},
        {3, threes, 1},   {3, engine::mode(ModeType::single, ModeClass::four), 1},
        {0, singles, -1}, {4, pairs, -1},
    };
    for (const Case& c : cases) {
        kinds[6] = c.kind;
        set_mode(c.mode);
        EXPECT_EQ(fits(6), c.want) << "kind " << c.kind << " mode 0x" << std::hex << c.mode;
    }
}

TEST_F(Profiles, TheListRecordsOutsideTheOptionsAndItsButtonIsGreyOnAProfileThatDoesNotSuit) {
    struct Case {
        const char* what;
        uint16_t mode;
        uint32_t kind;
        uint16_t want_value;
        bool want_dimmed;
    };
    // The first case pairs a one on one mode with a pairs profile and still expects a lit button,
    // since suitability does not matter while viewing. An empty slot is lit too, because a new
    // profile can be made there.
    const Case cases[] = {
        {"options: viewing", engine::mode(ModeType::options, ModeClass::one_on_one), 2, 0, false},
        {"a fitting profile", singles, 1, 1, false},
        {"an empty slot", singles, 0, 1, false},
        {"a pairs profile in singles", singles, 2, 1, true},
    };
    for (const Case& c : cases) {
        set_mode(c.mode);
        kinds[4] = c.kind;
        set_screen(static_cast<int32_t>(kList), 4);
        // The flag starts as the opposite of what is wanted, so the preparation has to set or
        // clear it in each case; leaving it alone would fail.
        set_flags(kList, 18, c.want_dimmed ? 0 : xlate::bits(ElementFlags::dimmed));
        // A delete left over from an earlier visit must not survive, or the first slot chosen
        // after reopening would be cleared.
        set_pending(ProfileAction::remove);
        call(xlate::get_function(0x800B2F50), ram, regs());
        EXPECT_EQ(read(ram, element(kList, 18), ScreenElement::value), c.want_value) << c.what;
        // Element 9 is a slot, yet its value carries the purpose as well as element 18's does.
        EXPECT_EQ(read(ram, element(kList, 9), ScreenElement::value), c.want_value) << c.what;
        EXPECT_EQ(dimmed(18), c.want_dimmed) << c.what;
        EXPECT_EQ(pending(), ProfileAction::none) << c.what;
    }
}

TEST_F(Profiles, ACopyTakesAProfileAsItsSourceAndCopiesItWhereverTheNextChoiceFalls) {
    kinds[2] = 1;
    // Each choice that stays on the list takes one entry off the screen history, here from 3 to 2.
    // The depth is set again before later choices so the same drop can be seen.
    set_depth(3);
    EXPECT_EQ(act(-1), 30);
    EXPECT_EQ(pending(), ProfileAction::copy_from);
    EXPECT_EQ(cursor(kList), 0);
    EXPECT_TRUE(buttons_dimmed());
    EXPECT_EQ(depth(), 2);
    // An empty slot as the source does nothing and the copy waits on.
    set_depth(3);
    EXPECT_EQ(act(5), 30);
    EXPECT_EQ(pending(), ProfileAction::copy_from);
    EXPECT_FALSE(dimmed(5));
    EXPECT_EQ(depth(), 2);
    EXPECT_EQ(act(2), 30);
    EXPECT_EQ(pending(), ProfileAction::copy_to);
    EXPECT_EQ(read(ram, kScratchWords, L::source), 2);
    // The source stays grey while the destination is awaited, and is lit again once the copy is
    // done.
    EXPECT_TRUE(dimmed(2));
    // The source itself is a destination like any other.
    const size_t from = trace().size();
    set_depth(3);
    EXPECT_EQ(act(2), 30);
    // The order matters: the item is loaded from the pak, the source's record is taken into the
    // work area, and only then is the work area stored to the destination.
    EXPECT_EQ(names_since(from), names({"func_800B9CE8", "func_800BBF58", "func_800BC0BC"}));
    // The list holds one entry for the whole test, so neither starting the copy nor picking the
    // source touched the pak.
    EXPECT_EQ(arguments_of(kLoadItem), std::vector<uint32_t>{24});
    EXPECT_EQ(arguments_of(kStore), std::vector<uint32_t>{2});
    EXPECT_EQ(pending(), ProfileAction::none);
    EXPECT_FALSE(dimmed(2));
    EXPECT_FALSE(buttons_dimmed());
    EXPECT_EQ(depth(), 2);
}

TEST_F(Profiles, ADeleteClearsAProfileAndWaitsOnAnEmptySlot) {
    kinds[7] = 3;
    act(-2);
    EXPECT_EQ(pending(), ProfileAction::remove);
    // Slot 8 is empty, so the delete stays pending and a later choice can still complete it.
    EXPECT_EQ(act(8), 30);
    EXPECT_EQ(act(15), 30) << "past the fifteen records";
    EXPECT_FALSE(called(kClear));
    EXPECT_EQ(pending(), ProfileAction::remove);
    EXPECT_EQ(act(7), 30);
    // Only slot 7 was ever cleared, and the action then ends, so a further choice does not delete
    // again.
    EXPECT_EQ(arguments_of(kClear), std::vector<uint32_t>{7});
    EXPECT_EQ(pending(), ProfileAction::none);
    EXPECT_FALSE(buttons_dimmed());
}

TEST_F(Profiles, ViewingShowsAProfilesOverviewAndAnEmptySlotStays) {
    set_purpose(0);
    kinds[1] = 2;
    // The overview opens one position further than the list: 4 here becomes 5 on screen 26.
    write(ram, record(kList), FrontEndScreen::position, int16_t{4});
    set_depth(2);
    EXPECT_EQ(act(0), 30);
    // Staying on the list drops one history entry, from 2 to 1. Moving on to the overview
    // afterwards leaves the depth at 1.
    EXPECT_EQ(depth(), 1);
    EXPECT_FALSE(called(kLoadItem));
    EXPECT_EQ(act(1), 26);
    EXPECT_EQ(arguments_of(kLoadRecord), std::vector<uint32_t>{1});
    EXPECT_EQ(arguments_of(kOverview), std::vector<uint32_t>{4});
    EXPECT_EQ(cursor(26), 9);
    EXPECT_EQ(read(ram, record(26), FrontEndScreen::position), 5);
    EXPECT_EQ(depth(), 1);
}

TEST_F(Profiles, RecordingOpensTheKeyboardForANewProfileOrTheQuestionForOneThatSuits) {
    set_purpose(1);
    kinds[3] = 1;
    kinds[4] = 2;
    // A value that neither choice below uses, so the later checks show that the chosen slot was
    // really written.
    write(ram, kScratchWords, L::target, 15);
    // The counts of a profile viewed before stay out of a new one.
    write(ram, W::win_loss.at(work()), WinLossRecord::counts, 0, 7u);
    write(ram, W::win_loss.at(work()), WinLossRecord::total, 7u);
    EXPECT_EQ(act(9), 31);
    EXPECT_EQ(read(ram, kScratchWords, N::field), 1) << "the new profile's texts";
    EXPECT_EQ(read(ram, kScratchWords, L::target), 9);
    EXPECT_EQ(count(0), 0u);
    EXPECT_EQ(read(ram, W::win_loss.at(work()), WinLossRecord::total), 0u);
    // Filled again because opening a new profile has just zeroed it. The record load does nothing
    // here, so a 7 that remains shows the routine itself does not clear an existing profile's
    // counts.
    write(ram, W::win_loss.at(work()), WinLossRecord::counts, 0, 7u);
    EXPECT_EQ(act(3), 31);
    EXPECT_EQ(read(ram, kScratchWords, N::column), 16) << "the question";
    EXPECT_EQ(read(ram, kScratchWords, L::target), 3);
    EXPECT_EQ(count(0), 7u) << "an existing profile keeps its counts";
    // One load in all: the new profile in slot 9 has no record to read.
    EXPECT_EQ(arguments_of(kLoadRecord), std::vector<uint32_t>{3});
    // A pairs profile refuses a singles match; a failed load stays too.
    EXPECT_EQ(act(4), 30);
    answer(kLoadItem, 5);
    // Column 16 is what marks the question, so it is cleared first; a 0 afterwards shows that the
    // failed load did not open it.
    write(ram, kScratchWords, N::column, 0);
    EXPECT_EQ(act(3), 30);
    EXPECT_EQ(read(ram, kScratchWords, N::column), 0);
    EXPECT_EQ(read(ram, kScratchWords, L::target), 3);
}

TEST_F(Profiles, CancellingStepsBackOneChoiceOrLeavesTheList) {
    struct Case {
        ProfileAction p;
        int32_t want;
        ProfileAction want_p;
    };
    // A copy waiting for its destination steps back to choosing a source, while the two first
    // steps return to plain choosing. With nothing pending the result is 512, which leaves the
    // list.
    const Case cases[] = {
        {ProfileAction::copy_from, 30, ProfileAction::none},
        {ProfileAction::remove, 30, ProfileAction::none},
        {ProfileAction::copy_to, 30, ProfileAction::copy_from},
        {ProfileAction::none, 512, ProfileAction::none},
    };
    for (const Case& c : cases) {
        // Everything starts grey, so any element found lit was lit by the cancel.
        for (uint32_t k : {6u, 15u, 16u, 17u}) {
            set_flags(kList, k, xlate::bits(ElementFlags::dimmed));
        }
        write(ram, kScratchWords, L::source, 6);
        set_pending(c.p);
        EXPECT_EQ(run(0x800B3454), c.want);
        EXPECT_EQ(pending(), c.want_p);
        // Cancelling a destination keeps the buttons grey because the copy is still under way.
        // With nothing pending the flags are left as they were.
        EXPECT_EQ(buttons_dimmed(), c.p != ProfileAction::copy_from && c.p != ProfileAction::remove);
        // Only stepping back from the destination lights the source slot 6, so it can be chosen
        // again.
        EXPECT_EQ(dimmed(6), c.p != ProfileAction::copy_to);
    }
}

// Participant i's first count is 1 << 4i, so each record's first word names
// the participants added into it.
TEST_F(Profiles, AMatchGoesIntoTheRecordsByClassAndSideWithItsPositionsResult) {
    struct Case {
        const char* what;
        uint16_t mode;
        uint32_t side;
        uint32_t rules;
        uint16_t kind;
        // The first words expected in tally_1 and tally_2. In singles, side 1 puts participant 0
        // (0x001) in the first and participant 1 (0x010) in the second; side 0 swaps them.
        uint32_t a, b;
        uint32_t counted; // 0 won, 1 lost, 2 no winner
    };
    using engine::RuleFlags;
    // The same win by position 1 counts as won for side 1 and lost for side 0. In pairs, side 1
    // sends participants 0 and 1 (0x0011) to the first tally and 2 and 3 (0x1100) to the second.
    // No win flag at all counts as no winner.
    const Case cases[] = {
        {"singles, side 1", singles, 1, xlate::bits(RuleFlags::won_1), 1, 0x001, 0x010, 0},
        {"singles, side 0", singles, 0, xlate::bits(RuleFlags::won_1), 1, 0x010, 0x001, 1},
        {"pairs, side 1", pairs, 1, xlate::bits(RuleFlags::side_23_won), 2, 0x0011, 0x1100, 0},
        {"threes, side 0", threes, 0, 0, 3, 0x100, 0x011, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The match is added to what the work area holds, so the sums of the previous case must go
        // first.
        clear_work();
        for (uint32_t i = 0; i < 4; i++) {
            ram.set_u32(kParticipantTallies + kTallyBytes * i, 1u << (4 * i));
        }
        set_mode(c.mode);
        write(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags, c.rules);
        write(ram, kScratchWords, L::target, 12);
        // Set to recording so that the 0 read at the end shows the list was switched to viewing,
        // which keeps the same match from being recorded twice by another choice.
        set_purpose(1);
        write(ram, record(31), FrontEndScreen::position, int16_t{2});
        EXPECT_EQ(run(0x800B3C14, c.side), 26);
        EXPECT_EQ(read(ram, work(), W::kind), c.kind);
        EXPECT_EQ(ram.u32(work() + W::tally_1.offset), c.a);
        EXPECT_EQ(ram.u32(work() + W::tally_2.offset), c.b);
        for (uint32_t k = 0; k < 3; k++) {
            EXPECT_EQ(count(k), k == c.counted ? 1u : 0u);
        }
        EXPECT_EQ(read(ram, W::win_loss.at(work()), WinLossRecord::total), 1u);
        // Calls from earlier cases are still in the trace, so only the last one belongs to this
        // case.
        EXPECT_EQ(arguments_of(kStore).back(), 12u);
        EXPECT_EQ(arguments_of(kOverview).back(), c.side + 4);
        EXPECT_EQ(cursor(26), 9);
        EXPECT_EQ(read(ram, record(26), FrontEndScreen::position), 3);
        EXPECT_EQ(read(ram, element(kList, 18), ScreenElement::value), 0);
        EXPECT_EQ(dialog_state(), 0);
    }
}

TEST_F(Profiles, AFailedStoreStartsTheStatusDialogWithTheSlotsCode) {
    answer(kStore, 4);
    write(ram, kScratchWords, L::target, 12);
    EXPECT_EQ(run(0x800B3C14, 0), -1);
    EXPECT_EQ(dialog_state(), 71);
    // The subject is the store's answer plus 0x100: 4 gives 0x104, just as 6 gives 0x106 for the
    // owner's name.
    EXPECT_EQ(read(ram, kDialogControl.address, DialogControl::subject), 0x104);
    // Slot 12 is the 0xC in the upper byte, above 0x0A.
    EXPECT_EQ(read(ram, kDialogControl.address, DialogControl::code), 0xC0A);
    EXPECT_EQ(read(ram, kDialogControl.address, DialogControl::target_screen), -1);
    EXPECT_FALSE(called(kOverview));
}

TEST_F(Profiles, EndAsksForANewProfilesTextsInTurnAndThenRecordsTheMatch) {
    struct Case {
        std::string first, second, third;
        int32_t want_kind; // -1: recorded
    };
    // The empty texts are asked for in the order second (field 1), third (field 2), first (field
    // 0). With only the second filled the answer is 2; with the first still missing it is 0.
    const Case cases[] = {
        {"", "", "", 1}, {"", "B", "", 2}, {"", "B", "C", 0}, {"A", "", "C", 1}, {"A", "B", "C", -1},
    };
    for (const Case& c : cases) {
        set_text(W::first_text, c.first);
        set_text(W::second_text, c.second);
        set_text(W::third_text, c.third);
        // Each case starts from the same field, so the next one asked for depends on which texts
        // are empty and not on a step from the current field.
        write(ram, kScratchWords, N::field, 2);
        write(ram, kScratchWords, N::text_cursor, 5);
        const int32_t r = run(0x800B3E48, 31);
        EXPECT_EQ(r, c.want_kind < 0 ? 26 : 31) << c.first << c.second << c.third;
        if (c.want_kind >= 0) {
            EXPECT_EQ(read(ram, kScratchWords, N::field), c.want_kind);
            EXPECT_EQ(read(ram, kScratchWords, N::text_cursor), 0);
        }
    }
    // Only the last case, with all three texts filled, reaches the store.
    EXPECT_EQ(arguments_of(kStore).size(), 1u);
}

TEST_F(Profiles, EndOfTheOwnersNameWritesItAndGoesBackByTheHistory) {
    struct Case {
        const char* what;
        std::string name;
        int32_t create;
        int32_t top;
        int32_t want;
    };
    // With the name written, the screen on top of the history decides the way back: 18 returns to
    // itself, 26 goes to the list at 30, and 5 falls to screen 1. A failure or an empty name stays
    // on the keyboard.
    const Case cases[] = {
        {"from the pak screen", "OWNER", 0, 18, 18},
        {"from the overview", "OWNER", 0, 26, 30},
        {"from elsewhere", "OWNER", 0, 5, 1},
        {"a failed write", "OWNER", 6, 18, 31},
        {"no name", "", 0, 18, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t from = trace().size();
        answer(0x800B9E14, c.create);
        // The history is emptied before the push, so the case's screen is its only entry.
        set_depth(0);
        push(static_cast<uint32_t>(c.top), 0);
        // The failed write leaves the dialog at 72, which would otherwise carry into the next
        // case.
        write(ram, kDialogControl.address, DialogControl::state, 0);
        set_text(W::first_text, c.name);
        write(ram, kScratchWords, N::field, 3);
        EXPECT_EQ(run(0x800B3E48, 31), c.want);
        std::vector<std::string> want;
        if (!c.name.empty()) {
            // The third call follows only a successful second one, and an empty name makes none of
            // the three.
            want = c.create == 0 ? names({"func_800BBB38", "func_800B9E14", "func_800B9D74"})
                                 : names({"func_800BBB38", "func_800B9E14"});
        }
        EXPECT_EQ(names_since(from), want);
        EXPECT_EQ(dialog_state(), c.create != 0 ? 72 : 0);
        if (c.create != 0) {
            EXPECT_EQ(read(ram, kDialogControl.address, DialogControl::subject), 0x106);
        }
    }
}

TEST_F(Profiles, EndOfAVariantTextCopiesItBackUnlessItIsEmpty) {
    // Field 4 copies the typed text into the second text and field 5 into the third.
    for (const int32_t kind : {4, 5}) {
        for (const std::string text : {"", "NICK"}) {
            // Cleared each time, since the filled case before leaves it at 1.
            write(ram, kScratchWords, N::copied_back, 0);
            set_text(W::first_text, text);
            set_text(W::second_text, "name");
            set_text(W::third_text, "nick");
            write(ram, kScratchWords, N::field, kind);
            EXPECT_EQ(run(0x800B3E48, 31), text.empty() ? 31 : 512);
            EXPECT_EQ(read(ram, kScratchWords, N::copied_back), text.empty() ? 0 : 1);
            const uint32_t to = kind == 4 ? W::second_text : W::third_text;
            // Both old texts begin with a small n and the typed one with a capital, so one byte
            // tells whether the copy took place.
            EXPECT_EQ(ram.u8(work() + to), text.empty() ? 'n' : 'N');
        }
    }
}

} // namespace
} // namespace brx::front_end::test
