// The series bookkeeping over scripted results: pair indices and relations,
// the recorded pair entries, league points, the bracket's slots, markers and
// winners, the simulated result, and leagues, brackets and an elimination
// series run to their end dialogs.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "game/front_end/series_records.h"
#include "game/system_library/addresses.h"
#include "game/system_library/memory.h"
#include "menu_fixture.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::regs;
using G = engine::GameSetupRecord;
using P = engine::SetupPairEntry;

// With the lower entry's base added to the higher entry, these bases number the pairs without
// gaps: (0, 1) is -1 + 1 = 0, (0, 7) is 6, (1, 2) is 5 + 2 = 7 and (6, 7) is 20 + 7 = 27. Entry 7
// can't be the lower entry of a pair, so the last value takes no part in a valid index.
constexpr int8_t kPairBases[8] = {-1, 5, 10, 14, 17, 19, 20, 0x55};
// Guest RAM areas for the test's own elements, descriptors and bracket lists. The offsets taken
// from them are fixed, so a larger element or descriptor block needs a wider stride in SetUp and
// series_elements as well.
constexpr uint32_t kSeriesElements = 0x80500000;
constexpr uint32_t kSeriesDescriptors = 0x80180000;
constexpr uint32_t kDescriptorLists = 0x801A0000;
// The league and bracket runs replace this function with their own lambda through on_call, while
// the last test calls the real one.
constexpr uint32_t kNextPairing = 0x800B4D3C;

// Each test writes the setup record, pair entries and menu words straight into guest RAM, runs one
// translated function by its address and reads the same RAM back. The accessors below keep the
// addresses and signedness in one place, so a test reads in terms of entries, pairs and screens.
class Series : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        for (uint32_t i = 0; i < 8; i++) {
            // The table is bytes in guest memory, so -1 is stored as 0xFF and has to be read back
            // as a signed byte for pair (0, 1) to come out as 0.
            ram.set_u8(rom::kPairIndexBases.address + i, static_cast<uint8_t>(kPairBases[i]));
        }
        // The series screens need more elements than the other screens' rows.
        for (const uint32_t s : {13u, 15u, 16u}) {
            // Screens are placed by their distance from 13: screen 15 gets descriptors at
            // 0x80184000 and elements at 0x80508000, screen 16 at 0x80186000 and 0x8050C000. Forty
            // elements cover the highest index the tests touch, 35 on the league screen.
            brx::test::write_screen_set(ram, s, kSeriesDescriptors + 0x2000 * (s - 13), series_elements(s), 40);
        }
        fresh();
    }
    // A new series: pairs, points, markers and the dialog words cleared.
    void fresh() {
        // Tests that loop over several cases call this between them, since the RAM outlives a case
        // and results left in the pair entries would count as played matches in the next one.
        run(0x800A3204);
        for (uint32_t i = 0; i < G::league_points.count; i++) {
            write(ram, engine::kGameSetup.address, G::league_points, i, int16_t{0});
            write(ram, engine::kGameSetup.address, G::marker_position, i, int16_t{0});
            write(ram, engine::kGameSetup.address, G::marker_target, i, int16_t{0});
        }
        // The league and bracket runs loop while the dialog state is 0, so a state left from an
        // earlier case would end them before their first match.
        write(ram, kDialogControl.address, DialogControl::state, 0);
        write(ram, kDialogControl.address, DialogControl::subject, 0);
    }
    // Valid for s of 13 and up only: the subtraction is unsigned and wraps for a lower screen.
    // SetUp fills the areas of 13, 15 and 16.
    static uint32_t series_elements(uint32_t s) { return kSeriesElements + 0x4000 * (s - 13); }
    static uint32_t series_element(uint32_t s, uint32_t k) { return series_elements(s) + ScreenElement::size * k; }
    uint16_t element_flags(uint32_t s, uint32_t k) const {
        return read(ram, series_element(s, k), ScreenElement::flags);
    }
    // Returns the v0 register as unsigned. Callers that expect -1 have to cast the answer to
    // int32_t, or compare it with another unsigned result.
    uint32_t run(uint32_t address, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        return xlate::test::call(xlate::get_function(address), ram, regs(a0, a1, a2, a3)).v0_u32();
    }
    // The order of the two entries doesn't matter, and an entry with itself gives -1, which must
    // not be used as an index into the pairs.
    uint32_t index_of(int32_t a, int32_t b) {
        return run(0x800A5584, static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    }
    // The answer is seen from a: 2 when a beat b, 1 when b beat a, 3 for a draw, 4 for an entry
    // with itself, and 0 for an open pair or an entry outside the count. Stored results are coded
    // differently, 1 standing for a win of the pair's first entry.
    int32_t relation(int32_t a, int32_t b) {
        return static_cast<int32_t>(run(0x800A5660, static_cast<uint32_t>(a), static_cast<uint32_t>(b)));
    }
    void set_count(int16_t n) { write(ram, engine::kGameSetup.address, G::entry_count, n); }
    void set_item(int32_t k) { write(ram, kMenuGlobals.address, MenuGlobals::series_item, k); }
    int32_t item() const { return read(ram, kMenuGlobals.address, MenuGlobals::series_item); }
    uint32_t pair(uint32_t k) const { return G::pairs.at(engine::kGameSetup.address, k); }
    // 0 means still open, 1 that the pair's first entry won, 2 that its second entry won and 3 a
    // draw. Bracket slots outside the bracket hold kBracketSlotUnused, which the tests look for
    // separately.
    uint8_t result(uint32_t k) const { return read(ram, pair(k), P::result); }
    int16_t points(uint32_t i) const { return read(ram, engine::kGameSetup.address, G::league_points, i); }
    int32_t subject() const { return read(ram, kDialogControl.address, DialogControl::subject); }
    // What the match leaves: the rule flags, end record 0 and the pending word.
    void match_ends(uint32_t flags, int16_t minutes) {
        // Only end record 0 is filled; the recorded times and flags of a pair are expected to come
        // from it.
        const uint32_t end = engine::MatchRules::end_records.at(engine::kMatchRules.address, 0);
        write(ram, end, engine::EndRecord::minutes, minutes);
        write(ram, end, engine::EndRecord::seconds, int16_t{7});
        write(ram, end, engine::EndRecord::rule_flags, flags);
        // The same flags go to the end record, the rules and the pending word, so that whichever
        // of them the code reads, it sees one and the same match.
        write(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags, flags);
        // A value of 0 here means that no result is waiting. A match scripted with flags 0 can
        // therefore be recorded by a direct call, but it gives frames_until_taken nothing to wait
        // for.
        write(ram, kMenuInputWords.address, MenuInputWords::pending_result, static_cast<int32_t>(flags));
    }
    int32_t pending() const { return read(ram, kMenuInputWords.address, MenuInputWords::pending_result); }
    // Frames of the result processing until the pending word clears.
    int32_t frames_until_taken() {
        // Counts from 1, so the answer is the number of frames run, including the one that cleared
        // the word. The limit of 100 turns a result that is never taken into -1 instead of an
        // endless loop.
        for (int32_t frame = 1; frame <= 100; frame++) {
            run(0x800A4BC8);
            if (pending() == 0) {
                return frame;
            }
        }
        return -1;
    }
    void write_bracket(const std::vector<uint32_t>& slots) {
        // A bracket of n entries has n - 1 slots, and both the list and its pointer are indexed by
        // n. Three slots mean four entries: the list lies at kDescriptorLists + 0x100 and its
        // pointer at the table's base + 16. Each list has 0x40 bytes, room for 16 words.
        const uint32_t list = kDescriptorLists + 0x40 * static_cast<uint32_t>(slots.size() + 1);
        ram.set_u32(rom::kBracketDescriptors.address + 4 * static_cast<uint32_t>(slots.size() + 1), list);
        for (size_t k = 0; k < slots.size(); k++) {
            ram.set_u32(list + 4 * static_cast<uint32_t>(k), slots[k]);
        }
        // The entry count selects the list, so it is set together with it; a later set_count
        // points the code at another list.
        set_count(static_cast<int16_t>(slots.size() + 1));
    }
};

