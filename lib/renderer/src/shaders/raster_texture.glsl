// Texel 0 and texel 1 of a raster pixel from the draw's tiles, as the RDP
// samples them: the tile coordinate from the interpolated S and T (shift,
// minus uls/ult, clamp to lrs/lrt, mirror, wrap by the mask), the texels from
// the decoded texture, from one of the eighteen fixed samplers when the tile
// fits one, or from the raw TMEM bytes, then point, three-point or bilinear
// filtering and the level of detail over the tile chain.
//
// Rounding choices, which the CPU reference of the tests follows:
// - a pixel samples at its upper-left corner (the RDP steps S and T from the
//   primitive's start, not the pixel centre), which the draws' half-pixel
//   placement brings to the pixel centre; without `upscale2D` at the native
//   pixel's corner, with it at the output pixel's;
// - S and T become s10.5 by floor(v * 32 + 1/64), so interpolation noise
//   below a 64th of a step never moves a texel;
// - shifts round towards minus infinity (arithmetic shifts); a clamp holds
//   the s10.5 value to [0, (lr - ul) << 3], so the fraction is 0 at either
//   edge;
// - the three-point and bilinear weights are the five fraction bits over 32;
// - copy mode is a point fetch through the same tile arithmetic;
// - LOD: the largest of |dS/dx|, |dT/dx|, |dS/dy|, |dT/dy| per native pixel
//   (per output pixel with `usesLod`), s10.5, at least the primitive LOD
//   minimum; tile = floor(log2(lod)), fraction = lod / 2^tile - 1 over 256.
// Straight-line code: no loops.
#ifndef RASTER_TEXTURE_GLSL
#define RASTER_TEXTURE_GLSL

const uint kRenderFlagLinearFiltering = 1u << 4;
const uint kRenderFlagDynamicTiles = 1u << 7;
const uint kRenderFlagTMEMOverflow = 1u << 8;
const uint kRenderFlagTile0ClampShift = 9u;
const uint kRenderFlagTile0SamplerShift = 19u;
const uint kRenderFlagUpscale2D = 1u << 27;
const uint kRenderFlagUsesLod = 1u << 28;

const uint kOmHTextureLOD = 1u << 16;
const uint kOmHTextureSharpen = 1u << 17;
const uint kOmHTextureDetail = 1u << 18;
const uint kOmHTextureFilterShift = 12u;

const uint kGPUTileShiftHalf = 1u << 5;
const uint kGPUTileRawTMEM = 1u << 6;
// The texture array never holds more; a larger index reads slot 0.
const uint kMaxTextureIndex = 8191u;

const uint kFilterPoint = 0u;
const uint kFilterThreePoint = 1u;
const uint kFilterBilinear = 2u;

// The raw TMEM texture the next tmemTexel call reads.
uint rasterTmemIndex = 0u;

uint tmemByte(uint address) {
    return texelFetch(gTMEM[nonuniformEXT(rasterTmemIndex)], int(address & 0xFFFu), 0).r & 0xFFu;
}

#include "tmem_texel.glsl"

// A pixel's sampling point and its steps per native pixel, in texels.
struct TexturePoint {
    vec2 uv;
    vec2 dx;
    vec2 dy;
};

// Called in uniform control flow: it takes the derivatives.
TexturePoint texturePoint(const RenderParams rp, vec4 position, vec2 uv) {
    const vec2 dx = dFdx(uv);
    const vec2 dy = dFdy(uv);
    const float scale = fbParams.resolutionScale.x > 0.0 ? fbParams.resolutionScale.x : 1.0;
    // Draws are placed half a target pixel right and down, so a pixel's
    // centre sees the value at its upper-left corner; without upscaling the
    // pixel takes its native pixel's.
    vec2 offset = vec2(0.0);
    if ((rp.flags & kRenderFlagUpscale2D) == 0u) {
        offset = floor((position.xy - 0.5) / scale) * scale + 0.5 - position.xy;
    }
    TexturePoint p;
    p.uv = uv + dx * offset.x + dy * offset.y;
    const bool perOutput = (rp.flags & kRenderFlagUsesLod) != 0u;
    p.dx = perOutput ? dx : dx * scale;
    p.dy = perOutput ? dy : dy * scale;
    return p;
}

