// Small RDRAM scenes for the scene-node, lighting and draw-list tests: nodes
// and records written straight into memory, matrices as 16 floats, and the
// record pool placed where the scene set-up would put it.
#pragma once

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "game/engine/addresses.h"
#include "game/engine/scene.h"
#include "game/engine/scene_records.h"
#include "matrix_fixture.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "testsupport/rdram_fixture.h"

namespace brx::test {

using namespace brx::engine;
using xlate::test::call;
using xlate::test::CallArgs;
using xlate::test::float_word;
using xlate::test::sx;

// Where the scenes keep their parts.
inline constexpr uint32_t kPool = 0x80300000;     // record pool, as the scene set-up allocates it
inline constexpr uint32_t kNodes = 0x80100000;    // nodes, kNodeStride apart
inline constexpr uint32_t kNodeStride = 0x100;
inline constexpr uint32_t kVertices = 0x80180000; // vertex blocks
inline constexpr uint32_t kPoint = 0x80190000;    // points passed by address

inline constexpr uint32_t node_at(uint32_t i) { return kNodes + i * kNodeStride; }
inline constexpr uint32_t pool_record(uint32_t i) {
    return kPool + i * DrawRecord::size;
}

class SceneTest : public ::testing::Test {
protected:
    SceneTest() { ram.set_u32(kDrawRecordPoolWord, kPool); }

    void set_matrix(uint32_t at, const Matrix& m) { ram.set_floats(at, m); }
    Matrix matrix(uint32_t at) const { return ram.floats<16>(at); }
    void set_vector(uint32_t at, float x, float y, float z) {
        ram.set_f32(at, x);
        ram.set_f32(at + 4, y);
        ram.set_f32(at + 8, z);
    }
    std::array<float, 3> vector(uint32_t at) const { return {ram.f32(at), ram.f32(at + 4), ram.f32(at + 8)}; }

    // A bare node: no links, identity matrices.
    uint32_t make_node(uint32_t index) {
        const uint32_t node = node_at(index);
        ram.fill(node, SceneNode::size, 0);
        set_matrix(xlate::address_of(node, SceneNode::local_matrix), identity());
        set_matrix(xlate::address_of(node, SceneNode::global_matrix), identity());
        set_matrix(xlate::address_of(node, SceneNode::draw_matrix), identity());
        return node;
    }
    void link_child(uint32_t parent, uint32_t child) {
        xlate::write(ram, child, SceneNode::parent, parent);
        const uint32_t first = xlate::read(ram, parent, SceneNode::first_child);
        if (first == 0) {
            xlate::write(ram, parent, SceneNode::first_child, child);
            return;
        }
        uint32_t last = first;
        while (xlate::read(ram, last, SceneNode::next_sibling) != 0) {
            last = xlate::read(ram, last, SceneNode::next_sibling);
        }
        xlate::write(ram, last, SceneNode::next_sibling, child);
    }

    uint32_t take_record() { return call(func_800018E8, ram, {}).v0_u32(); }
    // The node's first record through the game's routine.
    uint32_t attach(uint32_t node, uint32_t vertex_count = 0) {
        CallArgs args;
        args.a0 = sx(node);
        args.a1 = vertex_count;
        call(func_80001808, ram, args);
        return xlate::read(ram, node, SceneNode::first_record);
    }
    uint32_t append(uint32_t node) {
        CallArgs args;
        args.a0 = sx(node);
        return call(func_80001860, ram, args).v0_u32();
    }
    void register_node(uint32_t node) {
        CallArgs args;
        args.a0 = sx(node);
        call(func_800017AC, ram, args);
    }

    int16_t pool_count() const { return xlate::read(ram, kDrawRecordPoolCount); }
    int16_t list_count() const { return xlate::read(ram, kDrawListCount); }
    uint32_t list_entry(uint32_t i) const { return ram.u32(kDrawList + 4 * i); }

    xlate::test::Rdram ram;
};

} // namespace brx::test