TEST_F(Series, PairIndicesCoverTheTwentyEightPairsAndRelationsReadFromEitherSide) {
    set_count(8);
    std::set<int32_t> seen;
    for (int32_t a = 0; a < 8; a++) {
        // Without the cast the answer would be 0xFFFFFFFF and the comparison would mix signedness.
        EXPECT_EQ(static_cast<int32_t>(run(0x800A5584, a, a)), -1);
        for (int32_t b = a + 1; b < 8; b++) {
            const auto p = static_cast<int32_t>(run(0x800A5584, a, b));
            EXPECT_EQ(static_cast<int32_t>(run(0x800A5584, b, a)), p);
            seen.insert(p);
        }
    }
    // Twenty-eight distinct values with a lowest of 0 and a highest of 27 leave no room for a gap,
    // so these three checks together prove that each index is used by exactly one pair.
    EXPECT_EQ(seen.size(), 28u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 27);

    // The relations depend on the count as well as on the stored results, so it is lowered from 8
    // to 3 before they are read.
    set_count(3);
    write(ram, pair(run(0x800A5584, 0, 1)), P::result, uint8_t{1}); // 0 beat 1
    write(ram, pair(run(0x800A5584, 0, 2)), P::result, uint8_t{3});
    // One stored result of 1 reads as 2 from entry 0's side and as 1 from entry 1's; a draw and an
    // open pair read the same from both sides.
    EXPECT_EQ(relation(0, 1), 2);
    EXPECT_EQ(relation(1, 0), 1);
    EXPECT_EQ(relation(2, 0), 3);
    EXPECT_EQ(relation(1, 2), 0);
    EXPECT_EQ(relation(1, 1), 4);
    // Pair (0, 3) holds data, but 3 is past the count.
    write(ram, pair(run(0x800A5584, 0, 3)), P::result, uint8_t{1});
    // The stored 1 would read as 2 if the count were 4 or more. The range check has to come before
    // the pair is looked up, and the same holds for an entry of -1.
    EXPECT_EQ(relation(0, 3), 0);
    EXPECT_EQ(relation(0, -1), 0);
    EXPECT_EQ(relation(-1, 0), 0);
}

TEST_F(Series, AThreeEntryLeagueRecordsItsResultsAndCountsThreeAWinAndOneADraw) {
    set_count(3);
    // Writes the two entries of each pairing into its pair entry, the lower one first, as the loop
    // below confirms.
    run(0x800A55C4);
    for (const auto& [a, b] : {std::pair{0, 1}, {0, 2}, {1, 2}}) {
        const uint32_t p = run(0x800A5584, static_cast<uint32_t>(a), static_cast<uint32_t>(b));
        EXPECT_EQ(read(ram, pair(p), P::first), a);
        EXPECT_EQ(read(ram, pair(p), P::second), b);
    }
    struct Result {
        int32_t a, b;
        uint32_t outcome, flags;
    };
    // 0 beat 1 by count-out, 1 drew 2 on time, 2 beat 0 from 2's side.
    for (const Result& r : {Result{0, 1, 1, 0x10000}, {1, 2, 3, 0x4800}, {2, 0, 1, 0}}) {
        const uint32_t p = run(0x800A5584, static_cast<uint32_t>(r.a), static_cast<uint32_t>(r.b));
        set_item(static_cast<int32_t>(p));
        // The minutes differ for each pair: indices 0, 7 and 1 give 10, 17 and 11. A time written
        // to the wrong pair, or kept from the previous match, would show.
        match_ends(r.flags, static_cast<int16_t>(10 + p));
        run(0x800A5778, static_cast<uint32_t>(r.a), static_cast<uint32_t>(r.b), r.outcome);
        EXPECT_EQ(read(ram, pair(p), P::minutes), 10 + static_cast<int32_t>(p));
        EXPECT_EQ(read(ram, pair(p), P::seconds), 7);
        EXPECT_EQ(read(ram, pair(p), P::rule_flags), r.flags);
        EXPECT_EQ(read(ram, pair(p), P::result_kind), engine::result_kind(r.flags));
    }
    EXPECT_EQ(result(run(0x800A5584, 0, 2)), 2); // the higher entry won
    // Adds up the points from the recorded pairs: entry 0 has a win and a loss for 3, entry 1 a
    // loss and a draw for 1, entry 2 a draw and a win for 4.
    run(0x800A3264);
    EXPECT_EQ(points(0), 3);
    EXPECT_EQ(points(1), 1);
    EXPECT_EQ(points(2), 4);

    // Outside the count or with itself nothing is recorded.
    run(0x800A5778, 1, 1, 1);
    // Entry 3 is just past a count of 3, the first value the range check must refuse.
    run(0x800A5778, 1, 3, 1);
    EXPECT_EQ(result(run(0x800A5584, 1, 3)), 0);
}

TEST_F(Series, MarkersStepFourUnitsWithoutPassingTheirTargets) {
    // Marker 2 starts at 0 and needs three calls: 4, 8, and then 10, because 8 + 4 would pass the
    // target. Marker 5 starts above its target and only 2 away, which covers moving down and
    // stopping short of a full step.
    write(ram, engine::kGameSetup.address, G::marker_target, 2, int16_t{10});
    write(ram, engine::kGameSetup.address, G::marker_position, 5, int16_t{40});
    write(ram, engine::kGameSetup.address, G::marker_target, 5, int16_t{38});
    std::vector<int16_t> at;
    std::vector<int32_t> answers;
    for (int i = 0; i < 3; i++) {
        answers.push_back(static_cast<int32_t>(run(0x800A341C)));
        at.push_back(read(ram, engine::kGameSetup.address, G::marker_position, 2));
    }
    EXPECT_EQ(at, (std::vector<int16_t>{4, 8, 10}));
    // The answer stays 0 while some marker is still under way and becomes -1 in the very call that
    // brings the last one home. Marker 5 arrives in the first call but doesn't end the movement,
    // since marker 2 is still short of 10.
    EXPECT_EQ(answers, (std::vector<int32_t>{0, 0, -1}));
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::marker_position, 5), 38);
}

// The library random's draws, counted as the Part's simulated result counts them.
struct Counts {
    // The three counts of one set of seven draws, so they add up to 7; the defaulted comparison
    // lets the seed search match all three at once.
    int a, b, c;
    bool operator==(const Counts&) const = default;
};

