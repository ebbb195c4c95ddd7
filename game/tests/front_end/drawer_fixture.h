// The element drawers over the mapped overlay: one element with a grey and
// an alpha a test can tell apart, a list cell, and the frame's vertex pool,
// whose first 32 vertices stand for the ones the element's header loads.
// The drawers run through the function lookup, so hooks answer the loaders
// they call.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "display_list/commands.h"
#include "front_end_trace.h"
#include "game/engine/scene_records.h"
#include "game/engine/text_records.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"
#include "list_opening.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "testsupport/display_list_checker.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::front_end::test {

inline constexpr uint32_t kDrawerCell = 0x80130000;
inline constexpr uint32_t kDrawerList = 0x80140000;
inline constexpr uint32_t kDrawerElement = 0x80150000;
inline constexpr uint32_t kDrawerBox = 0x80151000;    // a text box the hooks hand out
inline constexpr uint32_t kDrawerTexels = 0x80152000; // its texels
inline constexpr uint32_t kDrawerOpening = 0x80154000;
inline constexpr uint32_t kDrawerDefinition = 0x80155000;
inline constexpr uint32_t kImageGetter = 0x800B65E4;
inline constexpr uint32_t kPool = 0x80210000; // the frame's vertex half
inline constexpr uint32_t kPoolBytes = 0x2000;
inline constexpr uint32_t kHeaderVertices = 32;
inline constexpr uint32_t kPoolStart = kPool + 16 * kHeaderVertices;

// A pool vertex as the tests compare them.
struct Vertex {
    int16_t x, y, z, s, t;
    uint32_t colour;
    bool operator==(const Vertex&) const = default;
};

class DrawerFixture : public brx::test::OverlayFixture {
protected:
    void SetUp() override {
        map();
        reset();
    }
    // A fresh list and pool, the trace emptied; the element grey 200, alpha 150.
    void reset() {
        reset_trace();
        ram.fill(kDrawerList, 0x1000, 0x5A);
        ram.set_u32(kDrawerCell, kDrawerList);
        xlate::write(ram, kScreenDriver.address, ScreenDriver::vertex_pointer, kPoolStart);
        ram.fill(kDrawerElement, ScreenElement::size, 0);
        xlate::write(ram, kDrawerElement, ScreenElement::grey, uint8_t{200});
        xlate::write(ram, kDrawerElement, ScreenElement::alpha, uint8_t{150});
        ram.set_words(rom::kTextPaletteSetup.address, {display_list::end_list().w0, 0});
    }
    void element(uint16_t type, uint16_t value = 0) {
        xlate::write(ram, kDrawerElement, ScreenElement::type, type);
        xlate::write(ram, kDrawerElement, ScreenElement::value, value);
    }
    void run(uint32_t address, const xlate::test::CallArgs& args) {
        xlate::test::call(xlate::get_function(address), ram, args);
    }
    // The text box the loaders' hooks give: `width` texels of text over a
    // stride of 32 and 14 rows.
    void box(int16_t width, int16_t stride = 32, int16_t rows = 14) {
        xlate::write(ram, kDrawerBox, engine::TextBox::image, kDrawerTexels);
        xlate::write(ram, kDrawerBox, engine::TextBox::width, static_cast<uint16_t>(stride));
        xlate::write(ram, kDrawerBox, engine::TextBox::height, static_cast<uint16_t>(rows));
        xlate::write(ram, kDrawerBox, engine::TextBox::text_width, static_cast<uint16_t>(width));
    }
    // The loaders answer `image` (0: none) and append their mark; the
    // cache's getter, whose a0 is a key, only answers.
    void answer(std::initializer_list<uint32_t> loaders, uint32_t image) {
        for (const uint32_t a : loaders) {
            on_call(a, [a, image](uint8_t* rdram, xlate_context* ctx) {
                ctx->r2 = xlate::test::sx(image);
                if (a == kImageGetter) {
                    return;
                }
                const auto cell = static_cast<uint32_t>(ctx->r4);
                const uint32_t at = xlate::rd_u32(rdram, cell);
                xlate::wr_u32(rdram, at, display_list::command(display_list::kSpNoop));
                xlate::wr_u32(rdram, at + 4, a);
                xlate::wr_u32(rdram, cell, at + 8);
            });
        }
    }

