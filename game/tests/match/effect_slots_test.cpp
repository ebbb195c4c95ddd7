// The effect slots' changes as a table of owner, model and placement
// transitions from the states a match reaches, a released slot staying
// where its owner held it, and the per-frame update's points and draw
// classes.
#include <gtest/gtest.h>

#include <array>
#include <bit>

#include "game/engine/animation_records.h"
#include "game/engine/entity_records.h"
#include "game/engine/scene_records.h"
#include "game/match/effect_slot_records.h"
#include "game/match/effect_slots.h"
#include "game/rom_data.h"
#include "game/system_library/matrix_kit.h"
#include "match_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using front_end::test::record_only;
using front_end::test::trace;
using xlate::test::regs;
using xlate::test::sx;

// Slot n's draw record sits at 0x100 * n from here. SetUp links it as the first record of the
// slot's node, and shown() reads the not-drawn bit back from its first word.
constexpr uint32_t kDrawRecords = 0x80300000;
constexpr uint32_t kPlacement = 0x80310000;
constexpr uint32_t kSlot = 2;

// A held slot hangs under node 17 of its owner's body. The transition cases expect this address as
// the slot node's parent.
uint32_t hold_node(uint32_t owner) {
    return engine::EntityNodes::nodes.at(engine::kBodyNodes.at(owner), 17);
}

// Copies the stored vector into a std::array, which compares with == as a whole, so one EXPECT_EQ
// covers x, y and z.
std::array<float, 3> position(const xlate::test::Rdram& ram, uint32_t record) {
    const engine::Vec3 v = engine::read_vec3f(ram, EffectSlot::position.at(record));
    return {v.x, v.y, v.z};
}

// One end of a transition. A model of -1 means the slot shows nothing, and an owner of -1 means
// nobody holds it.
struct SlotState {
    int8_t owner, model;
    std::array<float, 3> position;
};

// One call of the change routine: the state set up before it, its arguments, and what must hold
// after it. With placement false the routine gets address 0 instead of the block.
struct Transition {
    const char* name;
    SlotState from;
    int16_t owner, model;
    bool placement;
    SlotState to;
    uint8_t points;
    bool shown;
    int attached; // the model attached by the call, -1 none
};

// Runs the slots' creation once per test and then drives slot 2 through the change routine. The
// engine calls are replaced by recorders, so a test can see which model's parts were attached.
class EffectSlots : public MatchFixture {
protected:
    // The order matters. The draw records have to be linked to the nodes before creation runs at
    // the end, because the hidden state it leaves is read from those records.
    void SetUp() override {
        plant_double(rom::kEffectTurnDegrees.address, 360.0);
        map();
        record_only({0x80008A30, 0x800017AC, 0x80001730, 0x80008774});
        for (uint32_t slot = 0; slot < kEffectSlots; slot++) {
            xlate::write(ram, kEffectNodes.at(slot), engine::SceneNode::first_record, kDrawRecords + 0x100 * slot);
        }
        // The answer carries the low 12 bits of the argument, so a list address found later shows
        // which parts block it was made from.
        on_call(0x80008774, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(0x80320000 + (ctx->r4 & 0xFFF)); });
        xlate::test::call(xlate::get_function(0x80091B80), ram, regs());
        // The placement block: x, y, z, then three angles.
        engine::write_vec3f(ram, EffectPlacement::position.at(kPlacement), {7.0f, 8.0f, 9.0f});
        // Three distinct values, 100, 101 and 102, so the block's angles differ from each other
        // and from a cleared slot.
        for (uint32_t k = 0; k < 3; k++) {
            xlate::write(ram, kPlacement, EffectPlacement::angles[k], static_cast<int32_t>(100 + k));
        }
    }
    // Splits a double into two words with the high one at the lower address, the big-endian
    // layout. 360.0 is 0x4076800000000000, so 0x40768000 goes first and 0 after it.
    void plant_double(uint32_t address, double v) {
        const auto bits = std::bit_cast<uint64_t>(v);
        plant_word(address, static_cast<uint32_t>(bits >> 32));
        plant_word(address + 4, static_cast<uint32_t>(bits));
    }
    uint32_t record() const { return kEffectSlotRecords.at(kSlot); }
    uint32_t node() const { return kEffectNodes.at(kSlot); }
    // Shown means the not-drawn bit is clear; the other bits of the word are ignored.
    bool shown() const { return (ram.u32(kDrawRecords + 0x100 * kSlot) & engine::kDrawRecordNotDrawn) == 0; }
    // Clears the trace before the call, so the attachments checked afterwards belong to this
    // change and not to the one that prepared the slot. The casts sign-extend, so an owner of -1
    // arrives as -1 and not as 0xFFFF.
    void change(int16_t owner, int16_t model, uint32_t placement) {
        front_end::test::reset_trace();
        record_only({0x80008A30});
        xlate::test::call(func_80091DA8, ram,
                          regs(kSlot, sx(static_cast<uint32_t>(owner)), sx(static_cast<uint32_t>(model)), placement));
    }
};