TEST_F(Series, SevenSeededDrawsDecideTheSimulatedResult) {
    struct Case {
        Counts counts;
        uint32_t flags;
    };
    // The largest count decides: most in a gives 0x201, most in b gives 0x102 and most in c gives
    // 0x800. The case 1/3/3 fixes the tie between b and c, which goes to b.
    const Case cases[] = {
        {{3, 2, 2}, 0x201}, {{2, 2, 3}, 0x800}, {{2, 3, 2}, 0x102}, {{1, 3, 3}, 0x102}, {{7, 0, 0}, 0x201}};
    set_mode(engine::mode(engine::ModeType::league, engine::ModeClass::one_on_one));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counts.a << "/" << c.counts.b << "/" << c.counts.c);
        // The random sequence depends only on its seed, so the test tries seeds in turn until
        // seven draws give the wanted counts. This avoids fixed seed values in the table.
        uint32_t seed = 1;
        for (; seed < 200000; seed++) {
            ram.set_u32(syslib::kRandomSeed, seed);
            Counts got{};
            for (int i = 0; i < 7; i++) {
                // The remainder by 11 puts 0 to 3 in a, 4 to 7 in b and 8 to 10 in c. These bounds
                // have to agree with those of the simulated result, or the seed found would lead
                // to different counts there.
                const int32_t f = xlate::test::call(func_80011BF0, ram, regs()).v0_s32() % 11;
                (f <= 3 ? got.a : f <= 7 ? got.b : got.c)++;
            }
            if (got == c.counts) {
                break;
            }
        }
        // When the search runs out, the loop leaves seed at exactly 200000, which is how a missing
        // match is recognised.
        ASSERT_LT(seed, 200000u);
        // The trial draws have moved the seed on, so it is put back; the simulated result then
        // makes the same seven draws as the search did.
        ram.set_u32(syslib::kRandomSeed, seed);
        run(0x800A4900);
        EXPECT_EQ(read(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags), c.flags);
        EXPECT_EQ(pending(), static_cast<int32_t>(c.flags));
    }
}

// A league run: every frame of result processing over scripted results,
// the next pairing the first open one.
struct LeagueCase {
    const char* name;
    int16_t count;
    // The dialog state expected once the league is over.
    int32_t dialog;
};

TEST_F(Series, LeaguesRunToTheirEndDialogOverScriptedResults) {
    for (const LeagueCase& c : {LeagueCase{"three", 3, 5}, LeagueCase{"eight", 8, 5}}) {
        SCOPED_TRACE(c.name);
        fresh();
        set_mode(engine::mode(engine::ModeType::league, engine::ModeClass::one_on_one));
        set_count(c.count);
        // The pair entries have to be filled before the loop, because both the replaced next
        // pairing and the participants are read from them.
        run(0x800A55C4);
        on_call(kNextPairing, [this](uint8_t*, xlate_context* ctx) {
            uint32_t k = 0;
            // Skips pairs that have a result and those whose first entry is 0xFF, which have no
            // entries to play. With three entries the pairs in play are 0, 1 and 7; when none is
            // open the search ends at 28, past the last pair.
            while (k < 28 && (result(k) != 0 || read(ram, pair(k), P::first) == 0xFF)) {
                k++;
            }
            // r2 is the register v0, where the calling code expects the function's return value.
            ctx->r2 = k;
        });
        // Entry 0 wins every match it plays; the rest are draws.
        int32_t played = 0;
        // The dialog state ends the league, not the number of matches, since the top can be
        // settled with pairings still open. The bound of 28 stops the loop if no dialog ever
        // opens.
        while (dialog_state() == 0 && played < 28) {
            const auto k = static_cast<uint32_t>(item());
            const int32_t first = read(ram, pair(k), P::first);
            // A played match would have its two participants set, so they are copied from the
            // current pair before the result is handed over.
            write(ram, engine::kGameSetup.address, G::first_participant, first);
            write(ram, engine::kGameSetup.address, G::second_participant, int32_t{read(ram, pair(k), P::second)});
            match_ends(first == 0 ? 0x1 | 0x400 : 0x800, 3);
            // At least two frames are required: the result must not be taken in the frame in which
            // it first appears.
            ASSERT_GE(frames_until_taken(), 2);
            EXPECT_EQ(result(k), first == 0 ? 1 : 3);
            played++;
        }
        EXPECT_EQ(dialog_state(), c.dialog);
        EXPECT_EQ(subject(), 1); // entry 0 clinched the top
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::first_participant), -1);
        // The lambda offers entry 0's pairs first, as they have the lowest indices, so its wins
        // equal the matches played until it has met the whole field. With three entries that is at
        // most 2 wins and 6 points, with eight at most 7 wins and 21 points.
        EXPECT_EQ(points(0), 3 * std::min<int32_t>(played, c.count - 1));
        EXPECT_NE(read(ram, kLeagueOutlook.address, LeagueOutlook::outcome) & 0xFF, 0);
        EXPECT_TRUE(called(0x800ACCD4));
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::frame_counter), 0);
    }
}

struct BracketCase {
    const char* name;
    std::vector<uint32_t> slots;
    // One less than the index of the winning entry, which is why the checks add 1. With the
    // higher-numbered entry winning each match, entry 3 wins the bracket of four and is written
    // here as 2; entry 7 wins the bracket of eight and is written as 6.
    int32_t winner;
};

TEST_F(Series, BracketsAdvanceTheirWinnersIntoTheFinalAndSlotSeven) {
    const BracketCase cases[] = {
        {"four", {0x1018, 0x1239, 0x289F}, 2},
        {"eight", {0x1018, 0x1239, 0x145A, 0x167B, 0x289C, 0x2ABD, 0x3CDF}, 6},
    };
    for (const BracketCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        set_mode(engine::mode(engine::ModeType::bracket, engine::ModeClass::one_on_one));
        write_bracket(c.slots);
        run(0x800A351C);
        const auto n = static_cast<uint32_t>(c.slots.size() + 1);
        // Slots from n - 1 on are outside the bracket: 3 to 7 for four entries, only 7 for eight.
        // Slot 7 starts out unused in both and receives the winner at the end of the series.
        for (uint32_t k = n - 1; k < 8; k++) {
            EXPECT_EQ(result(k), engine::kBracketSlotUnused);
            EXPECT_EQ(read(ram, pair(k), P::first), 0xFF);
        }
        EXPECT_EQ(read(ram, pair(0), P::second), 1);
        // The final is the last slot in use, n - 2. Its entries stay 0xFF until the earlier rounds
        // have sent their winners on, and the lambda below relies on that to pass over it.
        EXPECT_EQ(read(ram, pair(n - 2), P::first), 0xFF); // the final waits
        run(0x800A3340);
        // The next pairing is the first slot with both entries known and no result.
        on_call(kNextPairing, [this, n](uint8_t*, xlate_context* ctx) {
            // The lambda copies n, since it stays installed after this pass of the loop, when the
            // local variable is gone.
            uint32_t k = 0;
            while (k < n - 1 &&
                   (result(k) != 0 || read(ram, pair(k), P::first) == 0xFF || read(ram, pair(k), P::second) == 0xFF)) {
                k++;
            }
            ctx->r2 = k;
        });
        // The series starts on slot 0, which has both its entries from the start.
        set_item(0);
        // The higher-numbered entry wins; a draw first is played again.
        bool drew = false;
        while (dialog_state() == 0 && item() < static_cast<int32_t>(n)) {
            const auto k = static_cast<uint32_t>(item());
            // The first match ends with 0x800, a draw, and the later ones with 0x2, a win for the
            // slot's second entry. A league would record the draw, but a bracket needs a winner to
            // send on, so slot 0 has to stay open and current.
            match_ends(drew ? 0x2 : 0x800, 1);
            const int32_t frames = frames_until_taken();
            ASSERT_GT(frames, 0);
            if (!drew) {
                EXPECT_EQ(result(k), 0);
                EXPECT_EQ(item(), 0);
                drew = true;
                continue;
            }
            EXPECT_EQ(result(k), 2);
            // Slot k is shown by element k + 9 of screen 16, and flag 0x10 marks it as decided.
            EXPECT_EQ(element_flags(16, k + 9) & 0x10, 0x10);
        }
        EXPECT_EQ(dialog_state(), 22);
        EXPECT_EQ(subject(), c.winner + 1);
        // The winner is written as both entries of slot 7, so either field gives it.
        EXPECT_EQ(read(ram, pair(7), P::first), c.winner + 1);
        EXPECT_EQ(read(ram, pair(7), P::second), c.winner + 1);
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::first_participant), c.winner + 1);
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::marker_position, static_cast<uint32_t>(c.winner + 1)), 224);
        // The cursor ends on the element after the final's, by the same offset of 9: 3 + 9 = 12
        // for four entries and 7 + 9 = 16 for eight.
        EXPECT_EQ(cursor(16), static_cast<int16_t>(n - 1 + 9));
    }
}

