// Synthetic scenes for the frame's display lists: scene nodes with draw
// matrices of their own, draw records and their chains, vertex ranges in
// vertex blocks the display-list checker is told about, node display lists,
// and the draw list. Beside them, the words the frame's lists are made of, as
// the microcode's command encoding gives them, for tests to compare with.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "game/engine/addresses.h"
#include "game/engine/frame_records.h"
#include "game/engine/scene_records.h"
#include "testsupport/display_list_checker.h"
#include "testsupport/rdram_fixture.h"

namespace brx::test {

using namespace brx::engine;

// Where scenes live: below the set-up block and the heap.
inline constexpr uint32_t kNodeArea = 0x80100000;
inline constexpr uint32_t kNodeListArea = 0x80110000;
inline constexpr uint32_t kVertexArea = 0x80120000;
inline constexpr uint32_t kRecordArea = 0x80140000;
inline constexpr uint32_t kFrameArea = 0x801C0000;
inline constexpr uint32_t kAreaEnd = 0x801F0000;

// The game's three framebuffers, as its data gives them.
inline constexpr uint32_t kFramebufferAddresses[3] = {0x80700000, 0x80738400, 0x80770800};

inline constexpr uint32_t physical(uint32_t address) {
    return address & 0x1FFFFFFF;
}

class FrameScene {
public:
    explicit FrameScene(xlate::test::Rdram& rdram) : rdram_(rdram) {}

    // A node of the layer; its draw matrix is a scale by the node's number
    // with a translation, so every node converts to other words.
    uint32_t node(uint8_t layer, uint32_t display_list = 0) {
        const uint32_t n = take(next_node_, SceneNode::size, kNodeListArea);
        rdram_.fill(n, SceneNode::size, 0);
        xlate::write(rdram_, n, SceneNode::layer, layer);
        xlate::write(rdram_, n, SceneNode::display_list, display_list);
        const float s = 0.5f + static_cast<float>(nodes_++);
        for (uint32_t i = 0; i < 4; i++) {
            xlate::write(rdram_, n, SceneNode::draw_matrix, 5 * i, i == 3 ? 1.0f : s);
        }
        xlate::write(rdram_, n, SceneNode::draw_matrix, 12, -s);
        xlate::write(rdram_, n, SceneNode::draw_matrix, 13, 2.25f * s);
        return n;
    }

    // A record of the node, of the kind, in view and without range or list.
    uint32_t record(uint32_t node, uint32_t kind) {
        const uint32_t r = take(next_record_, DrawRecord::size, kFrameArea);
        rdram_.fill(r, DrawRecord::size, 0);
        xlate::write(rdram_, r, DrawRecord::kind, kind);
        xlate::write(rdram_, r, DrawRecord::node, node);
        return r;
    }

    // Appends `next` to the chain that starts at `head`.
    void link(uint32_t head, uint32_t next) {
        uint32_t last = head;
        while (xlate::read(rdram_, last, DrawRecord::next) != 0) {
            last = xlate::read(rdram_, last, DrawRecord::next);
        }
        xlate::write(rdram_, last, DrawRecord::next, next);
    }

    // A vertex block of `count` vertices of its own.
    uint32_t vertex_block(int16_t count) {
        const uint32_t bytes = 16 * static_cast<uint32_t>(count);
        const uint32_t block = take(next_vertices_, bytes, kRecordArea);
        blocks_.push_back({block, bytes});
        return block;
    }

    // Gives the record a range of `count` vertices loaded from `first_slot`,
    // in a new block unless one is given.
    uint32_t range(uint32_t record, int16_t count, int16_t first_slot, uint32_t block = 0) {
        if (block == 0) {
            block = vertex_block(count);
        }
        xlate::write(rdram_, record, DrawRecord::range_count, static_cast<uint16_t>(count));
        xlate::write(rdram_, record, DrawRecord::range_slot, static_cast<uint16_t>(first_slot));
        xlate::write(rdram_, record, DrawRecord::range_vertices, block);
        return block;
    }

    // The view position the view test rejects: behind the eye.
    void out_of_view(uint32_t record) { xlate::write(rdram_, record, DrawRecord::view_position, 2, -400.0f); }

    // Registers the record in the draw list.
    void add(uint32_t record) {
        const int16_t count = xlate::read(rdram_, kDrawListCount);
        rdram_.set_u32(kDrawList + 4 * static_cast<uint32_t>(count), record);
        xlate::write(rdram_, kDrawListCount, static_cast<uint16_t>(count + 1));
    }