TEST_F(EffectSlots, CreationLeavesEverySlotFreeAndHidden) {
    for (uint32_t slot = 0; slot < kEffectSlots; slot++) {
        const uint32_t r = kEffectSlotRecords.at(slot);
        EXPECT_EQ(xlate::read(ram, r, EffectSlot::owner), -1);
        EXPECT_EQ(xlate::read(ram, r, EffectSlot::model), -1);
        EXPECT_NE(ram.u32(kDrawRecords + 0x100 * slot) & engine::kDrawRecordNotDrawn, 0u);
    }
    // The list made from parts_2 must be the one stored in list_2: the low 12 bits tie the stored
    // address to the parts block it came from.
    EXPECT_EQ(xlate::rd_u32(ram, xlate::address_of(kEffectModelBlock.address, EffectModels::list_2)),
              0x80320000u + (EffectModels::parts_2.at(kEffectModelBlock.address) & 0xFFF));
}

TEST_F(EffectSlots, ChangesOfOwnerModelAndPlacement) {
    const std::array<float, 3> kPlaced{1.0f, 2.0f, 3.0f};
    // Rules to read out of the rows: a held slot and a slot without a model ignore the block, a
    // placed slot takes the block's x negated (7 becomes -7), and models 4 and -3 are both stored
    // as -1. Setting the model already present attaches nothing and leaves the position alone.
    // Models 0 and 1 have two sample points, 2 and 3 have four.
    const Transition cases[] = {
        {"picked up", {-1, -1, kPlaced}, 1, 2, false, {1, 2, {10.0f, -5.0f, 40.0f}}, 4, true, 2},
        {"model changed while held", {1, 0, kPlaced}, 1, 3, false, {1, 3, {10.0f, -5.0f, 40.0f}}, 4, true, 3},
        {"held model 1 again", {1, 1, kPlaced}, 1, 1, true, {1, 1, kPlaced}, 2, true, -1},
        {"placed", {-1, 1, kPlaced}, -1, 1, true, {-1, 1, {-7.0f, 8.0f, 9.0f}}, 2, true, -1},
        {"no block keeps the place", {-1, 1, kPlaced}, -1, 1, false, {-1, 1, kPlaced}, 2, true, -1},
        {"no model takes no block", {-1, -1, kPlaced}, -1, -1, true, {-1, -1, kPlaced}, 0, false, -1},
        {"model 4 hides", {-1, 2, kPlaced}, -1, 4, true, {-1, -1, kPlaced}, 0, false, -1},
        {"a negative model hides", {-1, 2, kPlaced}, -1, -3, false, {-1, -1, kPlaced}, 0, false, -1},
        {"shown and placed at once", {-1, 0, kPlaced}, -1, 2, true, {-1, 2, {-7.0f, 8.0f, 9.0f}}, 4, true, 2},
        {"picked up with model 0", {-1, -1, kPlaced}, 3, 0, false, {3, 0, {-20.0f, -5.0f, 30.0f}}, 2, true, 0},
    };
    for (const Transition& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.from.model >= 0) {
            change(c.from.owner, c.from.model, 0);
        } else {
            // Frees the slot first, so that nothing is left over from the previous row.
            change(-1, -1, 0);
            change(c.from.owner, -1, 0);
        }
        // Written after the preparing calls because those can move the slot themselves, for
        // example when they release one the previous row left held.
        engine::write_vec3f(ram, EffectSlot::position.at(record()),
                            {c.from.position[0], c.from.position[1], c.from.position[2]});
        change(c.owner, c.model, c.placement ? kPlacement : 0);
        EXPECT_EQ(xlate::read(ram, record(), EffectSlot::owner), c.to.owner);
        EXPECT_EQ(xlate::read(ram, record(), EffectSlot::model), c.to.model);
        EXPECT_EQ(position(ram, record()), c.to.position);
        EXPECT_EQ(xlate::read(ram, record(), EffectSlot::point_count), c.points);
        EXPECT_EQ(shown(), c.shown);
        if (c.to.owner >= 0) {
            EXPECT_EQ(xlate::read(ram, node(), engine::SceneNode::parent), hold_node(c.to.owner));
        }
        // An expected -1 is a check too: a repeated or hidden model must cause no attachment call
        // at all.
        if (c.attached >= 0) {
            ASSERT_EQ(trace().size(), 1u);
            const uint32_t parts[] = {EffectModels::parts_0.at(kEffectModelBlock.address),
                                      EffectModels::parts_1.at(kEffectModelBlock.address),
                                      EffectModels::parts_2.at(kEffectModelBlock.address),
                                      EffectModels::parts_3.at(kEffectModelBlock.address)};
            EXPECT_EQ(trace()[0].a1, parts[c.attached]);
        } else {
            EXPECT_TRUE(trace().empty());
        }
    }
}