TEST_F(Series, AnEliminationSeriesEndsWhenASideRunsOut) {
    struct Case {
        const char* name;
        std::vector<uint32_t> results; // the rule flags of each match
        // The expected subject: -1 when side A wins, 1 when side B wins and 0 when neither side
        // has an entry left.
        int32_t subject;
    };
    const Case cases[] = {
        {"side A wins", {0x1, 0x1}, -1},
        {"side B wins", {0x2, 0x2}, 1},
        {"both run out", {0x2, 0x1, 0x800}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        set_mode(engine::mode(engine::ModeType::elimination, engine::ModeClass::one_on_one));
        set_count(2);
        write(ram, engine::kGameSetup.address, G::side_b_size, int16_t{2});
        // Sets up the first match, entry 0 against entry 5. Side B's entries start at 5 in the
        // setup record, whatever the size of side A.
        run(0x800A5568, 0, 0, 5);
        for (uint32_t m = 0; m < 3; m++) {
            // The match rows 22 to 24 start hidden, so the check after the loop can tell that the
            // series itself showed row 24.
            xlate::write(ram, series_element(13, 22 + m), ScreenElement::flags, uint16_t{0x1});
        }
        for (size_t i = 0; i < c.results.size(); i++) {
            match_ends(c.results[i], 2);
            EXPECT_GT(frames_until_taken(), 0);
            // Match i is shown by element 22 + i, and its row must be marked as decided as soon as
            // the result has been taken.
            EXPECT_EQ(element_flags(13, 22 + static_cast<uint32_t>(i)) & 0x10, 0x10);
        }
        EXPECT_EQ(dialog_state(), 1);
        EXPECT_EQ(subject(), c.subject);
        EXPECT_EQ(item(), static_cast<int32_t>(c.results.size()));
    }
    // B's first beat A's first, then A's second beat it: the winner stays.
    EXPECT_EQ(read(ram, pair(1), P::first), 1);
    EXPECT_EQ(read(ram, pair(1), P::second), 5);
    EXPECT_EQ(read(ram, pair(2), P::first), 1);
    EXPECT_EQ(read(ram, pair(2), P::second), 6);
    // The third match has row 22 + 2 = 24, and the cursor stays there when the series ends.
    EXPECT_EQ(cursor(13), 24);
    EXPECT_EQ(element_flags(13, 24) & 0x1, 0);
}

// The league table computations over a result array and rows of the test's own.
class LeagueTable : public Series {
protected:
    // The computations take the results and rows by address, so the test gives them memory apart
    // from the game's own tables and can tell which of the two a function read or changed.
    static constexpr uint32_t kResults = 0x80600000;
    static constexpr uint32_t kRows = 0x80600100;
    void SetUp() override {
        Series::SetUp();
        set_mode(engine::mode(engine::ModeType::league, engine::ModeClass::one_on_one));
        clear();
    }
    void clear() {
        fresh();
        // Covers the 28 pair indices and four codes beyond them, the same range that the unchanged
        // check further down compares.
        for (uint32_t k = 0; k < 32; k++) {
            write(ram, kResults, LeagueResults::code, k, int16_t{0});
        }
    }
    uint32_t index(int32_t a, int32_t b) { return run(0x800A5584, static_cast<uint32_t>(a), static_cast<uint32_t>(b)); }
    // Code 1: the lower entry won, 2 the higher, 3 a draw; in the array and the pair entries.
    void played(int32_t a, int32_t b, int16_t code) {
        // Some functions under test take the result array by address, others read the pair
        // entries, so both are kept in step. The code refers to the pair, not to the order of a
        // and b: code 1 is a win for the lower entry even if that entry is named second.
        write(ram, kResults, LeagueResults::code, index(a, b), code);
        write(ram, pair(index(a, b)), P::result, static_cast<uint8_t>(code));
    }
    // last chooses the place tested, 0 for the top and 1 for the bottom. The answer is a mask with
    // bit i for entry i, so 0x2 means entry 1 and 0 means that the place is still open.
    uint32_t clinch(uint32_t last) { return run(0x800BCB7C, kResults, last); }
    int32_t row_word(uint32_t i, auto field) const { return read(ram, LeagueRows::row.at(kRows, i), field); }
    void set_rows(const std::vector<int32_t>& points) {
        for (uint32_t i = 0; i < points.size(); i++) {
            // Row i starts with entry i, so after a sort the entry fields show where each row
            // went.
            write(ram, LeagueRows::row.at(kRows, i), LeagueRow::entry, static_cast<int32_t>(i));
            write(ram, LeagueRows::row.at(kRows, i), LeagueRow::points, points[i]);
        }
        // The number of rows follows from the entry count; entries() reads back just as many.
        set_count(static_cast<int16_t>(points.size()));
    }
    std::vector<int32_t> entries() const {
        std::vector<int32_t> order;
        for (uint32_t i = 0; i < static_cast<uint32_t>(read(ram, engine::kGameSetup.address, G::entry_count)); i++) {
            order.push_back(row_word(i, LeagueRow::entry));
        }
        return order;
    }
};

TEST_F(LeagueTable, PointsCountTwoAWinAndADrawOneWithoutALoss) {
    set_count(3);
    // Entry 0 draws with 1 and then loses to 2, since code 2 is a win for the higher entry. That
    // gives points of 1, 1 and 2, with a single loss for entry 0. A win counts 2 in these rows,
    // against 3 in the league points.
    played(0, 1, 3);
    played(0, 2, 2);
    set_rows({0, 0, 0});
    run(0x800BC6C0, kResults, kRows);
    run(0x800BC7E4, kResults, kRows);
    const int32_t want[3][2] = {{1, 1}, {1, 0}, {2, 0}};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(row_word(i, LeagueRow::points), want[i][0]) << i;
        EXPECT_EQ(row_word(i, LeagueRow::losses), want[i][1]) << i;
    }
    // Counts the pairings without a result. Only (1, 2) is open here, and the count falls to 0
    // once it has been played.
    EXPECT_EQ(run(0x800BCE60), 1u);
    played(1, 2, 1);
    EXPECT_EQ(run(0x800BCE60), 0u);

    // An open pairing is decided either way; a played one or an entry with itself is left.
    run(0x800BC8E8, kResults, 1, 2, 0);
    EXPECT_EQ(read(ram, kResults, LeagueResults::code, index(1, 2)), 1);
    write(ram, kResults, LeagueResults::code, index(1, 2), int16_t{0});
    run(0x800BC8E8, kResults, 2, 1, 0);
    EXPECT_EQ(read(ram, kResults, LeagueResults::code, index(1, 2)), 2);
    run(0x800BC8E8, kResults, 2, 1, 1);
    EXPECT_EQ(read(ram, kResults, LeagueResults::code, index(1, 2)), 2);
    // An entry with itself has the pair index -1, so a missing check could write anywhere near the
    // array. All 32 codes are compared, not just one.
    std::vector<int16_t> before;
    for (uint32_t k = 0; k < 32; k++) {
        before.push_back(read(ram, kResults, LeagueResults::code, k));
    }
    run(0x800BC8E8, kResults, 2, 2, 0);
    for (uint32_t k = 0; k < 32; k++) {
        EXPECT_EQ(read(ram, kResults, LeagueResults::code, k), before[k]) << k;
    }
}