    // A node display list: a triangle over three slots when given (they must
    // be loaded by then), a pipe sync and the end.
    uint32_t node_list(std::initializer_list<uint8_t> triangle = {}) {
        const uint32_t list = take(next_list_, 32, kVertexArea);
        uint32_t at = list;
        if (triangle.size() == 3) {
            const uint8_t* v = triangle.begin();
            rdram_.set_words(at, {0xBF000000, (2u * v[0]) << 16 | (2u * v[1]) << 8 | 2u * v[2]});
            at += 8;
        }
        rdram_.set_words(at, {0xE7000000, 0, 0xB8000000, 0});
        return list;
    }

    // Rules for the checker: this scene's vertex blocks, lists of 16,384 bytes.
    xlate::test::DisplayListRules rules() const {
        xlate::test::DisplayListRules r;
        r.vertex_blocks = blocks_;
        r.list_bytes = kListBufferListBytes;
        return r;
    }

private:
    uint32_t take(uint32_t& next, uint32_t bytes, uint32_t end) {
        const uint32_t at = next;
        next += (bytes + 15) & ~15u;
        if (next > end) {
            ADD_FAILURE() << "scene area full";
        }
        return at;
    }

    xlate::test::Rdram& rdram_;
    uint32_t next_node_ = kNodeArea;
    uint32_t next_list_ = kNodeListArea;
    uint32_t next_vertices_ = kVertexArea;
    uint32_t next_record_ = kRecordArea;
    uint32_t nodes_ = 0;
    std::vector<xlate::test::VertexBlock> blocks_;
};

// ---- The words of the frame's lists ----------------------------------------------

inline void append(std::vector<uint32_t>& to, const std::vector<uint32_t>& words) {
    to.insert(to.end(), words.begin(), words.end());
}

inline std::vector<uint32_t> concat(std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> out;
    for (const auto& p : parts) {
        append(out, p);
    }
    return out;
}

// Fill mode, render mode 0, fill colour, 15 bands of 16 lines across x 0 to
// 479, a pipe sync.
inline std::vector<uint32_t> clear_words() {
    std::vector<uint32_t> w = {0xBA001402, 0x00300000, 0xB900031D, 0, 0xF7000000, 0x00010001};
    for (uint32_t y0 = 0; y0 <= 224; y0 += 16) {
        w.push_back(0xF677C000 | ((y0 + 15) << 2));
        w.push_back(y0 << 2);
    }
    append(w, {0xE7000000, 0});
    return w;
}

// The opening: `colour_image` non-zero on a frame's first list.
inline std::vector<uint32_t> opening_words(uint16_t persp_norm, uint32_t colour_image = 0, bool clear = false) {
    std::vector<uint32_t> w = {0xBC000006, 0,          0xBC000406, physical(kGfxSetUpBlock),
                               0xBC00000E, persp_norm, 0x06000000, 0x01000010};
    if (colour_image != 0) {
        append(w, {0xFF1001DF, physical(colour_image)});
        if (clear) {
            append(w, clear_words());
        }
    }
    append(w, {0xBB000001, 0xFFFFFFFF, 0xB6000000, 0x001F3205, 0xB7000000, 0x00002204, 0xBA001402, 0,
               0xFB000000, 0x000000FF, 0xBA000E02, 0x00008000});
    return w;
}

// The close: `clear_framebuffer` non-zero when the last list clears it.
inline std::vector<uint32_t> closing_words(bool last, uint32_t clear_framebuffer = 0) {
    std::vector<uint32_t> w;
    if (last) {
        append(w, {0xE7000000, 0});
        if (clear_framebuffer != 0) {
            append(w, {0xFF1001DF, physical(clear_framebuffer)});
            append(w, clear_words());
        }
    }
    append(w, {0xE9000000, 0, 0xB8000000, 0});
    return w;
}

// The four pieces of a record's fixed-point matrix for the slot.
inline std::vector<uint32_t> matrix_words(uint32_t record, uint32_t slot) {
    const uint32_t m = physical(xlate::address_of(record, DrawRecord::fixed_matrix0) + 64 * slot);
    return {0x039E0010, m, 0x03980010, m + 16, 0x039A0010, m + 32, 0x039C0010, m + 48};
}

inline std::vector<uint32_t> call_words(uint32_t list) {
    return {0x06000000, physical(list)};
}

} // namespace brx::test
