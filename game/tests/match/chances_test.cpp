// The match's generator: its steps and the rejection of the values from
// 1000 up, the seeding with its skipped library values, the shuffle table's
// draws and the per-mille chance, each over a scripted library generator.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "front_end_trace.h"
#include "game/match/random.h"
#include "game/match/random_records.h"
#include "match_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using G = MatchGenerator;
using xlate::read;
using xlate::write;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kLibraryRandom = 0x80011BF0;
constexpr uint32_t kGenerator = kMatchGenerator.address;

class Chances : public MatchFixture {
protected:
    void SetUp() override {
        map();
        on_call(kLibraryRandom, [this](uint8_t*, xlate_context* ctx) {
            ctx->r2 = library_calls < script.size() ? script[library_calls] : 0;
            library_calls++;
        });
    }
    void set_state(uint32_t x, uint32_t increment) {
        write(ram, kGenerator, G::state, x);
        write(ram, kGenerator, G::increment, increment);
    }
    int32_t step() { return xlate::test::call(func_800A0468, ram, {}).v0_s32(); }
    uint32_t state() { return read(ram, kGenerator, G::state); }
    std::array<int16_t, G::slot_count> slots() {
        std::array<int16_t, G::slot_count> out{};
        for (uint32_t i = 0; i < G::slot_count; i++) {
            out[i] = read(ram, kGenerator, G::slots, i);
        }
        return out;
    }
    void seed(uint32_t n) { xlate::test::call(xlate::get_function(0x800A02D4), ram, regs(n)); }
    int32_t chance(uint32_t p) { return xlate::test::call(xlate::get_function(0x800A0410), ram, regs(sx(p))).v0_s32(); }

    std::vector<uint32_t> script;
    size_t library_calls = 0;
};

TEST_F(Chances, GeneratorStepsAndRejectsTheTopOfTheLowBits) {
    set_state(0, 1);
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(state(), 1u);
    EXPECT_EQ(step(), 559);
    EXPECT_EQ(state(), 0x5D588B66u);
    // Low 20 bits of 999999 give 999.
    set_state(0, 999999);
    EXPECT_EQ(step(), 999);
    // Of 1000000 the step repeats from the new state.
    set_state(0, 1000000);
    const uint32_t again = 1000000u * 0x5D588B65u + 1000000u;
    ASSERT_LT((again & 0xFFFFF) / 1000, 1000u);
    EXPECT_EQ(step(), static_cast<int32_t>((again & 0xFFFFF) / 1000));
    EXPECT_EQ(state(), again);
}

// Seeds 10 and 16 take the state and increment from the same library values
// once 10 have been skipped, so their tables match; the table holds the 32
// first steps from there, in order.
TEST_F(Chances, SeedingSkipsTheLowFourBitsOfLibraryValues) {
    struct Case {
        uint32_t n;
        uint32_t skipped;
    };
    for (const Case c : {Case{10, 10}, Case{16, 0}, Case{26, 10}, Case{0xFF, 15}}) {
        SCOPED_TRACE(c.n);
        script.assign(1, 0);
        script.insert(script.end(), c.skipped, 0xABCDEF);
        script.push_back(0); // increment 0 | 1
        library_calls = 0;
        seed(c.n);
        EXPECT_EQ(library_calls, c.skipped + 2);
        EXPECT_EQ(read(ram, kGenerator, G::increment), 1u);
        const auto table = slots();
        EXPECT_EQ(table[0], 0);
        EXPECT_EQ(table[1], 559);
        // The rest from a second generator over the same start.
        set_state(0, 1);
        for (uint32_t i = 0; i < G::slot_count; i++) {
            EXPECT_EQ(step(), table[i]) << i;
        }
    }
}

TEST_F(Chances, ADrawTakesASlotAndRefillsIt) {
    set_state(0, 1);
    for (uint32_t i = 0; i < G::slot_count; i++) {
        write(ram, kGenerator, G::slots, i, static_cast<int16_t>(100 + i));
    }
    script = {0xFFFFFFE5}; // slot 5
    EXPECT_EQ(xlate::test::call(xlate::get_function(0x800A039C), ram, {}).v0_s32(), 105);
    EXPECT_EQ(read(ram, kGenerator, G::slots, 5), 0) << "the next value, from x = 0";
    EXPECT_EQ(state(), 1u);
}

TEST_F(Chances, AChanceSucceedsWhenTheDrawIsAtMostIt) {
    struct Case {
        int16_t drawn;
        int32_t p;
        int32_t want;
    };
    const Case cases[] = {
        {0, 0, 1},     {1, 0, 0},     {999, 999, 1}, {999, 1000, 1},
        {500, 499, 0}, {500, 500, 1}, {0, -1, 0},    {0, 0x10000, 1}, // only the low halfword counts
    };
    for (const Case& c : cases) {
        set_state(0, 1);
        write(ram, kGenerator, G::slots, 3, c.drawn);
        script = {3};
        library_calls = 0;
        EXPECT_EQ(chance(static_cast<uint32_t>(c.p)), c.want) << c.drawn << " against " << c.p;
        EXPECT_EQ(library_calls, 1u) << "one library value a chance";
        EXPECT_EQ(state(), 1u) << "one generator step a chance";
    }
}

} // namespace
} // namespace brx::match::test