// One axis of the tile arithmetic: the s10.5 coordinate after the shift and
// the subtraction of ul, clamped when cm asks; `c` is the integer texel.
int tileAxisFixed(int coord, float shift, float ul, float lr, uint cm) {
    int v = int(floor(float(coord) * shift)) - (int(ul) << 3);
    if ((cm & 2u) != 0u) {
        v = clamp(v, 0, max(int(lr) - int(ul), 0) << 3);
    }
    return v;
}

// Mirror and wrap of an integer texel by the mask (a power of two, 0 none).
int tileAxisWrap(int c, int mask, uint cm) {
    if (mask == 0) {
        return c;
    }
    if ((cm & 1u) != 0u && (c & mask) != 0) {
        c = ~c;
    }
    return c & (mask - 1);
}

// The second texel of a clamped axis stays at the edge.
int tileAxisNext(int c, float ul, float lr, uint cm) {
    return (cm & 2u) != 0u ? min(c + 1, max(int(lr) - int(ul), 0) >> 2) : c + 1;
}

// The clamp bits and the fixed sampler of the texel slot's tile: from the
// description unless the tiles are read per draw.
uvec2 tileClampBits(const RenderParams rp, const RDPTile t, uint slot) {
    if ((rp.flags & kRenderFlagDynamicTiles) != 0u) {
        return uvec2(uint(t.cms), uint(t.cmt));
    }
    const uint bits = rp.flags >> (kRenderFlagTile0ClampShift + slot * 4u);
    return uvec2(bits & 3u, (bits >> 2) & 3u) | uvec2(t.masks == 0 ? 2u : 0u, t.maskt == 0 ? 2u : 0u);
}

uint tileSamplerIndex(const RenderParams rp, const RDPTile t, uint slot) {
    if ((rp.flags & kRenderFlagDynamicTiles) != 0u) {
        return t.nativeSampler & 15u;
    }
    return (rp.flags >> (kRenderFlagTile0SamplerShift + slot * 4u)) & 15u;
}

// A texel of the tile's texture at native tile texel c.
vec4 tileTexel(const RDPTile t, const GPUTile g, uint textureIndex, bool raw, uint tlut, ivec2 c) {
    if (raw) {
        rasterTmemIndex = textureIndex;
        return tmemTexel(uvec2(c) & 0xFFFFu, uint(t.fmt), uint(t.siz), uint(t.address), uint(t.stride), tlut,
                         uint(t.palette));
    }
    const ivec2 size = max(ivec2(g.textureDimensions.xy), ivec2(1));
    // A scaled texture's texel at the native texel's centre (its corner with
    // the shift-half bit); an axis whose ul is not scaled takes it back.
    const vec2 centre = (g.flags & kGPUTileShiftHalf) != 0u ? vec2(0.0) : vec2(0.5);
    const vec2 ul = vec2(t.uls, t.ult) / 4.0;
    ivec2 at = ivec2(floor((vec2(c) + centre) * g.tcScale + ul * (g.tcScale - g.ulScale)));
    at = ivec2((uvec2(at) >> g.texelShift) & g.texelMask);
    return texelFetch(gTextures[nonuniformEXT(textureIndex)], clamp(at, ivec2(0), size - 1), 0);
}

