// The five words that decide which raster shader can draw a draw call: the
// SetCombine pair, the two other-mode words and the render flags. The same
// bytes reach the GPU as `RenderParams` (shaders/shader_records.h) and key the
// raster shader cache by their hash alone.
#pragma once

#include <cstdint>

#include "shaders/shader_records.h"

namespace Glint {

struct ShaderDescription {
    uint32_t ccL = 0; // SetCombine's first word as the list holds it, opcode byte included
    uint32_t ccH = 0;
    uint32_t omL = 0;
    uint32_t omH = 0; // bits 0-23 of SetOtherMode's first word
    uint32_t flags = 0;

    static ShaderDescription of(const RenderParams& params) {
        return {params.ccL, params.ccH, params.omL, params.omH, params.flags};
    }
    // XXH3-64, seed 0, over the 20 bytes in field order.
    uint64_t hash() const;
    bool operator==(const ShaderDescription&) const = default;
};
static_assert(sizeof(ShaderDescription) == 20 && sizeof(ShaderDescription) == sizeof(RenderParams));

// Bits of `flags`.
namespace RenderFlag {
inline constexpr uint32_t kRect = 1u << 0;
inline constexpr uint32_t kNoDepthClip = 1u << 1;
inline constexpr uint32_t kCulling = 1u << 2;
inline constexpr uint32_t kSmoothShade = 1u << 3;
inline constexpr uint32_t kLinearFiltering = 1u << 4;
inline constexpr uint32_t kBlenderApproximationShift = 5; // two bits
inline constexpr uint32_t kDynamicTiles = 1u << 7;
inline constexpr uint32_t kTMEMOverflow = 1u << 8;
inline constexpr uint32_t kTile0ClampSShift = 9; // two bits each, up to tile1ClampT at 15
inline constexpr uint32_t kUsesTexture0 = 1u << 17;
inline constexpr uint32_t kUsesTexture1 = 1u << 18;
inline constexpr uint32_t kTile0SamplerShift = 19; // four bits each, tile1Sampler at 23
inline constexpr uint32_t kUpscale2D = 1u << 27;
inline constexpr uint32_t kUsesLod = 1u << 28;
inline constexpr uint32_t kUsesHDR = 1u << 29;
inline constexpr uint32_t kSampleCountLog2Shift = 30; // two bits, read by nothing here
} // namespace RenderFlag

// The other-mode fields the raster pipelines and the framebuffer renderer read.
namespace OtherMode {
inline constexpr uint32_t kCycleTypeShift = 20; // of omH: 0 one, 1 two, 2 copy, 3 fill
inline constexpr uint32_t kCycleOne = 0;
inline constexpr uint32_t kCycleTwo = 1;
inline constexpr uint32_t kCycleCopy = 2;
inline constexpr uint32_t kCycleFill = 3;
inline constexpr uint32_t kRGBDitherShift = 6; // of omH, two bits; 2 is noise
inline constexpr uint32_t kDepthSourcePrim = 1u << 2;
inline constexpr uint32_t kDepthCompare = 1u << 4;
inline constexpr uint32_t kDepthUpdate = 1u << 5;
inline constexpr uint32_t kCoverageWrap = 1u << 8;
inline constexpr uint32_t kDepthModeDecal = 3u << 10;
inline constexpr uint32_t kForceBlend = 1u << 14;

inline uint32_t cycleType(uint32_t omH) {
    return (omH >> kCycleTypeShift) & 3;
}
inline bool isDecal(uint32_t omL) {
    return (omL & kDepthModeDecal) == kDepthModeDecal;
}
} // namespace OtherMode

} // namespace Glint