TEST_F(LeagueTable, TheExchangeSortsLeaveTiesInTheirOwnOrder) {
    // A stable sort would give 3, 1, 2, 0 and 0, 1, 2, 3.
    set_rows({1, 2, 2, 3});
    // Sorts by points, highest first. Swapping each place with a better one further on takes
    // entries 0 1 2 3 through 1 0 2 3, 3 0 2 1 and 3 2 0 1 to 3 2 1 0. The level entries 1 and 2
    // change order on the way, and code that picks the first of several level entries depends on
    // that.
    run(0x800BC9CC, kRowPoints, kRows);
    EXPECT_EQ(entries(), (std::vector<int32_t>{3, 2, 1, 0}));
    set_rows({3, 2, 2, 1});
    // Sorts the other way, lowest first. The points mirror those above, so the same swaps lead to
    // the same order.
    run(0x800BCAA4, kRowPoints, kRows);
    EXPECT_EQ(entries(), (std::vector<int32_t>{3, 2, 1, 0}));
}

TEST_F(LeagueTable, TheClinchTestNamesOnlyPlacesNoOpenPairingCanChange) {
    struct Case {
        const char* name;
        std::vector<std::tuple<int32_t, int32_t, int16_t>> results;
        uint32_t first, last;
    };
    // At two points a win: in the first case entry 0 has 4 and the others can reach 2. In the
    // second, entry 2 can still reach 4. In the third, entry 1 has finished with 0 while the
    // others have 2 each. In the last, a win of 2 over 1 would leave entries 0 and 1 level with
    // one point, so no bottom place is certain.
    const Case cases[] = {
        {"winner decided", {{0, 1, 1}, {0, 2, 1}}, 0x1, 0x0},
        {"undecided", {{0, 1, 1}}, 0x0, 0x0},
        {"last decided", {{0, 1, 1}, {1, 2, 2}}, 0x0, 0x2},
        {"level after a draw", {{0, 1, 3}, {0, 2, 2}}, 0x0, 0x0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        set_count(3);
        for (const auto& [a, b, code] : c.results) {
            played(a, b, code);
        }
        EXPECT_EQ(clinch(0), c.first);
        EXPECT_EQ(clinch(1), c.last);
    }
}

TEST_F(LeagueTable, TheOutcomeWordNamesTheTopAndTheRestOrTheSharedTopOfAFinishedLeague) {
    set_count(6);
    for (int32_t b = 1; b < 6; b++) {
        played(0, b, 1);
    }
    // The low byte is the mask of the top, entry 0, and the next byte the mask of the rest: bits 1
    // to 5 make 0x3E.
    EXPECT_EQ(run(0x800BCEF8), 0x1u | 0x3Eu << 8);

    clear();
    set_count(3);
    played(0, 1, 1);
    played(0, 2, 2);
    played(1, 2, 3);
    // The totals are written by hand and differ from what the results add up to, 3, 1 and 4.
    // Entries 0 and 2 are level only in these totals, so the mask 0x5, bits 0 and 2, shows that a
    // finished league is judged by its league points.
    for (const auto& [i, p] : {std::pair{0u, 4}, {1u, 1}, {2u, 4}}) {
        write(ram, engine::kGameSetup.address, G::league_points, i, static_cast<int16_t>(p));
    }
    EXPECT_EQ(run(0x800BCEF8), 0x5u);
}

TEST_F(LeagueTable, TheStakesOfAPairingAreTheClinchesEitherResultGives) {
    set_count(3);
    played(0, 1, 1);
    // 0 beating 2 clinches the top; 2 beating 0 leaves it open.
    const uint32_t stakes = run(0x800BD188, 0, 2);
    EXPECT_EQ(stakes & 0xFF, 0x1u);
    EXPECT_EQ((stakes >> 16) & 0xFF, 0x0u);
    // The outcomes are only tried out, so the pair entry must still be open afterwards.
    EXPECT_EQ(result(index(0, 2)), 0);
    played(0, 2, 3);
    // A pairing that has been played, like an entry with itself, has nothing left to decide.
    EXPECT_EQ(run(0x800BD188, 0, 2), 0u);
    EXPECT_EQ(run(0x800BD188, 1, 1), 0u);
}

// ---- The league and bracket screens ------------------------------------------------------

TEST_F(Series, TheLeagueCursorSkipsTheDiagonalAndWraps) {
    struct Case {
        int16_t count;
        uint16_t buttons;
        std::vector<std::pair<int32_t, int32_t>> cells; // after each press, from (1, 0)
    };
    // Participants serve as row and column. From (1, 0) with three entries, button 0x0100 would
    // reach (1, 1), which is on the diagonal, and goes on to (1, 2); the next press wraps to (1,
    // 0). Button 0x0200 takes the same cells the other way round.
    const Case cases[] = {
        // Two entries: every step lands on the diagonal, and the step past it comes back.
        {2, 0x0800, {{1, 0}}},         {2, 0x0100, {{1, 0}}},
        {3, 0x0400, {{2, 0}, {1, 0}}}, // down from row 2 wraps to the diagonal (0, 0), then row 1
        {3, 0x0800, {{2, 0}, {1, 0}}}, // up from row 1 lands on (0, 0) and steps on to row 2
        {3, 0x0100, {{1, 2}, {1, 0}}}, {3, 0x0200, {{1, 2}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << std::hex << c.buttons);
        fresh();
        reset_trace();
        record_only({kSoundEffect});
        set_count(c.count);
        write(ram, engine::kGameSetup.address, G::first_participant, 1);
        write(ram, engine::kGameSetup.address, G::second_participant, 0);
        for (const auto& [row, column] : c.cells) {
            run(0x800ACB28, c.buttons);
            EXPECT_EQ(read(ram, engine::kGameSetup.address, G::first_participant), row);
            EXPECT_EQ(read(ram, engine::kGameSetup.address, G::second_participant), column);
        }
        // The sound belongs to an actual change of cell. With two entries the cursor returns to
        // where it started, so no sound may be played although a direction was pressed.
        EXPECT_EQ(arguments_of(kSoundEffect).size(), c.count == 2 ? 0u : c.cells.size());
    }
    // No direction, no move and no sound.
    reset_trace();
    record_only({kSoundEffect});
    run(0x800ACB28, 0x8000);
    EXPECT_FALSE(called(kSoundEffect));
}

TEST_F(Series, TheLeagueLayoutShowsTheEntryRowsAndTheMarkersShowTheirRelations) {
    set_mode(engine::mode(engine::ModeType::league, engine::ModeClass::one_on_one));
    set_count(3);
    run(0x800A55C4);
    for (uint32_t k = 0; k < 40; k++) {
        // Each definition gets its own x, 2 * k, so a position computed from the wrong element
        // would show. The scale is a fixed-point value: 2048 is expected to come out as 2.0.
        const uint32_t d = read(ram, series_element(15, k), ScreenElement::definition);
        write(ram, d, ElementDefinition::x, static_cast<int16_t>(2 * k));
        write(ram, d, ElementDefinition::y, int16_t{10});
        write(ram, d, ElementDefinition::scale, uint16_t{2048});
    }
    run(0x800AC8CC);
    for (uint32_t i = 0; i < 8; i++) {
        for (uint32_t j = 1; j <= 4; j++) {
            // Entry i owns the four elements from 1 + 4 * i on, and flag 0x1 hides them. With
            // three entries, elements 1 to 12 are shown and 13 to 32 hidden.
            EXPECT_EQ(element_flags(15, j + 4 * i) & 0x1, i < 3 ? 0 : 1) << i << " " << j;
        }
    }
    // o = (112 - 42) / 2; the row's last element moves left by 112 - 42.
    EXPECT_FLOAT_EQ(read(ram, series_element(15, 1), ScreenElement::x), 2.0f + 35.0f);
    // Element 4 has x = 8 in its definition, so it lands at 8 + 35 - 70 = -27. The width 42 is
    // three rows of 14, and the shift therefore changes with the entry count.
    EXPECT_FLOAT_EQ(read(ram, series_element(15, 4), ScreenElement::x), 8.0f + 35.0f - 70.0f);
    EXPECT_FLOAT_EQ(read(ram, series_element(15, 4), ScreenElement::scale), 2.0f);
    EXPECT_EQ(element_flags(15, 34) & 0x1, 1);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::first_participant), 1);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::second_participant), 0);

    // 1 beat 0: the markers at (b, a) and (a, b) show r(0, 1) = 1 and r(1, 0) = 2.
    write(ram, pair(index_of(0, 1)), P::result, uint8_t{2});
    run(0x800ACCD4, series_element(15, 34));
    EXPECT_FLOAT_EQ(read(ram, series_element(15, 34), ScreenElement::x), 37.0f);
    // The base is the definition's 10 plus the same shift of 35. One step of 14 a cell then
    // separates the two markers: the second one sits a column further right, at 37 + 14 = 51.
    EXPECT_FLOAT_EQ(read(ram, series_element(15, 34), ScreenElement::y), 45.0f + 14.0f + 14.0f);
    EXPECT_EQ(read(ram, series_element(15, 34), ScreenElement::value), 1);
    EXPECT_FLOAT_EQ(read(ram, series_element(15, 35), ScreenElement::x), 37.0f + 14.0f);
    EXPECT_EQ(read(ram, series_element(15, 35), ScreenElement::value), 2);
    EXPECT_EQ(element_flags(15, 35) & 0x1, 0);
    EXPECT_EQ(read(ram, series_element(15, 35), ScreenElement::alpha), 255);
}

