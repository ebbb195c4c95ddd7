/*
 * Creates and releases the ten samplers of a set by walking kSamplerMembers, so both functions
 * depend on the order of that table.
 */
#include <limits>

#include "shaders/sampler_set.h"

namespace Glint {

using strata::RenderTextureAddressMode;

void createSamplerSet(SamplerSet& set, strata::RenderDevice& device, strata::RenderFilter filter, bool anisotropy) {
    constexpr RenderTextureAddressMode W = RenderTextureAddressMode::WRAP;
    constexpr RenderTextureAddressMode M = RenderTextureAddressMode::MIRROR;
    constexpr RenderTextureAddressMode C = RenderTextureAddressMode::CLAMP;
    constexpr RenderTextureAddressMode B = RenderTextureAddressMode::BORDER;
    // Row i describes the sampler stored through kSamplerMembers[i], so the orders must match: row
    // 5, {M, C}, goes to mirrorClamp.
    constexpr RenderTextureAddressMode modes[10][2] = {{W, W}, {W, M}, {W, C}, {M, W}, {M, M},
                                                       {M, C}, {C, W}, {C, M}, {C, C}, {B, B}};
    strata::RenderSamplerDesc desc;
    desc.minFilter = filter;
    desc.magFilter = filter;
    desc.mipmapMode = strata::RenderMipmapMode::LINEAR;
    desc.addressW = C;
    desc.mipLODBias = -0.25f;
    desc.maxAnisotropy = 16;
    desc.anisotropyEnabled = anisotropy;
    desc.comparisonEnabled = false;
    desc.borderColor = strata::RenderBorderColor::OPAQUE_BLACK;
    desc.minLOD = 0.0f;
    desc.maxLOD = std::numeric_limits<float>::max();
    // One description serves all ten samplers; only U and V change between calls.
    for (int i = 0; i < 10; i++) {
        desc.addressU = modes[i][0];
        desc.addressV = modes[i][1];
        set.*kSamplerMembers[i] = device.createSampler(desc);
    }
}

void releaseSamplerSet(SamplerSet& set) {
    // Counts down to 0, so i must be signed for the loop to end.
    for (int i = 9; i >= 0; i--) {
        (set.*kSamplerMembers[i]).reset();
    }
}

} // namespace Glint