// The fixed sampler `index` (1 to 9: 1 + 3 * S + T, 0 wrap, 1 mirror,
// 2 clamp), linear or nearest.
vec4 nativeSample(uint textureIndex, uint index, bool linear, vec2 coord) {
    const uint k = index - 1u + (linear ? 0u : 9u);
    switch (k) {
    case 0u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gLinearWrapWrapSampler), coord, 0.0);
    case 1u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gLinearWrapMirrorSampler), coord, 0.0);
    case 2u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gLinearWrapClampSampler), coord, 0.0);
    case 3u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gLinearMirrorWrapSampler), coord, 0.0);
    case 4u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gLinearMirrorMirrorSampler), coord, 0.0);
    case 5u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gLinearMirrorClampSampler), coord, 0.0);
    case 6u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gLinearClampWrapSampler), coord, 0.0);
    case 7u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gLinearClampMirrorSampler), coord, 0.0);
    case 8u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gLinearClampClampSampler), coord, 0.0);
    case 9u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gNearestWrapWrapSampler), coord, 0.0);
    case 10u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gNearestWrapMirrorSampler), coord, 0.0);
    case 11u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gNearestWrapClampSampler), coord, 0.0);
    case 12u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gNearestMirrorWrapSampler), coord, 0.0);
    case 13u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gNearestMirrorMirrorSampler), coord, 0.0);
    case 14u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gNearestMirrorClampSampler), coord, 0.0);
    case 15u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gNearestClampWrapSampler), coord, 0.0);
    case 16u: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gNearestClampMirrorSampler), coord, 0.0);
    default: return textureLod(sampler2D(gTextures[nonuniformEXT(textureIndex)], gNearestClampClampSampler), coord, 0.0);
    }
}

// The RDP's three-point filter over the texel's two neighbours nearest the
// sampling point; f is the fraction in 32nds.
vec4 threePoint(vec4 t00, vec4 t10, vec4 t01, vec4 t11, ivec2 f) {
    if (f.x + f.y < 32) {
        return t00 + (t10 - t00) * (float(f.x) / 32.0) + (t01 - t00) * (float(f.y) / 32.0);
    }
    return t11 + (t01 - t11) * (float(32 - f.x) / 32.0) + (t10 - t11) * (float(32 - f.y) / 32.0);
}

vec4 bilinear(vec4 t00, vec4 t10, vec4 t01, vec4 t11, ivec2 f) {
    const vec2 w = vec2(f) / 32.0;
    return mix(mix(t00, t10, w.x), mix(t01, t11, w.x), w.y);
}

// One texel of the call's tile `tileSlot` (0 to rdpTileCount - 1) for the
// combiner's texel slot `slot` (0 or 1).
vec4 sampleTile(const RenderParams rp, const RenderIndices ri, uint tileSlot, uint slot, ivec2 st, uint filterMode) {
    const uint index = ri.rdpTileIndex + tileSlot;
    const RDPTile t = rdpTiles[index];
    const GPUTile g = gpuTiles[index];
    const uint textureIndex = g.textureIndex > kMaxTextureIndex ? 0u : g.textureIndex;
    const uvec2 cm = tileClampBits(rp, t, slot);
    const bool raw = (rp.flags & kRenderFlagTMEMOverflow) != 0u && (g.flags & kGPUTileRawTMEM) != 0u;
    const uint tlut = rp.omH & 0xC000u;
    const ivec2 v = ivec2(tileAxisFixed(st.x, t.shifts, t.uls, t.lrs, cm.x),
                          tileAxisFixed(st.y, t.shiftt, t.ult, t.lrt, cm.y));
    const uint native = tileSamplerIndex(rp, t, slot);
    if (!raw && native != 0u && filterMode != kFilterThreePoint && all(equal(g.tcScale, vec2(1.0)))) {
        // The tile's clamp span is its mask: the fixed sampler wraps as the
        // tile arithmetic does.
        const vec2 size = max(g.textureDimensions.xy, vec2(1.0));
        const vec2 texels = vec2(v) / 32.0 + (filterMode == kFilterBilinear ? 0.5 : 1.0 / 64.0);
        return nativeSample(textureIndex, native, filterMode == kFilterBilinear, texels / size);
    }
    const ivec2 c = v >> 5;
    const ivec2 f = filterMode == kFilterPoint ? ivec2(0) : (v & 31);
    const int s0 = tileAxisWrap(c.x, t.masks, cm.x);
    const int t0 = tileAxisWrap(c.y, t.maskt, cm.y);
    const vec4 t00 = tileTexel(t, g, textureIndex, raw, tlut, ivec2(s0, t0));
    if (filterMode == kFilterPoint) {
        return t00;
    }
    const int s1 = tileAxisWrap(tileAxisNext(c.x, t.uls, t.lrs, cm.x), t.masks, cm.x);
    const int t1 = tileAxisWrap(tileAxisNext(c.y, t.ult, t.lrt, cm.y), t.maskt, cm.y);
    const vec4 t10 = tileTexel(t, g, textureIndex, raw, tlut, ivec2(s1, t0));
    const vec4 t01 = tileTexel(t, g, textureIndex, raw, tlut, ivec2(s0, t1));
    const vec4 t11 = tileTexel(t, g, textureIndex, raw, tlut, ivec2(s1, t1));
    return filterMode == kFilterBilinear ? bilinear(t00, t10, t01, t11, f) : threePoint(t00, t10, t01, t11, f);
}