TEST_F(Series, ABracketStartsFromTheKeptEntries) {
    struct Case {
        const char* name;
        engine::ModeClass cls;
        std::vector<int16_t> records; // kept in order
        int16_t participants;
    };
    const Case cases[] = {
        {"one on one", engine::ModeClass::one_on_one, {100, 101, 103}, 3},
        {"pairs", engine::ModeClass::two_on_two, {100, 101, 102, 103, 106, 107}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // The extra bit 0x8000 stands for mode bits outside type and class; the check on the mode
        // below expects it to survive the change from league to bracket.
        set_mode(static_cast<uint16_t>(engine::mode(engine::ModeType::league, c.cls) | 0x8000));
        set_count(4);
        for (uint32_t e = 0; e < 8; e++) {
            write(ram, G::entries.at(engine::kGameSetup.address, e), engine::SetupEntry::record,
                  static_cast<int16_t>(100 + e));
        }
        // The subject is a mask of the entries to keep: 0x0B has bits 0, 1 and 3, so entry 2 drops
        // out and entry 3 moves up. In pairs, entry e owns records 2 * e and 2 * e + 1, so 100 to
        // 103 stay and 106 and 107 follow.
        write(ram, kDialogControl.address, DialogControl::subject, 0x0B);
        run(0x800ADFE4);
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::entry_count), 3);
        // Counts people, not entries: three entries make 3 participants one on one and 6 in pairs.
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::participants), c.participants);
        for (uint32_t e = 0; e < c.records.size(); e++) {
            EXPECT_EQ(read(ram, G::entries.at(engine::kGameSetup.address, e), engine::SetupEntry::record),
                      c.records[e]);
        }
        EXPECT_EQ(mode(), engine::mode(engine::ModeType::bracket, c.cls) | 0x9000);
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::first_participant), -1);
        EXPECT_EQ(read(ram, kScratchWords, PlaceSwapWords::partner, 1), -1);
        EXPECT_EQ(result(2), engine::kBracketSlotUnused); // a bracket of three uses slots 0 and 1
        EXPECT_EQ(element_flags(16, 0) & 0x1, 0);         // the layout with flag 1
        EXPECT_EQ(element_flags(16, 17) & 0x1, 1);
    }
}

TEST_F(Series, TheBracketStageValueFollowsTheCurrentSlotsRound) {
    write_bracket({0x1018, 0x1239, 0x289F});
    set_mode(engine::mode(engine::ModeType::bracket, engine::ModeClass::one_on_one));
    run(0x800A351C);
    // Slots 0 and 1 are the first round of a bracket of four and give 128. Slot 2 is the final and
    // gives 0 while it is open, as does 3, which is past the last slot.
    const std::pair<int32_t, uint32_t> cases[] = {{0, 128}, {1, 128}, {2, 0}, {3, 0}};
    for (const auto& [slot, value] : cases) {
        set_item(slot);
        EXPECT_EQ(run(0x800B0340), value) << slot;
    }
    write(ram, pair(2), P::result, uint8_t{1});
    set_item(2);
    EXPECT_EQ(run(0x800B0340), 1u); // D2: the decided second-round slot
    // In a bracket this function gives the bracket's value, in a league the number of played
    // pairs, so its answer depends on the mode set before the call.
    EXPECT_EQ(run(0x800B08AC), 1u);
    write_bracket({0x1018, 0x1239, 0x145A, 0x167B, 0x289C, 0x2ABD, 0x3CDF});
    run(0x800A351C);
    write(ram, pair(4), P::result, uint8_t{1});
    set_item(6);
    EXPECT_EQ(run(0x800B0340), 64u);
    set_count(1);
    EXPECT_EQ(run(0x800B0340), 0u);

    // A league counts its played pairs.
    fresh();
    // Index 27 is the last pair, so the count of 3 also shows that the search reaches the end of
    // the table.
    for (const uint32_t k : {0u, 5u, 27u}) {
        write(ram, pair(k), P::result, uint8_t{3});
    }
    set_mode(engine::mode(engine::ModeType::league, engine::ModeClass::one_on_one));
    EXPECT_EQ(run(0x800B08AC), run(0x800B0844));
    EXPECT_EQ(run(0x800B0844), 3u);
}

// ---- The elimination series set-up -------------------------------------------------------