TEST_F(EffectSlots, AReleasedSlotStaysWhereItsOwnerHeldItWithTheOwnersTurn) {
    change(2, 1, 0);
    // A leftover value that the release has to replace; 113 is expected below.
    xlate::write(ram, record(), EffectSlot::angles[1], 55);
    // The release takes its place from this origin, with x negated: -31.5 becomes 31.5 while y and
    // z are kept.
    engine::write_vec3f(ram, EffectSlot::origin.at(record()), {-31.5f, 120.25f, 64.0f});
    const uint32_t bones = engine::kCharacterBones.at(2);
    // The slot's heading comes from bone 0 and its three angles from bone 17, the bone with the
    // index of the node that held it.
    xlate::write(ram, engine::CharacterBones::bones.at(bones, 0), engine::BoneRecord::heading, 90.0f);
    const uint32_t held = engine::CharacterBones::bones.at(bones, 17);
    xlate::write(ram, held, engine::BoneRecord::rotation[0], -45.0f);
    xlate::write(ram, held, engine::BoneRecord::rotation[1], 10.0f);
    xlate::write(ram, held, engine::BoneRecord::rotation[2], 359.9f);
    // A placement block is passed on purpose. On a release the held place wins, so the block's
    // (-7, 8, 9) must not appear.
    change(-1, 1, kPlacement);
    EXPECT_EQ(xlate::read(ram, node(), engine::SceneNode::parent), 0u);
    EXPECT_EQ(xlate::read(ram, record(), EffectSlot::owner), -1);
    EXPECT_EQ(position(ram, record()), (std::array{31.5f, 120.25f, 64.0f}));
    // Degrees become 4096ths of a turn, truncated: 90 * 4096 / 360 = 1024, -45 gives -512, 10
    // gives 113.8 and so 113, and 359.9 gives 4094.9 and so 4094.
    EXPECT_EQ(xlate::read(ram, record(), EffectSlot::heading), 1024);
    EXPECT_EQ(xlate::read(ram, record(), EffectSlot::angles[0]), -512);
    EXPECT_EQ(xlate::read(ram, record(), EffectSlot::angles[1]), 113);
    EXPECT_EQ(xlate::read(ram, record(), EffectSlot::angles[2]), 4094);
    // Picked up again: the turn goes, the hold offset comes back.
    change(0, 1, 0);
    EXPECT_EQ(xlate::read(ram, record(), EffectSlot::heading), 0);
    EXPECT_EQ(xlate::read(ram, record(), EffectSlot::angles[2]), 0);
    EXPECT_EQ(position(ram, record()), (std::array{-20.0f, -5.0f, 30.0f}));
}

