// The arena scene unit's cases, run by each overlay's test binary over its own
// copy: the six routines by name in the overlay's section, with the tables
// planted in that overlay's data and the records in its BSS. The model
// loaders are noted in the trace and answered by hooks; the node and matrix
// routines run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/arena_unit/arena_records.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::arena::test {

using brx::front_end::test::on_call;
using brx::front_end::test::record_only;
using brx::front_end::test::reset_trace;
using brx::front_end::test::trace;
using brx::front_end::test::TracedCall;
using engine::SceneNode;

// One copy: its address set and its six routines.
struct ArenaCopy {
    const ArenaUnit& unit;
    uint32_t build, build_ring, entry, step, release, release_ring;
};

struct ArenaCase {
    const char* name;
    uint32_t variant;
    uint32_t index; // as the build is given it
    int16_t arena;  // the index it keeps
    bool object_a;  // the arena's object-A word is set
    uint32_t first; // slot of the first corner group
    int16_t count;  // slots the release visits
};

inline constexpr ArenaCase kArenaCases[] = {
    {"ThreePartRing", 1, 1, 1, true, 1, 22},
    {"RaisedFixture", 2, 2, 2, true, 2, 23},
    {"IndexFourBuildsArenaZero", 1, 4, 0, true, 1, 22},
    {"NoObjectA", 1, 3, 3, false, 1, 22},
};

inline constexpr uint32_t kDrawRecords = 0x80300000;
inline constexpr uint32_t kModelLoader = 0x80008774;
inline constexpr uint32_t kModelRelease = 0x8000896C;
inline constexpr uint32_t kDrawable = 0x800089D4;
inline constexpr uint32_t kBindModel = 0x80005FA0;
inline constexpr uint32_t kSlotRelease = 0x80006788;
inline constexpr uint32_t kNodeList = 0x80006780;
inline constexpr int16_t kFixtureImage = 700;

// Each binary names its copy and the overlay image it maps.
const ArenaCopy& arena_copy();
const brx::test::OverlayImage& arena_image();

class ArenaUnitTest : public brx::test::OverlayFixture, public ::testing::WithParamInterface<ArenaCase> {
protected:
    ArenaUnitTest() : OverlayFixture(arena_image()), copy_(arena_copy()), u_(copy_.unit) {}

    // Lists sit in the overlay's data below the unit's tables.
    uint32_t list(uint32_t k) const { return u_.part_heights - 0x100 + 0x10 * k; }
    static uint32_t handle_of(uint32_t parts) { return parts ^ 0x0F000000; }
    uint32_t node(uint32_t slot) const { return u_.nodes + slot * SceneNode::size; }
    uint32_t ring(uint32_t j) const { return u_.ring_root + j * SceneNode::size; }

    void SetUp() override {
        const ArenaCase& c = GetParam();
        for (uint32_t i = 0; i < kArenas; i++) {
            const bool a = i != static_cast<uint32_t>(c.arena) || c.object_a;
            plant_word(u_.a_images + 4 * i, a ? list(0) : 0);
            plant_word(u_.b_images + 4 * i, list(1));
            plant_word(u_.ring_models + 4 * i, list(2));
            plant_word(u_.raised_models + 4 * i, list(3));
        }
        plant_word(list(1), static_cast<uint32_t>(kFixtureImage)); // s16 entry 1 of B's list
        plant_word(u_.raised_part_counts, 0x05060708);
        map();
        answer_the_loaders();
    }

    // The loaders return a block named after the object; binding gives the
    // node a draw record and the links the engine would set.
    void answer_the_loaders() {
        reset_trace();
        record_only({kModelRelease, 0x80006540, kSlotRelease});
        on_call(kModelLoader, [](uint8_t*, xlate_context* ctx) {
            ctx->r2 = xlate::test::sx(handle_of(static_cast<uint32_t>(ctx->r4)));
        });
        on_call(kBindModel, [](uint8_t* r, xlate_context* ctx) {
            const auto n = static_cast<uint32_t>(ctx->r4);
            const auto sp = static_cast<uint32_t>(ctx->r29);
            xlate::write(r, n, SceneNode::parent, static_cast<uint32_t>(ctx->r7));
            xlate::write(r, n, SceneNode::first_child, xlate::rd_u32(r, sp + 0x10));
            xlate::write(r, n, SceneNode::next_sibling, xlate::rd_u32(r, sp + 0x14));
            give_record(r, n);
        });
        on_call(kDrawable, [](uint8_t* r, xlate_context* ctx) { give_record(r, static_cast<uint32_t>(ctx->r4)); });
    }

    static void give_record(uint8_t* r, uint32_t n) {
        const uint32_t record = kDrawRecords + (n & 0xFFFF) / SceneNode::size * engine::DrawRecord::size;
        xlate::write(r, n, SceneNode::first_record, record);
        xlate::wr_u32(r, record, 0xFFFFFFFF);
    }
    uint32_t record_of(uint32_t n) const { return xlate::read(ram, n, SceneNode::first_record); }

    void run(uint32_t address, uint32_t a0 = 0, uint32_t a1 = 0) {
        xlate::test::call(xlate::get_function(address), ram, xlate::test::regs(a0, a1));
    }

    std::vector<TracedCall> calls_of(uint32_t address) const {
        std::vector<TracedCall> out;
        std::ranges::copy_if(trace(), std::back_inserter(out),
                             [&](const TracedCall& c) { return c.address == address; });
        return out;
    }

    int16_t state(auto field) const { return xlate::read(ram, u_.state, field); }
    uint32_t link(uint32_t n, auto field) const { return xlate::read(ram, n, field); }

    const ArenaCopy& copy_;
    const ArenaUnit& u_;
};