class EliminationSetUp : public Series {
protected:
    void SetUp() override {
        Series::SetUp();
        set_mode(engine::mode(engine::ModeType::elimination, engine::ModeClass::one_on_one));
        set_screen(12, 0);
        record_only({kSoundEffect, 0x80094254, 0x800AED1C});
    }
    void controllers(uint8_t a, uint8_t b) {
        // The two sides' first entries, 0 and 5, hold the controller of each player; 0 means that
        // the side has none, which changes how the screen takes its input.
        write(ram, G::entries.at(engine::kGameSetup.address, 0), engine::SetupEntry::controller, a);
        write(ram, G::entries.at(engine::kGameSetup.address, 5), engine::SetupEntry::controller, b);
    }
    // One frame of screen 12 with these newly pressed buttons on ports 0 and 1.
    int32_t frame(uint16_t port0, uint16_t port1, uint16_t repeat1 = 0) {
        // Both ports are written on each call, so a press lasts for one frame and doesn't carry
        // over into the next. The answer is -1 to stay, 0x200 to go back, or the number of the
        // next screen.
        write(ram, engine::kPadRecordBlock.at(0), engine::PadRecord::pressed, port0);
        write(ram, engine::kPadRecordBlock.at(1), engine::PadRecord::pressed, port1);
        write(ram, kInputWords.address, InputWords::pulses, 1, repeat1);
        return static_cast<int32_t>(run(0x800AC55C));
    }
    // A side has confirmed when flag 0x1 of its own element, 4 or 5, is set.
    bool confirmed(uint32_t side) const { return (flags(12, 4 + side) & 0x1) != 0; }
    void set_value(uint32_t s, uint32_t k, uint8_t v) { write(ram, element(s, k), ScreenElement::target_slot, v); }
};

TEST_F(EliminationSetUp, BothPlayersChooseAndConfirmOnTheirOwnPads) {
    controllers(1, 2);
    set_value(12, 0, 3);
    set_value(12, 1, 2);
    write(ram, element(11, 0), ScreenElement::clamped_slot, uint8_t{1});
    write(ram, element(11, 1), ScreenElement::clamped_slot, uint8_t{1});
    run(0x800AC420);
    EXPECT_EQ(cursor(12), 2);
    EXPECT_FALSE(confirmed(0));
    EXPECT_FALSE(confirmed(1));

    constexpr uint16_t A = 0x8000, B = 0x4000;
    EXPECT_EQ(frame(A, 0), -1);
    EXPECT_TRUE(confirmed(0));
    EXPECT_EQ(flags(12, 1) & 0x80, 0x80);
    EXPECT_EQ(frame(B, 0), -1); // withdrawn
    EXPECT_FALSE(confirmed(0));
    EXPECT_EQ(frame(A, 0), -1);
    // Side 0 has confirmed and waits, while side 1 can still change its value: the repeat of
    // 0x0800 raises it from 2 to 3.
    EXPECT_EQ(frame(0, 0, 0x0800), -1);
    EXPECT_EQ(read(ram, element(12, 1), ScreenElement::target_slot), 3);
    // The second confirmation moves on at once, in the same frame, and stores both counts; 3
    // entries a side make 6 participants.
    EXPECT_EQ(frame(0, A), 23);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::entry_count), 3);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::side_b_size), 3);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::participants), 6);
    EXPECT_EQ(depth(), 1);
    std::vector<uint32_t> sounds;
    for (const TracedCall& c : trace()) {
        if (c.address == kSoundEffect) {
            sounds.push_back(c.a0);
        }
    }
    // One sound for each accepted input, in order: confirm, withdraw, confirm, change of value,
    // confirm.
    EXPECT_EQ(sounds, (std::vector<uint32_t>{0x402, 0x40D, 0x402, 0x40F, 0x402}));

    // A B from the side still choosing goes back though the other confirmed.
    write(ram, element(12, 4), ScreenElement::flags, uint16_t{0x1});
    write(ram, element(12, 5), ScreenElement::flags, uint16_t{0});
    EXPECT_EQ(frame(0, B), 0x200);
}

TEST_F(EliminationSetUp, WithOneControllerTheCountScreenIsAnOrdinaryPage) {
    controllers(1, 0);
    set_screen(12, 1);
    write(ram, element(12, 1), ScreenElement::x, 40.0f);
    EXPECT_EQ(frame(0, 0), -1);
    EXPECT_FLOAT_EQ(read(ram, element(12, 4), ScreenElement::x), 40.0f);
    EXPECT_EQ(flags(12, 3) & 0x80, 0x80);
    EXPECT_EQ(flags(12, 2) & 0x80, 0);
    // With a single controller the screen listens to the shared menu pad. frame(0, 0) clears both
    // port records, so the answer 0x200 can only come from this word.
    write(ram, kMenuPad.address, MenuPad::pressed, uint16_t{0x4000});
    EXPECT_EQ(frame(0, 0), 0x200);
}

TEST_F(EliminationSetUp, CountsOfOneShowOneSlotASideAndMarkTheFirstSlots) {
    controllers(1, 2);
    set_value(12, 0, 1);
    set_value(12, 1, 1);
    EXPECT_EQ(run(0x800AC4A8), 23u);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::participants), 2);
    for (uint32_t i = 0; i < 10; i++) {
        // Slots 0 to 4 belong to side A and 5 to 9 to side B, with two elements for each slot. One
        // entry a side leaves only slots 0 and 5 shown.
        const bool on = i == 0 || i == 5;
        EXPECT_EQ(element_flags(13, 2 + 2 * i) & 0x1, on ? 0 : 1) << i;
        EXPECT_EQ(element_flags(13, 3 + 2 * i) & 0x1, on ? 0 : 1) << i;
    }
    EXPECT_EQ(element_flags(13, 22) & 0x11, 0x1); // no match played: row 0 hidden, not decided
    run(0x800AE568);
    // Elements 3 and 13 are the second elements of slots 0 and 5, 3 + 2 * 0 and 3 + 2 * 5.
    EXPECT_EQ(element_flags(13, 3) & 0x2000, 0x2000);
    EXPECT_EQ(element_flags(13, 13) & 0x2000, 0x2000);
    EXPECT_EQ(cursor(13), 0);
    EXPECT_EQ(read(ram, kScratchWords, PlaceSwapWords::side_rows, 1), 6);
}

// ---- The entry order exchange and the next pairing ----------------------------------------

class EntryExchange : public Series {
protected:
    // Both sides get three entries, the smallest number that lets a cursor step over a picked row
    // and still have another to go to. Records run from 100 + e, so an exchange can be read off
    // directly.
    void SetUp() override {
        Series::SetUp();
        set_mode(engine::mode(engine::ModeType::elimination, engine::ModeClass::one_on_one));
        set_screen(13, 0);
        set_count(3);
        write(ram, engine::kGameSetup.address, G::side_b_size, int16_t{3});
        record_only({kSoundEffect});
        for (uint32_t e = 0; e < 16; e++) {
            write(ram, G::entries.at(engine::kGameSetup.address, e), engine::SetupEntry::record,
                  static_cast<int16_t>(100 + e));
        }
        // Entry rows name their setup entries: player 0's 0..2, player 1's 5..7.
        for (uint32_t r = 0; r < 3; r++) {
            // Player 0's rows are elements 3, 5 and 7, player 1's are 13, 15 and 17. The type
            // field links the element to its setup entry, so an exchange can find the records from
            // the elements picked.
            write(ram, series_element(13, 3 + 2 * r), ScreenElement::type, static_cast<uint16_t>(r));
            write(ram, series_element(13, 13 + 2 * r), ScreenElement::type, static_cast<uint16_t>(5 + r));
        }
        for (uint32_t p = 0; p < 2; p++) {
            write(ram, kScratchWords, PlaceSwapWords::side_rows, p, 0);
            // -1 means that nothing is picked. Row 0 is a valid choice, so 0 can't be used for
            // that.
            write(ram, kScratchWords, PlaceSwapWords::first, p, -1);
            write(ram, kScratchWords, PlaceSwapWords::partner, p, -1);
        }
    }
    int32_t frame(uint16_t port0, uint16_t port1, uint16_t repeat0 = 0, uint16_t repeat1 = 0) {
        write(ram, engine::kPadRecordBlock.at(0), engine::PadRecord::pressed, port0);
        write(ram, engine::kPadRecordBlock.at(1), engine::PadRecord::pressed, port1);
        write(ram, kInputWords.address, InputWords::pulses, 0, repeat0);
        write(ram, kInputWords.address, InputWords::pulses, 1, repeat1);
        return static_cast<int32_t>(run(0x800B4F78));
    }
    int32_t row(uint32_t p) const { return read(ram, kScratchWords, PlaceSwapWords::side_rows, p); }
    int16_t record_of(uint32_t e) const {
        return read(ram, G::entries.at(engine::kGameSetup.address, e), engine::SetupEntry::record);
    }
    // The screen driver's pick animation: counters of picked elements run up to 32.
    void animate() {
        // An exchange waits until the counters of its picked elements have run out. Setting them
        // to 32 directly skips the frames in between, and the call afterwards lets the exchange
        // notice it.
        for (uint32_t k = 0; k < 40; k++) {
            if ((element_flags(13, k) & 0x6) != 0) {
                write(ram, series_element(13, k), ScreenElement::bounce, int16_t{32});
            }
        }
        run(0x800B4E14, record(13));
    }
};

