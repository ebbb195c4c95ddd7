// The start of action 0x6F as a table over the participant's flags, the
// pressed and held bits, the approach step's direction bits and the mask of
// their eight-way code.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/match/moves/start_check_6f.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kEightWay = 0x800A4010;
constexpr uint16_t kUp = 0x800;
constexpr uint16_t kDown = 0x400;
constexpr uint16_t kLeft = 0x200;
constexpr uint16_t kRight = 0x100;
constexpr int16_t kStanding = 0x10;
constexpr int16_t kUntouched = 7;
// The direction bits each eight-way code allows: none for code 0, code 3
// (right) only the right bit, the others their own bits.
constexpr uint16_t kMasks[9] = {0x0F00, kUp, kUp | kRight, 0, kDown | kRight, kDown, kDown | kLeft, kLeft, kUp | kLeft};

struct Case {
    const char* name;
    bool outside = true;
    bool carrying = false;
    uint32_t current = 0; // the record of the current-participant word
    bool current_carrying = false;
    uint16_t pressed = 0x0008;
    uint16_t held = kUp;
    uint16_t directions = kUp;
    bool started = true;
    int16_t side = 0;
};

class StartCheck6F : public MatchFixture {
protected:
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
        brx::test::write_current(ram, 0, 1);
        for (uint32_t d = 0; d < 9; d++) {
            ram.set_u16(rom::kEightWayDirectionMasks.address + 2 * d, kMasks[d]);
        }
    }
};

TEST_F(StartCheck6F, StartsOutsideEmptyHandedWithAPressAndADirectionAllThreeShare) {
    const Case cases[] = {
        {.name = "up"},
        {.name = "right", .held = kRight, .directions = kRight, .started = false}, // code 3's mask has no bit
        {.name = "down and right", .held = kRight, .directions = kDown | kRight, .side = 1},
        {.name = "left", .held = kLeft | kUp, .directions = kLeft, .side = 3},
        {.name = "down", .held = kDown, .directions = kDown, .side = 2},
        {.name = "inside", .outside = false, .started = false},
        {.name = "pressed 0x100 only", .pressed = 0x0100, .started = false},
        {.name = "pressed 0x08 among others", .pressed = 0x8108},
        {.name = "carrying", .carrying = true, .started = false},
        {.name = "the current participant carrying", .current = 2, .current_carrying = true, .started = false},
        {.name = "only the argument carrying", .carrying = true, .current = 2},
        {.name = "held but not among the direction bits", .held = kUp, .directions = kDown, .started = false},
        {.name = "among the direction bits but not held", .held = kDown, .directions = kUp, .started = false},
        {.name = "no direction", .held = kUp, .directions = 0, .started = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler passes its mirror of the current word: the same record,
        // unless a case names another.
        const uint32_t me = record(0);
        brx::test::write_current(ram, static_cast<int>(c.current), 1);
        write(ram, me, R::flags_b, c.outside ? xlate::bits(FlagsB::outside) : 0u);
        write(ram, me, R::flags_a, c.carrying ? xlate::bits(FlagsA::carrying_object) : 0u);
        if (c.current != 0) {
            write(ram, record(c.current), R::flags_a, c.current_carrying ? xlate::bits(FlagsA::carrying_object) : 0u);
        }
        write(ram, me, R::action, kStanding);
        write(ram, me, R::target_side, kUntouched);
        const auto v0 = xlate::test::call(func_800D84A4, ram, regs(me, c.held, c.pressed, c.directions)).v0_u32();
        EXPECT_EQ(v0, c.started ? 1u : 0u);
        EXPECT_EQ(read(ram, me, R::action), c.started ? 0x6F : kStanding);
        EXPECT_EQ(read(ram, me, R::target_side), c.started ? c.side : kUntouched);
        EXPECT_EQ((read(ram, me, R::flags_b) & xlate::bits(FlagsB::run_again)) != 0, c.started);
    }
}

// A code past the table of masks allows no direction.
TEST_F(StartCheck6F, ACodePastTheMasksAllowsNoDirection) {
    on_call(kEightWay, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 9; });
    ram.set_u16(rom::kEightWayDirectionMasks.address + 2 * 9, 0xFFFF);
    write(ram, record(0), R::flags_b, xlate::bits(FlagsB::outside));
    EXPECT_EQ(xlate::test::call(func_800D84A4, ram, regs(record(0), kUp, 0x0008, kUp)).v0_u32(), 0u);
    EXPECT_EQ(read(ram, record(0), R::target_side), 0);
}

} // namespace
} // namespace brx::match::test