TEST_P(ArenaUnitTest, BuildsTheSlotsLinksAndCountAndReleasesEveryCountedSlot) {
    const ArenaCase& c = GetParam();
    run(copy_.build, c.variant, c.index);

    EXPECT_EQ(state(ArenaState::index), c.arena);
    EXPECT_EQ(state(ArenaState::count), c.count);
    EXPECT_EQ(state(ArenaState::variant), c.variant == 2 ? 0 : 1);
    const uint32_t base = node(0);
    EXPECT_EQ(link(base, SceneNode::next_sibling), node(c.first));
    EXPECT_EQ(link(base, SceneNode::first_child), c.variant == 2 ? node(1) : 0u);
    for (uint32_t p = 0; p < kCornerGroups; p++) {
        const uint32_t first = c.first + 5 * p;
        for (uint32_t j = 0; j < 3; j++) {
            EXPECT_EQ(link(node(first + j), SceneNode::next_sibling), node(first + j + 1)) << p << " " << j;
        }
        const uint32_t top = node(first + 3);
        EXPECT_EQ(link(top, SceneNode::first_child), node(first + 4)) << p;
        EXPECT_EQ(link(top, SceneNode::next_sibling), node(first + 5)) << p;
        EXPECT_EQ(link(node(first + 4), SceneNode::parent), top) << p;
    }
    // The fixture nodes take B's image entry 1: texels g + 1, palette g.
    bool fixture_images = false;
    for (const TracedCall& t : calls_of(0x80006540)) {
        fixture_images |= t.a1 == kFixtureImage + 1 && t.a2 == kFixtureImage;
    }
    EXPECT_TRUE(fixture_images);

    // Object A gives the base node its drawable, part 2, only when it exists.
    const auto drawables = calls_of(kDrawable);
    const bool base_drawn =
        std::ranges::any_of(drawables, [&](const TracedCall& t) { return t.a0 == base && t.a3 == 2; });
    EXPECT_EQ(base_drawn, c.object_a);
    const auto loads = calls_of(kModelLoader);
    ASSERT_EQ(loads.size(), c.object_a ? 4u : 3u);
    EXPECT_EQ(loads.front().a0, c.object_a ? u_.a.parts : u_.b.parts);
    const uint32_t ring_parts = c.variant == 2 ? 0x05 + c.arena : 3; // the planted bytes 5, 6, 7, 8
    EXPECT_EQ(loads.back().a3, ring_parts);
    EXPECT_EQ(loads.back().a1, c.variant == 2 ? list(3) : list(2));

    reset_trace();
    answer_the_loaders();
    run(copy_.release);
    std::vector<uint32_t> released;
    for (const TracedCall& t : calls_of(kSlotRelease)) {
        released.push_back(t.a0);
        EXPECT_EQ(t.a1, u_.models + (t.a0 - u_.nodes) / SceneNode::size * engine::ModelRecord::size);
    }
    std::vector<uint32_t> slots;
    for (int16_t n = 0; n < c.count; n++) {
        slots.push_back(node(static_cast<uint32_t>(n)));
    }
    EXPECT_EQ(released, slots);
    // The spare slot after the last used one is all zero, as the overlay load left it.
    EXPECT_EQ(xlate::rd_u32(ram, u_.models + static_cast<uint32_t>(c.count - 1) * engine::ModelRecord::size), 0u);
    std::vector<uint32_t> objects;
    for (const TracedCall& t : calls_of(kModelRelease)) {
        objects.push_back(t.a0);
        EXPECT_EQ(t.a1, handle_of(t.a0));
    }
    std::vector<uint32_t> expected{u_.b.parts, u_.c.parts, u_.d.parts};
    if (c.object_a) {
        expected.insert(expected.begin(), u_.a.parts);
    }
    EXPECT_EQ(objects, expected);
    EXPECT_EQ(calls_of(kModelRelease).back().a2, ring_parts);
    EXPECT_EQ(xlate::rd_u32(ram, u_.c.handle), 0u);
    EXPECT_EQ(xlate::rd_u32(ram, u_.d.handle), 0u);
}

TEST_P(ArenaUnitTest, TheRingShowsCThenAlternatesDAndC) {
    const ArenaCase& c = GetParam();
    xlate::wr_u32(ram, u_.ring_toggle, 0);
    run(copy_.build, c.variant, c.index);
    for (uint32_t j = 1; j <= kRingNodes; j++) {
        EXPECT_EQ(link(ring(j), SceneNode::parent), u_.ring_root);
        EXPECT_EQ(link(ring(j), SceneNode::next_sibling), j < kRingNodes ? ring(j + 1) : 0u);
        EXPECT_EQ(xlate::read(ram, record_of(ring(j)), engine::DrawRecord::depth_bias),
                  xlate::rd_f32(ram, u_.ring_depth));
    }
    EXPECT_EQ(link(u_.ring_root, SceneNode::first_child), ring(1));
    const auto drawables = calls_of(kDrawable);
    EXPECT_EQ(drawables.back().a1, u_.c.parts);

    std::vector<uint32_t> shown;
    for (int frame = 0; frame < 4; frame++) {
        reset_trace();
        answer_the_loaders();
        run(copy_.entry);
        const auto lists = calls_of(kNodeList);
        ASSERT_EQ(lists.size(), kRingNodes);
        for (const TracedCall& t : lists) {
            EXPECT_EQ(t.a1, lists.front().a1);
        }
        shown.push_back(link(ring(1), SceneNode::display_list));
    }
    const uint32_t cl = handle_of(u_.c.parts), dl = handle_of(u_.d.parts);
    EXPECT_EQ(shown, (std::vector<uint32_t>{dl, cl, dl, cl}));
}

inline std::string arena_case_name(const ::testing::TestParamInfo<ArenaCase>& info) {
    return info.param.name;
}

} // namespace brx::arena::test