TEST_F(EntryExchange, BothPlayersExchangeTwoEntriesAndConfirm) {
    constexpr uint16_t A = 0x8000, Down = 0x400, Up = 0x800;
    // Player 0 picks row 0, the cursor skips to row 1; player 1 moves to row 2 and picks it.
    EXPECT_EQ(frame(A, 0, 0, Down), -1);
    EXPECT_EQ(row(0), 1);
    EXPECT_EQ(row(1), 1);
    EXPECT_EQ(frame(0, 0, 0, Down), -1);
    EXPECT_EQ(frame(0, A), -1);
    EXPECT_EQ(row(1), 0); // past DONE to row 0 while the pick is held
    // With the pick held, up from row 1 passes the picked row 0 and DONE to row 2.
    EXPECT_EQ(frame(0, 0, Up), -1);
    EXPECT_EQ(row(0), 2);
    EXPECT_EQ(frame(A, A), -1);
    // The partner words hold element numbers, not rows: 7 is player 0's row 2 and 13 is player 1's
    // row 0.
    EXPECT_EQ(read(ram, kScratchWords, PlaceSwapWords::partner, 0), 7);
    EXPECT_EQ(read(ram, kScratchWords, PlaceSwapWords::partner, 1), 13);
    // Input is ignored while the exchanges run; they complete after the animation.
    EXPECT_EQ(frame(0x4000, 0x4000), -1);
    animate();
    EXPECT_EQ(element_flags(13, 3) & 0x2, 0);
    // A second pass is run before the records are compared, so that both players' exchanges have
    // been carried out. Entries 0 and 2 then have each other's records, as do 5 and 7.
    run(0x800B4E14, record(13));
    EXPECT_EQ(record_of(0), 102);
    EXPECT_EQ(record_of(2), 100);
    EXPECT_EQ(record_of(5), 107);
    EXPECT_EQ(record_of(7), 105);
    EXPECT_EQ(read(ram, kScratchWords, PlaceSwapWords::first, 1), -1);

    // Both go to DONE and confirm: the menus go on to screen 17.
    for (uint32_t p = 0; p < 2; p++) {
        // Row 6 is DONE. The cursors are placed there directly instead of being moved by button
        // presses.
        write(ram, kScratchWords, PlaceSwapWords::side_rows, p, 6);
    }
    EXPECT_EQ(frame(A, 0), -1);
    EXPECT_EQ(frame(0, A), -1);
    EXPECT_EQ(depth(), 0);
    // Leaving takes one more frame than the two confirmations: the depth is still 0 after the
    // second one and rises only in this frame, which needs no input.
    EXPECT_EQ(frame(0, 0), 17);
    EXPECT_EQ(depth(), 1);
    // B on DONE before confirming goes back.
    write(ram, series_element(13, 1), ScreenElement::flags, uint16_t{0});
    EXPECT_EQ(frame(0, 0x4000), 0x200);
}

TEST_F(EntryExchange, ASideOfOneCannotPickAndTheCursorKeepsToRowZeroAndDone) {
    set_count(1);
    constexpr uint16_t A = 0x8000, Down = 0x400;
    EXPECT_EQ(frame(A, 0), -1);
    // A single entry has no partner for an exchange, and a pick would leave the player holding a
    // row that nothing could release by a second choice.
    EXPECT_EQ(read(ram, kScratchWords, PlaceSwapWords::first, 0), -1);
    std::vector<int32_t> rows;
    for (int i = 0; i < 3; i++) {
        frame(0, 0, Down);
        rows.push_back(row(0));
    }
    // Rows 1 to 5 are passed over, because only row 0 has an entry; the cursor alternates between
    // it and DONE.
    EXPECT_EQ(rows, (std::vector<int32_t>{6, 0, 6}));
    // B with no pick goes back.
    write(ram, kScratchWords, PlaceSwapWords::side_rows, 0, 0);
    EXPECT_EQ(frame(0x4000, 0), 0x200);
}

TEST_F(Series, TheNextPairingIsTheFirstOpenSlotOrTheEntryWithFewestRelations) {
    set_mode(engine::mode(engine::ModeType::bracket, engine::ModeClass::one_on_one));
    for (uint32_t k = 0; k < 8; k++) {
        // Each slot except 3 has a result, so 3 is found only if the search looks at the results
        // and doesn't simply go on from the current pairing.
        write(ram, pair(k), P::result, uint8_t{k == 3 ? 0 : 1});
    }
    EXPECT_EQ(run(kNextPairing, 9), 3u);
    write(ram, pair(3), P::result, uint8_t{2});
    // With no open slot left, the function gives back its own argument, here the 9.
    EXPECT_EQ(run(kNextPairing, 9), 9u);

    // Entry 3 has played only entry 0: fewest relations, it meets entry 2, first after it in the sort.
    fresh();
    set_mode(engine::mode(engine::ModeType::league, engine::ModeClass::one_on_one));
    set_count(4);
    run(0x800A55C4);
    for (const auto& [a, b] : {std::pair{0, 1}, {0, 2}, {1, 2}, {0, 3}}) {
        write(ram, pair(index_of(a, b)), P::result, uint8_t{1});
    }
    // The relations number 3, 2, 2 and 1 for entries 0 to 3. Sorted from the lowest, this gives 3,
    // 2, 1, 0, the same order as those values have in the exchange sort test. Entry 3 comes first
    // and 2 stands before 1, so the pairing is (2, 3) with index 10 + 3 = 13, not (1, 3) with 5 +
    // 3 = 8.
    EXPECT_EQ(run(0x800B4B40), index_of(3, 2));
    EXPECT_EQ(run(kNextPairing, 9), index_of(3, 2));
    for (const auto& [a, b] : {std::pair{1, 3}, {2, 3}}) {
        write(ram, pair(index_of(a, b)), P::result, uint8_t{3});
    }
    // With all six pairs played the league search itself answers -1, and the function around it
    // turns that into the argument it was given.
    EXPECT_EQ(static_cast<int32_t>(run(0x800B4B40)), -1);
    EXPECT_EQ(run(kNextPairing, 9), 9u);
    set_mode(engine::mode(engine::ModeType::elimination, engine::ModeClass::one_on_one));
    EXPECT_EQ(run(kNextPairing, 9), 2u);
}

} // namespace
} // namespace brx::front_end::test
