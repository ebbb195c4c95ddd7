#include "strata/render_records.h"

namespace strata {

namespace {

// Bytes per texel, or per 4 x 4 block from BC1_TYPELESS on; indexed by format.
constexpr uint8_t kFormatBytes[kRenderFormatCount] = {
    1,                    // NONE
    16, 16, 16, 16,       // R32G32B32A32
    12, 12, 12, 12,       // R32G32B32
    8,  8,  8,  8,  8, 8, // R16G16B16A16
    8,  8,  8,  8,        // R32G32
    4,  4,  4,  4,  4,    // R8G8B8A8
    4,                    // B8G8R8A8_UNORM
    4,  4,  4,  4,  4, 4, // R16G16
    4,                    // R32_TYPELESS
    4,                    // D32_FLOAT
    8,                    // D32_FLOAT_S8_UINT
    4,  4,  4,            // R32_FLOAT, R32_UINT, R32_SINT
    2,  2,  2,  2,  2,    // R8G8
    2,  2,                // R16_TYPELESS, R16_FLOAT
    2,                    // D16_UNORM
    2,  2,  2,  2,        // R16_UNORM .. R16_SINT
    1,  1,  1,  1,  1,    // R8
    8,  8,  8,            // BC1
    16, 16, 16,           // BC2
    16, 16, 16,           // BC3
    8,  8,  8,            // BC4
    16, 16, 16,           // BC5
    16, 16, 16,           // BC6H
    16, 16, 16,           // BC7
};

} // namespace

uint32_t RenderFormatSize(RenderFormat format) {
    const uint32_t index = uint32_t(format);
    return index < kRenderFormatCount ? kFormatBytes[index] : 1;
}

bool isBlockCompressed(RenderFormat format) {
    return format >= RenderFormat::BC1_TYPELESS && format <= RenderFormat::BC7_UNORM_SRGB;
}

bool hasStencil(RenderFormat format) {
    return format == RenderFormat::D32_FLOAT_S8_UINT;
}

} // namespace strata