// The level of detail: the two tiles it picks and its fraction, over 255.
struct TextureLod {
    uint tile0;
    uint tile1;
    float fraction;
};

TextureLod lodTiles(const RenderParams rp, const RDPParams p, const TexturePoint point, uint tileCount) {
    const vec2 m = max(abs(point.dx), abs(point.dy));
    int lod = int(min(max(m.x, m.y) * 32.0, 32767.0));
    lod = max(lod, int(p.primLOD.y * 32.0 + 0.5));
    const bool sharpen = (rp.omH & kOmHTextureSharpen) != 0u;
    const bool detail = (rp.omH & kOmHTextureDetail) != 0u;
    const int maxLevel = int(tileCount) - 1;
    const bool magnify = lod < 32;
    int level = magnify ? 0 : findMSB(lod >> 5);
    int fraction = magnify ? ((sharpen || detail) ? lod << 3 : 0) : (((lod << 3) >> level) & 0xFF);
    if (!magnify && level >= maxLevel) {
        level = maxLevel;
        fraction = (sharpen || detail) ? fraction : 0xFF;
    }
    TextureLod l;
    if (detail) {
        l.tile0 = magnify ? 0u : uint(min(level + 1, maxLevel));
        l.tile1 = magnify ? 1u : uint(min(level + 2, maxLevel));
    } else {
        l.tile0 = uint(level);
        l.tile1 = uint(min(level + 1, maxLevel));
    }
    l.tile1 = min(l.tile1, uint(maxLevel));
    l.fraction = float(fraction & 0xFF) / 255.0;
    if (sharpen && magnify) {
        l.fraction = -l.fraction;
    }
    return l;
}

// Texel 0, texel 1 and the LOD fraction of a pixel.
void textureTexels(const RenderParams rp, const RDPParams p, uint renderIndex, const TexturePoint point,
                   out vec4 texel0, out vec4 texel1, out float lodFraction) {
    const RenderIndices ri = instanceRenderIndices[renderIndex];
    texel0 = vec4(0.0);
    texel1 = vec4(0.0);
    lodFraction = 0.0;
    if (ri.rdpTileCount == 0u) {
        return;
    }
    const uint cycle = (rp.omH >> 20) & 3u;
    const uint field = (rp.omH >> kOmHTextureFilterShift) & 3u;
    uint filterMode = kFilterPoint;
    if (cycle != kCycleCopy && field != 0u) {
        filterMode = (rp.flags & kRenderFlagLinearFiltering) != 0u ? kFilterBilinear : kFilterThreePoint;
    }
    const ivec2 st = ivec2(floor(point.uv * 32.0 + 1.0 / 64.0));
    uint tile0 = 0u;
    uint tile1 = ri.rdpTileCount > 1u ? 1u : 0u;
    if ((rp.omH & kOmHTextureLOD) != 0u && cycle != kCycleCopy && ri.rdpTileCount > 1u) {
        const TextureLod l = lodTiles(rp, p, point, ri.rdpTileCount);
        tile0 = l.tile0;
        tile1 = l.tile1;
        lodFraction = l.fraction;
    }
    texel0 = sampleTile(rp, ri, tile0, 0u, st, filterMode);
    texel1 = ri.rdpTileCount > 1u ? sampleTile(rp, ri, tile1, 1u, st, filterMode) : texel0;
}
#endif
