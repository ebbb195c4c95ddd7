// The zone-crossing jumps over real frames: per path (outward or inward,
// from below the edge zone or from it) and variant (held C-up, the rule
// without an outside count, a participant that has lost, the permission
// test), the zone bits the jump leaves, the animations it lands and follows
// up with, and where it ends in the rest action (C-up reaches the routines
// as the go-on command through a function slot); the strong landing and
// climb against a health value of 127 and 128.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/match/action_records.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_every_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;

constexpr int16_t kOutward = 0x54; // a thrown path of 6 frames
constexpr int16_t kInward = 0x55;
constexpr int16_t kRest = 0x27;
constexpr int16_t kStanding = 0x30;
constexpr uint16_t kCUp = 0x0008;
constexpr uint16_t kGoOnCommand = 0x0008;
constexpr uint8_t kCUpCode = 7; // the port assignment's code of C-up
constexpr uint32_t kHealthValue = 0x800A0594;
constexpr int16_t kJump = 0xB71; // the far situation animation over empty tables

void stay(uint8_t*, xlate_context*) {}

std::string zones(const uint8_t* rdram, uint32_t r) {
    const uint32_t b = read(rdram, r, R::flags_b);
    std::string s;
    s += (b & xlate::bits(FlagsB::inside)) != 0 ? "I" : "-";
    s += (b & xlate::bits(FlagsB::edge_zone)) != 0 ? "E" : "-";
    s += (b & xlate::bits(FlagsB::outside)) != 0 ? "O" : "-";
    return s;
}

class ZoneJumps : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kOutward);
        write(ram, record(1), R::action, kStanding);
        write(ram, kActionTable.at(kOutward), ActionEntry::function, 0x800AECB8u);
        write(ram, kActionTable.at(kInward), ActionEntry::function, 0x800AECE0u);
        use_routine(kStanding, 0, stay);
        use_routine(kRest, 1, stay);
        for (int16_t id = 0xBCD; id <= 0xBD5; id++) {
            animation(id, 2);
        }
        for (int16_t id = 0xD08; id <= 0xD11; id++) {
            animation(id, 2);
        }
        write(ram, record(0), R::x, 0.0f);
        write(ram, record(0), R::z, 150.0f);
        brx::test::pose_skeleton(ram, 0);
        // C-up gives the go-on command only through a function slot: the
        // pad reading keeps none of the C buttons by itself.
        write(ram, engine::kPortAssignments.at(0), engine::PortAssignment::button, 0, kCUpCode);
        ram.set_u16(rom::kSlotCommandBits.address, kGoOnCommand);
        on_every_call(kHealthValue, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::n64_reg(health); });
    }
    void rules_b(uint16_t b) { write(ram, engine::kMatchRules.address, engine::MatchRules::type_b, b); }

    // Frames until participant 0 rests (at most 20); its zone bits and the
    // animations it played, in order.
    struct Run {
        std::string zones;
        std::vector<int16_t> animations;
        int frames = 0;
    };
    Run run(int16_t action, uint32_t flags_b) {
        write(ram, record(0), R::action, action);
        write(ram, record(0), R::step, int16_t{0});
        write(ram, record(0), R::animation, int16_t{-1});
        write(ram, record(0), R::frames_left, int16_t{0});
        write(ram, record(0), R::flags_b, flags_b);
        Run out;
        for (out.frames = 1; out.frames <= 20; out.frames++) {
            frame();
            const int16_t a = read(ram, record(0), R::animation);
            if (out.animations.empty() || out.animations.back() != a) {
                out.animations.push_back(a);
            }
            if (read(ram, record(0), R::action) == kRest) {
                break;
            }
        }
        out.zones = zones(ram, record(0));
        return out;
    }
    uint32_t health = 100;
};