// The frame's update over nodes whose global matrix is a plain move by t:
// the origin is t, sample point k of model m is t plus entry 4 m + k of the
// offset tables; an owned slot takes the class of its owner's node 17, an
// unowned one classes its last point without the body nodes' inner square,
// and a slot without a model is left alone.
class EffectUpdate : public EffectSlots {
protected:
    static constexpr double kClassHeight = 50.0;
    // The table words are planted before the base SetUp, which is where map() runs, while the
    // floor's half size is written straight to memory after it.
    void SetUp() override {
        for (uint32_t k = 0; k < 16; k += 4) {
            // Model k / 4: x offsets k + 1, k + 2, k + 3, 0 and z the negatives.
            const auto x = [&](uint32_t i) { return i % 4 == 3 ? 0u : (k + i % 4 + 1) & 0xFF; };
            // The negatives are stored as two's complement bytes. For model 2 (k = 8) the x word
            // is 0x090A0B00 and the z word 0xF7F6F500, that is -9, -10, -11 and 0.
            const auto z = [&](uint32_t i) { return i % 4 == 3 ? 0u : (0x100 - (k + i % 4 + 1)) & 0xFF; };
            plant_word(rom::kEffectPointX.address + k, x(0) << 24 | x(1) << 16 | x(2) << 8 | x(3));
            plant_word(rom::kEffectPointZ.address + k, z(0) << 24 | z(1) << 16 | z(2) << 8 | z(3));
        }
        plant_double(rom::kEffectClassHeight.address, kClassHeight);
        EffectSlots::SetUp();
        ram.set_f64(rom::kRaisedFloorHalfSize.address, 260.0);
    }
    // Writes the slot's fields directly, bypassing the change routine, so a test can combine any
    // owner, model and point count without an attachment.
    void set_slot(uint32_t slot, int8_t owner, int8_t model, uint8_t points, engine::Vec3 t) {
        const uint32_t r = kEffectSlotRecords.at(slot);
        xlate::write(ram, r, EffectSlot::owner, owner);
        xlate::write(ram, r, EffectSlot::model, model);
        xlate::write(ram, r, EffectSlot::point_count, points);
        const uint32_t m = xlate::address_of(kEffectNodes.at(slot), engine::SceneNode::global_matrix);
        for (uint32_t row = 0; row < 4; row++) {
            for (uint32_t column = 0; column < 4; column++) {
                ram.set_f32(m + syslib::matrix_element(row, column), row == column ? 1.0f : 0.0f);
            }
        }
        // The move sits in the fourth row, so a point is transformed as a row vector times the
        // matrix.
        ram.set_f32(m + syslib::matrix_element(3, 0), t.x);
        ram.set_f32(m + syslib::matrix_element(3, 1), t.y);
        ram.set_f32(m + syslib::matrix_element(3, 2), t.z);
        // A marker that no case expects as a class, so a layer the update failed to write is
        // noticed.
        xlate::write(ram, kEffectNodes.at(slot), engine::SceneNode::layer, uint8_t{0xEE});
    }
    uint8_t layer(uint32_t slot) { return xlate::read(ram, kEffectNodes.at(slot), engine::SceneNode::layer); }
    void update() {
        front_end::test::reset_trace();
        record_only({0x80008BD0, 0x80008D54, 0x80002004, 0x80008D34, 0x80002274});
        // Seen answers 0x10 plus the side asked about, and not seen answers 0. A layer of 0x12
        // therefore proves both that this answer was used and that side 2 was asked. The flag is
        // read at call time, so a case can change it between updates.
        on_call(0x800110A0, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(seen ? 0x10 + (ctx->r4 & 3) : 0); });
        // The routine itself, not its recorder, so that its own calls are
        // the ones noted.
        xlate::test::call(xlate::get_function(0x800921D0), ram, regs());
    }
    bool seen = true;
};

