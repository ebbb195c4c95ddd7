// The screens over the mapped overlay: the placements and views of the
// overlay's data, 36 descriptors with the element counts a test asks for, a
// draw-record pool, and the heap's three blocks handed out in turn.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "display_list/commands.h"
#include "front_end_fixture.h"
#include "front_end_trace.h"
#include "game/engine/scene_records.h"
#include "game/front_end/layer_records.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/screens.h"
#include "game/front_end/text_item_records.h"
#include "game/rom_data.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "testsupport/display_list_checker.h"
#include "xlate/record.h"

namespace brx::front_end::test {

inline constexpr uint32_t kListBlock = 0x80200000;
inline constexpr uint32_t kVertexBlock = 0x80210000;
inline constexpr uint32_t kElementBlock = 0x80220000;
inline constexpr uint32_t kDefinitions = 0x80120000;
inline constexpr uint32_t kRecordPool = 0x80380000;
inline constexpr uint32_t kPlacements = 16;
inline constexpr uint32_t kFrameList = 0x80390000;
inline constexpr uint32_t kFrameMatrix = 0x80390100;
inline constexpr uint32_t kTextRequests = 0x803A0000;
// Where an element test's list is written: inside the list block, past the
// fixed nodes' lists.
inline constexpr uint32_t kElementList = kListBlock + 0x100;

using ScreenCounts = std::array<uint32_t, kScreenCount>;

// The image loaders the element interpreter calls, the message images' among
// them, marked in the list in place of their texture loads.
inline void mark_image_loaders() {
    mark_only({0x800B7244, 0x800B7344, 0x800B745C, 0x800B74F0, 0x800B75CC, 0x800B7848, 0x80095718});
}

// The element drawers the interpreter calls by kind, marked in the list in
// place of their commands, for tests of the interpreter's own choices.
inline void mark_element_drawers() {
    mark_only({0x80099790, 0x80099CD4, 0x8009A148, 0x8009B438, 0x8009B94C, 0x8009B9D8, 0x8009BDF8, 0x8009C6A0,
               0x8009CB70, 0x8009CE50, 0x8009D3C4, 0x8009D544, 0x8009DE4C, 0x8009E374, 0x8009E5C8, 0x8009ED7C,
               0x8009EF78, 0x8009F16C, 0x8009F360, 0x800A0034, 0x800A05E4, 0x800A08AC, 0x800A0B60, 0x800A1318,
               0x800A1624, 0x800A1800, 0x800A1B0C, 0x800A1BF4, 0x800A1F0C, 0x800A2940, 0x800A2B00, 0x800A2F0C});
}

class ScreensFixture : public brx::test::OverlayFixture {
protected:
    void SetUp() override {
        reset_trace();
        mark_image_loaders();
        map();
        ram.set_u32(engine::kDrawRecordPoolWord, kRecordPool);
        on_call(0x800007F4, [this](uint8_t*, xlate_context* ctx) {
            constexpr uint32_t kBlocks[] = {kListBlock, kVertexBlock, kElementBlock};
            ctx->r2 = xlate::test::sx(kBlocks[allocations_++ % 3]);
        });
        brx::test::write_placements(ram, kPlacements);
        brx::test::write_screen_views(ram);
        brx::test::write_initial_slots(ram, {});
        brx::test::write_layer_start(ram, kTextRequests);
    }

    // Descriptors of all 36 screens with their definitions one after another.
    void write_screens(const ScreenCounts& counts) {
        uint32_t at = kDefinitions;
        for (uint32_t i = 0; i < kScreenCount; i++) {
            definitions_[i] = at;
            at = brx::test::write_screen_definitions(ram, i, descriptor(i), at, counts[i]);
        }
    }
    static uint32_t descriptor(uint32_t screen) {
        return rom::kScreenDescriptors.address + ScreenDescriptor::size * screen;
    }
    uint32_t definition(uint32_t screen, uint32_t j) const {
        return definitions_[screen] + ElementDefinition::size * j;
    }
    uint32_t element(uint32_t screen, uint32_t j) const {
        return xlate::read(ram, kScreens.at(screen), FrontEndScreen::first_element) + ScreenElement::size * j;
    }
    uint32_t record_of(uint32_t e) const {
        return xlate::read(ram, ScreenElement::node.at(e), engine::SceneNode::first_record);
    }
    bool not_drawn(uint32_t e) const { return (ram.u32(record_of(e)) & 0x80) != 0; }

    void start() { xlate::test::call(func_8009918C, ram, {}); }
    // Starts the screens with three elements on screen 3 alone and gives the
    // last of them: an element with neighbours on both sides in its block.
    uint32_t start_with_one_element() {
        ScreenCounts counts{};
        counts[3] = 3;
        write_screens(counts);
        start();
        return element(3, 2);
    }

    // Walks an element's list as the frame's list reaches it: behind a
    // matrix load, with this frame's vertices, the placements' vertices and
    // the static vertex `tables` as the blocks a G_VTX may read.
    xlate::test::DisplayListWalk walk_element_list(uint32_t list,
                                                   const std::vector<xlate::test::VertexBlock>& tables = {}) {
        namespace dl = display_list;
        const dl::CommandWords frame[] = {
            {dl::command(dl::kMatrix) | dl::kMatrixBytes, kFrameMatrix}, dl::call_list(list), dl::end_list()};
        for (uint32_t k = 0; k < 3; k++) {
            ram.set_u32(kFrameList + 8 * k, frame[k].w0);
            ram.set_u32(kFrameList + 8 * k + 4, frame[k].w1);
        }
        std::vector<xlate::test::VertexBlock> blocks = {{brx::test::kPlacementVertices, 0x200 * kPlacements},
                                                        {kVertexBlock, 0x4000}};
        blocks.insert(blocks.end(), tables.begin(), tables.end());
        return xlate::test::walk_display_list(ram, kFrameList, {.vertex_blocks = blocks});
    }

private:
    std::array<uint32_t, kScreenCount> definitions_{};
    uint32_t allocations_ = 0;
};

} // namespace brx::front_end::test