constexpr uint32_t kIn = xlate::bits(FlagsB::inside);
constexpr uint32_t kEdge = xlate::bits(FlagsB::edge_zone);
constexpr uint32_t kOut = xlate::bits(FlagsB::outside);
constexpr uint32_t kLost = xlate::bits(FlagsB::eliminated);

TEST_F(ZoneJumps, TheZoneBitsEachPathAndVariantLeaves) {
    struct Case {
        const char* name;
        int16_t action;
        uint32_t flags_b;
        bool c_up = false;
        uint16_t rules_b = 0;
        bool teams_waiting = false; // the permission test refuses
        const char* zones;
        std::vector<int16_t> animations;
    };
    const uint16_t no_count = xlate::bits(engine::MatchTypeB::no_outside_count);
    const Case cases[] = {
        {"outward, stays on the edge zone", kOutward, kIn, false, 0, false, "IE-", {kJump, 0xBCD, 0xBCE}},
        {"outward, lost goes down under the rule",
         kOutward,
         kIn | kLost,
         false,
         no_count,
         false,
         "IEO",
         {kJump, 0xBCD, 0xBCF}},
        {"outward from the edge zone drops", kOutward, kEdge, false, 0, false, "-EO", {0xD11}},
        {"inward, stays on the edge zone", kInward, kOut, false, 0, false, "-E-", {kJump, 0xBD3, 0xBD4}},
        {"inward from the edge zone climbs", kInward, kEdge | kOut, false, 0, false, "IE-", {0xD08}},
        {"outward, C-up goes down", kOutward, kIn, true, 0, false, "IEO", {kJump, 0xBCD, 0xBCF}},
        {"outward, C-up stays under the rule", kOutward, kIn, true, no_count, false, "IE-", {kJump, 0xBCD, 0xBCE}},
        {"inward, C-up goes in", kInward, kOut, true, 0, false, "IE-", {kJump, 0xBD3, 0xBD5}},
        {"inward, C-up refused by the permission test", kInward, kOut, true, 0, true, "-E-", {kJump, 0xBD3, 0xBD4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rules_b(c.rules_b);
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_a,
              c.teams_waiting ? xlate::bits(engine::MatchTypeA::teams) : uint16_t{0});
        hold(0, c.c_up ? kCUp : 0);
        const Run r = run(c.action, c.flags_b);
        EXPECT_EQ(r.zones, c.zones);
        EXPECT_EQ(r.animations, c.animations);
        EXPECT_EQ(read(ram, record(0), R::action), kRest);
    }
}

TEST_F(ZoneJumps, StrongNeedsItsBitsAndAHealthValueOf128) {
    struct Case {
        int16_t action;
        uint32_t flags_b, abilities, health;
        int16_t first;
    };
    const Case cases[] = {
        {kOutward, kIn, 0x400, 128, 0xBD0},   {kOutward, kIn, 0x1000, 128, 0xBD0},
        {kOutward, kIn, 0x400, 127, 0xBCD},   {kOutward, kIn, 0x800, 128, 0xBCD},
        {kInward, kEdge, 0x3C00, 127, 0xD08}, {kInward, kEdge, 0x400, 128, 0xD09},
        {kInward, kEdge, 0x800, 128, 0xD0A},  {kInward, kEdge, 0x1000, 128, 0xD0B},
        {kInward, kEdge, 0x2000, 128, 0xD0F}, {kInward, kEdge, 0x3C00, 128, 0xD0F},
        {kInward, kEdge, 0xC00, 128, 0xD0A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.action) + " abilities " + std::to_string(c.abilities) + " health " +
                     std::to_string(c.health));
        write(ram, read(ram, record(0), R::profile), ProfileBlock::abilities, c.abilities);
        health = c.health;
        const Run r = run(c.action, c.flags_b);
        ASSERT_GE(r.animations.size(), 1u);
        const int16_t first = c.flags_b == kEdge ? r.animations[0] : r.animations.at(1);
        EXPECT_EQ(first, c.first);
    }
}

} // namespace
} // namespace brx::match::test