    // The calls the drawer made as (address, a1, a2).
    std::vector<std::array<uint32_t, 3>> loads() const {
        std::vector<std::array<uint32_t, 3>> l;
        for (const TracedCall& t : trace()) {
            l.push_back({t.address, t.a1, t.a2});
        }
        return l;
    }
    // The element on placement 0, whose vertex array is at `vertices`.
    void placement_vertices(uint32_t vertices) {
        xlate::write(ram, kDrawerElement, ScreenElement::definition, kDrawerDefinition);
        xlate::write(ram, kDrawerDefinition, ElementDefinition::placement, uint8_t{0});
        xlate::write(ram, rom::kElementPlacements.address, ElementPlacement::vertices, vertices);
    }

    std::vector<uint32_t> written() const {
        std::vector<uint32_t> words;
        for (uint32_t at = kDrawerList; at < ram.u32(kDrawerCell); at += 4) {
            words.push_back(ram.u32(at));
        }
        return words;
    }
    // The commands written, as pairs.
    std::vector<display_list::CommandWords> commands() const {
        const std::vector<uint32_t> w = written();
        std::vector<display_list::CommandWords> c;
        for (std::size_t k = 0; k + 1 < w.size(); k += 2) {
            c.push_back({w[k], w[k + 1]});
        }
        return c;
    }
    uint32_t pool_used() const {
        return xlate::read(ram, kScreenDriver.address, ScreenDriver::vertex_pointer) - kPoolStart;
    }
    std::vector<Vertex> pool_vertices() const {
        using engine::RspVertex;
        std::vector<Vertex> v;
        for (uint32_t at = kPoolStart; at < kPoolStart + pool_used(); at += RspVertex::size) {
            v.push_back({xlate::read(ram, at, RspVertex::x), xlate::read(ram, at, RspVertex::y),
                         xlate::read(ram, at, RspVertex::z), xlate::read(ram, at, RspVertex::s),
                         xlate::read(ram, at, RspVertex::t), ram.u32(at + 12)});
        }
        return v;
    }
    // The list behind a header's load of 32 pool vertices, ended and walked
    // with the pool and the static vertex `tables` as the vertex blocks.
    xlate::test::DisplayListWalk walked(const std::vector<xlate::test::VertexBlock>& tables = {}) {
        const uint32_t end = ram.u32(kDrawerCell);
        ram.set_u32(end, display_list::end_list().w0);
        ram.set_u32(end + 4, 0);
        const uint32_t header = kDrawerList - 8;
        ram.set_u32(header, display_list::vertex_load(0, kHeaderVertices));
        ram.set_u32(header + 4, kPool & 0x1FFFFFFF);
        std::vector<xlate::test::VertexBlock> blocks = {{kPool, kPoolBytes}};
        blocks.insert(blocks.end(), tables.begin(), tables.end());
        return walk_called_list(ram, header, kDrawerOpening,
                                {.vertex_blocks = blocks, .vertex_slots = kHeaderVertices});
    }
};

// The text and picture loaders, however deep the call, set `texels` as the
// image their loads read and give the text box `box`.
inline constexpr uint32_t kTextAndPictureLoaders[] = {0x80095718, 0x800B7E70, 0x800B7A24, 0x800B75CC,
                                                      0x800B74F0, 0x800B7344, 0x800B7848, 0x800B80AC};
inline void answer_loaders_with_box(uint32_t box, uint32_t texels) {
    for (const uint32_t a : kTextAndPictureLoaders) {
        on_every_call(a, [box, texels](uint8_t* rdram, xlate_context* ctx) {
            const auto cell = static_cast<uint32_t>(ctx->r4);
            const uint32_t at = xlate::rd_u32(rdram, cell);
            const auto image =
                display_list::texture_image(display_list::kImageFormatCi, display_list::kImageSize16, 1, texels);
            xlate::wr_u32(rdram, at, image.w0);
            xlate::wr_u32(rdram, at + 4, image.w1);
            xlate::wr_u32(rdram, cell, at + 8);
            ctx->r2 = xlate::test::sx(box);
        });
    }
}

inline bool has(const std::vector<display_list::CommandWords>& c, const display_list::CommandWords& w) {
    return std::find(c.begin(), c.end(), w) != c.end();
}

} // namespace brx::front_end::test
