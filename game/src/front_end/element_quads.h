// What the element drawers share: the quads over the vertex slots the
// element's header loaded, the element's backing and full colours, the
// shaded combine of the backings, and vertices of their own written to the
// frame's vertex pool.
#pragma once

#include <cstdint>

#include "display_list/commands.h"
#include "game/calling.h"
#include "game/engine/scene_records.h"
#include "game/front_end/screen_records.h"
#include "image_words.h"
#include "screen_lists.h"
#include "text_box_image.h"
#include "xlate/record.h"

namespace brx::front_end {

// Slots first..first + 3 drawn as (first + 1, first + 3, first + 2) and
// (first + 1, first + 2, first).
constexpr display_list::CommandWords quad_triangles(uint32_t first) {
    return display_list::triangles({first + 1, first + 3, first + 2}, {first + 1, first + 2, first});
}
// Quad q: slots 4q..4q + 3.
inline void put_quad(uint8_t* rdram, uint32_t cell, uint32_t q) {
    put_command(rdram, cell, quad_triangles(4 * q));
}

// Backings: (environment - shade) x primitive + shade, alpha the primitive's.
inline constexpr display_list::CommandWords kShadedCombine =
    display_list::combine({.a = display_list::kInputEnvironment,
                           .b = display_list::kInputShade,
                           .c = display_list::kInputPrimitive,
                           .d = display_list::kInputShade,
                           .alpha_d = display_list::kInputPrimitive});

inline constexpr uint32_t kTextBoxFlag = 8; // the image cache's creation flag of text boxes
inline constexpr int32_t kTexel = 32;       // one texel in s10.5

// The low byte of the element's type.
inline uint32_t parameter_of(const uint8_t* rdram, uint32_t e) {
    return xlate::read(rdram, e, ScreenElement::type) & 0xFF;
}

// The element's grey and alpha, in full or halved for a backing.
inline uint32_t full_colour(const uint8_t* rdram, uint32_t e) {
    const uint32_t g = xlate::read(rdram, e, ScreenElement::grey);
    return display_list::rgba(g, g, g, xlate::read(rdram, e, ScreenElement::alpha));
}
inline uint32_t backing_colour(const uint8_t* rdram, uint32_t e) {
    const uint32_t g = xlate::read(rdram, e, ScreenElement::grey) >> 1;
    return display_list::rgba(g, g, g, xlate::read(rdram, e, ScreenElement::alpha) >> 1u);
}

// Quad 0 darker as a backing, then the full colour and the texture
// combine, some drawers with a pipe sync between the two.
inline void put_backing_then_texture(uint8_t* rdram, uint32_t cell, uint32_t e, bool sync_before_combine) {
    namespace dl = display_list;
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, dl::primitive_colour(backing_colour(rdram, e)));
    put_command(rdram, cell, kShadedCombine);
    put_quad(rdram, cell, 0);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, dl::primitive_colour(full_colour(rdram, e)));
    if (sync_before_combine) {
        put_command(rdram, cell, dl::pipe_sync());
    }
    put_command(rdram, cell, kTexturedCombine);
}

inline constexpr int32_t kTextRows = 14;

// Slots a and b, the right corners of a quad over a text of 14 rows,
// stretched to `width` texels.
inline void put_text_width(uint8_t* rdram, uint32_t cell, uint32_t a, uint32_t b, int32_t width) {
    namespace dl = display_list;
    put_command(rdram, cell, dl::modify_vertex(a, dl::kVertexTexture, dl::half_words(kTexel * width, 0)));
    put_command(rdram, cell,
                dl::modify_vertex(b, dl::kVertexTexture, dl::half_words(kTexel * width, kTexel * kTextRows)));
}

// Text box t on quad q, the quad's right corners stretched to the text's
// width from `wide` texels on; a text the cache cannot give draws nothing.
inline void put_stretched_text(uint8_t* rdram, uint32_t cell, uint32_t t, uint32_t q, int32_t wide) {
    if (t == 0) {
        return;
    }
    const int32_t w = text_box_image(rdram, t).width;
    if (w >= wide) {
        put_text_width(rdram, cell, 4 * q + 1, 4 * q + 3, w);
    }
    put_quad(rdram, cell, q);
}

// ---- The frame's vertex pool ----

inline constexpr uint32_t kWhite = 0xFFFFFFFF;
inline constexpr uint32_t kBlack = 0x000000FF;
struct PoolVertex {
    int32_t x = 0, y = 0, z = 0;
    int32_t s = 0, t = 0; // s10.5
    uint32_t colour = kWhite;
};

inline uint32_t pool_pointer(const uint8_t* rdram) {
    return xlate::read(rdram, kScreenDriver.address, ScreenDriver::vertex_pointer);
}

// Written at the pool's pointer, which moves on by one vertex.
inline void put_pool_vertex(uint8_t* rdram, const PoolVertex& v) {
    using engine::RspVertex;
    const uint32_t at = pool_pointer(rdram);
    xlate::write(rdram, at, RspVertex::x, static_cast<int16_t>(v.x));
    xlate::write(rdram, at, RspVertex::y, static_cast<int16_t>(v.y));
    xlate::write(rdram, at, RspVertex::z, static_cast<int16_t>(v.z));
    xlate::write(rdram, at, RspVertex::flag, uint16_t{0});
    xlate::write(rdram, at, RspVertex::s, static_cast<int16_t>(v.s));
    xlate::write(rdram, at, RspVertex::t, static_cast<int16_t>(v.t));
    xlate::write(rdram, at, RspVertex::red, static_cast<uint8_t>(v.colour >> 24));
    xlate::write(rdram, at, RspVertex::green, static_cast<uint8_t>(v.colour >> 16));
    xlate::write(rdram, at, RspVertex::blue, static_cast<uint8_t>(v.colour >> 8));
    xlate::write(rdram, at, RspVertex::alpha, static_cast<uint8_t>(v.colour));
    xlate::write(rdram, kScreenDriver.address, ScreenDriver::vertex_pointer, at + RspVertex::size);
}

// G_VTX of `count` vertices at `address` into the slots from `first`.
inline void put_vertex_load(uint8_t* rdram, xlate_context* ctx, uint32_t cell, int32_t first, int32_t count,
                            uint32_t address) {
    put_command(rdram, cell, {display_list::vertex_load(first, count), physical(rdram, ctx, address)});
}
// The same for the vertices about to be written at the pool's pointer.
inline void put_pool_load(uint8_t* rdram, xlate_context* ctx, uint32_t cell, int32_t first, int32_t count) {
    put_vertex_load(rdram, ctx, cell, first, count, pool_pointer(rdram));
}

} // namespace brx::front_end