TEST_F(EffectUpdate, PointsFollowTheOffsetTablesAndUnownedClassesHaveNoInnerSquare) {
    set_slot(0, -1, -1, 0, {0.0f, 0.0f, 0.0f});
    // The slot's matrix moves by zero, so an update that did not skip it would turn this origin
    // into (0, 0, 0).
    engine::write_vec3f(ram, EffectSlot::origin.at(kEffectSlotRecords.at(0)), {1.0f, 2.0f, 3.0f});
    set_slot(1, 3, 2, 4, {40.0f, 60.0f, -10.0f});
    // Class 7 can only reach slot 1 by being copied from its owner's node.
    xlate::write(ram, engine::EntityNodes::nodes.at(engine::kBodyNodes.at(3), 17), engine::SceneNode::layer,
                 uint8_t{7});
    set_slot(2, -1, 1, 2, {100.0f, 60.0f, 20.0f});
    update();
    EXPECT_EQ(layer(0), 0xEE);
    const engine::Vec3 untouched = engine::read_vec3f(ram, EffectSlot::origin.at(kEffectSlotRecords.at(0)));
    EXPECT_EQ((std::array{untouched.x, untouched.y, untouched.z}), (std::array{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(layer(1), 7);
    const uint32_t r1 = kEffectSlotRecords.at(1);
    const engine::Vec3 o = engine::read_vec3f(ram, EffectSlot::origin.at(r1));
    EXPECT_EQ((std::array{o.x, o.y, o.z}), (std::array{40.0f, 60.0f, -10.0f}));
    for (uint32_t k = 0; k < 4; k++) {
        const engine::Vec3 p = engine::read_vec3f(ram, EffectSlot::points.at(r1, k));
        // The fourth entry is 0, so that point falls on the origin; the first is 9, giving (49,
        // 60, -19).
        const float d = k == 3 ? 0.0f : static_cast<float>(8 + k + 1); // model 2's entries 8..11
        EXPECT_EQ((std::array{p.x, p.y, p.z}), (std::array{40.0f + d, 60.0f, -10.0f - d})) << k;
    }
    // Model 1's two points: its last one, (100 + 6, 60, 20 - 6), is within 230.
    EXPECT_EQ(layer(2), 4);
    struct Case {
        engine::Vec3 last;
        bool seen;
        uint8_t kind;
    };
    // The rows sit on the limits: a height of 50 already counts as high while 49 does not, and 230
    // is already outside the inner range while 229 is within it. At 230 the visibility answer
    // decides between 5 and 1.
    const Case cases[] = {
        {{100.0f, 49.0f, 0.0f}, true, 0x10 + 0},  // low: no inner square, the side's visibility
        {{229.0f, 50.0f, 0.0f}, true, 4},         // high and within 230
        {{-10.0f, 50.0f, 230.0f}, true, 5},       // on 230, in the central square, seen
        {{230.0f, 50.0f, 10.0f}, false, 1},       // not seen
        {{0.0f, 50.0f, -270.0f}, true, 0x10 + 2}, // outside the square: the side's visibility
        {{-270.0f, 80.0f, 10.0f}, true, 0x10 + 3},
    };
    for (const Case& c : cases) {
        seen = c.seen;
        // Model 3's last entry is (0, 0): its last point is the move itself.
        set_slot(3, -1, 3, 4, c.last);
        update();
        EXPECT_EQ(layer(3), static_cast<uint8_t>(c.kind)) << c.last.x << " " << c.last.y << " " << c.last.z;
    }
}

} // namespace
} // namespace brx::match::test
