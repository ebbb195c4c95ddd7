// A name drawn over a strip of vertex pairs: stretched or squeezed to at most
// 154 pixels, its 4-bit texels loaded 160 columns at a time, each chunk drawn
// as the quad between two pairs.
#include <algorithm>

#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/panels.h"
#include "game/rom_data.h"
#include "name_bands.h"
#include "screen_lists.h"
#include "text_box_image.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

constexpr int32_t kChunk = 160;
constexpr int32_t kWidest = 154;
constexpr int32_t kHalfHeight = 10;
constexpr int32_t kTexel = 32; // one texel in s10.5

// The strip's width in pixels and the step between its pairs.
struct Strip {
    int32_t total, step;
};
Strip strip_of(const uint8_t* rdram, int32_t width) {
    if (width < kChunk) {
        return {static_cast<int32_t>(static_cast<double>(width / 2 * 190) / 80.0), kWidest};
    }
    return {kWidest, static_cast<int32_t>(xlate::rd_f64(rdram, rom::kNameStripSpan.address) / width)};
}

void put_pair(uint8_t* rdram, uint32_t cell, uint32_t slot, int32_t x, int32_t y, int32_t s, const TextBoxImage& n) {
    put_corner(rdram, cell, slot, x, y - kHalfHeight);
    put_command(rdram, cell, dl::modify_vertex(slot, dl::kVertexTexture, dl::half_words(s, 0)));
    put_corner(rdram, cell, slot + 1, x, y + kHalfHeight);
    put_command(rdram, cell,
                dl::modify_vertex(slot + 1, dl::kVertexTexture, dl::half_words(s, kTexel * (n.height - 1))));
}

} // namespace

// Over the eight vertex slots and the text palette the caller has loaded: a
// pair every 160 texels, a closing pair at the right end, then the chunks.
extern "C" void func_8009312C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), t = arg(ctx, 1);
    const auto cx = static_cast<int32_t>(arg(ctx, 2)), y = static_cast<int32_t>(arg(ctx, 3));
    const TextBoxImage n = text_box_image(rdram, t);
    const Strip strip = strip_of(rdram, n.width);
    const int32_t x0 = -(strip.total / 2);
    uint32_t pairs = 0;
    for (; kChunk * static_cast<int32_t>(pairs) < n.width; pairs++) {
        const auto k = static_cast<int32_t>(pairs);
        put_pair(rdram, cell, 2 * pairs, cx + x0 + k * strip.step, y, kChunk * kTexel * k, n);
    }
    put_pair(rdram, cell, 2 * pairs, cx + strip.total / 2, y, kTexel * (n.width - 1), n);
    for (uint32_t k = 0; k < pairs; k++) {
        const int32_t a = kChunk * static_cast<int32_t>(k);
        put_name_band(rdram, cell, k, a, std::min(a + kChunk, n.width - 1), n);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009312C, 0x498, func_8009312C);
