// Kind 0x70, the share chart: a fan of vertices round the centre, a rim
// vertex every 15 chart units and one more at every boundary, each sector
// in its colour at half alpha but the selected one, which pulses at full
// alpha. The drawer ends the element's list itself.
#include "display_list/commands.h"
#include "element_quads.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/element_drawers.h"
#include "game/front_end/images.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"
#include "game/system_library/trigonometry.h"
#include "menu_words.h"
#include "screen_lists.h"
#include "screen_setup.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

constexpr uint32_t kKseg0 = 0x80000000;
constexpr uint32_t kFanVertices = 31;
constexpr uint32_t kCentreColour = 0x0000FFFF;
constexpr int32_t kRimStep = 15;
constexpr int32_t kRimEnd = 375;
constexpr uint32_t kBoundaries = 7;
constexpr uint32_t kLastSector = 6; // its boundary 0: the chart has six
constexpr uint32_t kNoSeventhColour = 6;
constexpr uint32_t kChartPicture = 218;
constexpr float kRadius = 40.0f;

uint32_t colour_triple(const uint8_t* rdram, uint32_t c) {
    const uint32_t at = rom::kCardTints.address + 3 * c;
    return dl::rgba(xlate::rd_u8(rdram, at), xlate::rd_u8(rdram, at + 1), xlate::rd_u8(rdram, at + 2), 0);
}

float turn(uint8_t* rdram, xlate_context* ctx, xlate_func_t* fn, float angle) {
    ctx->f12.fl = angle;
    fn(rdram, ctx);
    return ctx->f0.fl;
}

// A rim vertex at chart position v.
void put_rim(uint8_t* rdram, xlate_context* ctx, int32_t v, uint32_t colour) {
    const auto angle =
        static_cast<float>(static_cast<double>(v) * xlate::rd_f64(rdram, rom::kChartAngleFactor.address) /
                           xlate::rd_f64(rdram, rom::kChartAngleDivisor.address));
    // trunc.w and a wrapping negate, as the console converts and subtracts.
    const int32_t x = xlate::trunc_w(kRadius * turn(rdram, ctx, func_8001C970, angle));
    const auto y = static_cast<int32_t>(
        0u - static_cast<uint32_t>(xlate::trunc_w(kRadius * turn(rdram, ctx, func_8001CB30, angle))));
    put_pool_vertex(rdram, {.x = x, .y = y, .colour = colour});
}

int32_t boundary(const uint8_t* rdram, uint32_t k) {
    return xlate::read(rdram, kChartBoundaries.address, ChartBoundaries::boundary[k]);
}

// Sector i's colour: pulsing at full alpha when selected, else at half.
uint32_t sector_colour(uint8_t* rdram, xlate_context* ctx, uint32_t i, uint32_t a) {
    const uint32_t c = colour_triple(rdram, i);
    if (static_cast<int32_t>(i) + 1 != menu::cursor_of(rdram, kScreens.at(kChartScreen))) {
        return c | (a >> 1);
    }
    const auto pulsed = [&](uint32_t shift) { return call(func_8009CD90, rdram, ctx, (c >> shift) & 0xFF) & 0xFF; };
    return dl::rgba(pulsed(24), pulsed(16), pulsed(8), a);
}

void put_fan(uint8_t* rdram, xlate_context* ctx, uint32_t a) {
    uint32_t k = 0;
    uint32_t i = xlate::rd_u8(rdram, rom::kPieOrder.address);
    // Before the first boundary the rim takes sector 0's colour.
    uint32_t colour = colour_triple(rdram, i) | (a >> 1);
    int32_t pos = 0;
    while (pos < kRimEnd) {
        if (k < kBoundaries && boundary(rdram, k) <= pos) {
            const int32_t at = boundary(rdram, k);
            colour = sector_colour(rdram, ctx, i, a);
            k++;
            i = xlate::rd_u8(rdram, rom::kPieOrder.address + k);
            if (k == kLastSector && boundary(rdram, kLastSector) == 0) {
                k++;
                i = kNoSeventhColour;
                colour = colour_triple(rdram, kNoSeventhColour) | (a >> 1);
            }
            put_rim(rdram, ctx, at, colour);
            continue;
        }
        put_rim(rdram, ctx, pos, colour);
        pos += kRimStep;
    }
}

} // namespace

// (c) v0 = c darkened towards half below pulse level 128, brightened
// towards white above it.
extern "C" void func_8009CD90(uint8_t* rdram, xlate_context* ctx) {
    const auto c = static_cast<int32_t>(arg(ctx, 0));
    const int32_t b = xlate::read(rdram, kScreenDriver.address, ScreenDriver::pulse);
    const int32_t v = b < 128 ? c * (b + 128) / 255 : c + (255 - c) * (b - 128) / 255;
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(v));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009CD90, 0xC0, func_8009CD90);

extern "C" void func_8009CE50(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    xlate::write(rdram, kChartDraws, xlate::read(rdram, kChartDraws) + 1);
    put_pool_load(rdram, ctx, cell, 0, kFanVertices);
    put_pool_vertex(rdram, {.colour = kCentreColour});
    put_fan(rdram, ctx, xlate::read(rdram, e, ScreenElement::alpha));
    const uint32_t triangles = xlate::read(rdram, placement_of(rdram, e), ElementPlacement::display_list);
    put_command(rdram, cell, dl::call_list(triangles ^ kKseg0));
    call(func_800B7344, rdram, ctx, cell, kChartPicture);
    put_command(rdram, cell, dl::call_list(rom::kChartOverlayList.address & 0x1FFFFFFF));
    put_command(rdram, cell, dl::end_list());
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009CE50, 0x470, func_8009CE50);
