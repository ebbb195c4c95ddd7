// The raster pixel arithmetic behind every raster pixel module: the colour
// combiner, alpha compare and coverage, the blender with the memory colour
// carried through dual-source blending, dithering, copy and fill, over the
// texels of raster_texture.glsl. The caller supplies getRenderParams and the
// entry point. Straight-line code only: the specialisable modules must fold to
// no loops.
#include "common.glsl"
#include "raster_interface.glsl"
#include "raster_texture.glsl"

const uint kCycleOne = 0u;
const uint kCycleTwo = 1u;
const uint kCycleFill = 3u;

const uint kRenderFlagCulling = 1u << 2;
const uint kRenderFlagSmoothShade = 1u << 3;
const uint kRenderFlagUsesHDR = 1u << 29;

const uint kOmAlphaCompare = 1u << 0;
const uint kOmDitherAlpha = 1u << 1;
const uint kOmCoverageAdd = 1u << 8;
const uint kOmCoverageTimesAlpha = 1u << 12;
const uint kOmAlphaCoverageSelect = 1u << 13;
const uint kOmForceBlend = 1u << 14;

// What a cycle's selectors can read, gathered once per pixel.
struct CombinerInputs {
    vec4 texel0;
    vec4 texel1;
    vec4 prim;
    vec4 shade;
    vec4 env;
    vec3 keyCenter;
    vec3 keyScale;
    float k4;
    float k5;
    float lodFraction;
    float primLodFraction;
    float noise;
};

// The fill word as the colour image holds it: one 32-bit pixel, or two
// 16-bit ones with the even pixel in the high half. `x` is a framebuffer
// pixel column.
vec4 fillColorAt(uint x) {
    const uint word = rasterParams.fillColor;
    if (rasterParams.colorSiz == 3u) {
        return vec4(uvec4(word >> 24, word >> 16, word >> 8, word) & 0xFFu) / 255.0;
    }
    const uint pixel = (x & 1u) == 0u ? word >> 16 : word & 0xFFFFu;
    const uvec3 q = uvec3(pixel >> 11, pixel >> 6, pixel >> 1) & 0x1Fu;
    return vec4(vec3((q << 3) | (q >> 2)) / 255.0, float(pixel & 1u));
}

vec3 combinerA(uint s, vec4 combined, CombinerInputs i) {
    switch (s) {
    case 0u: return combined.rgb;
    case 1u: return i.texel0.rgb;
    case 2u: return i.texel1.rgb;
    case 3u: return i.prim.rgb;
    case 4u: return i.shade.rgb;
    case 5u: return i.env.rgb;
    case 6u: return vec3(1.0);
    case 7u: return vec3(i.noise);
    default: return vec3(0.0);
    }
}

vec3 combinerB(uint s, vec4 combined, CombinerInputs i) {
    switch (s) {
    case 0u: return combined.rgb;
    case 1u: return i.texel0.rgb;
    case 2u: return i.texel1.rgb;
    case 3u: return i.prim.rgb;
    case 4u: return i.shade.rgb;
    case 5u: return i.env.rgb;
    case 6u: return i.keyCenter;
    case 7u: return vec3(i.k4);
    default: return vec3(0.0);
    }
}

vec3 combinerC(uint s, vec4 combined, CombinerInputs i) {
    switch (s) {
    case 0u: return combined.rgb;
    case 1u: return i.texel0.rgb;
    case 2u: return i.texel1.rgb;
    case 3u: return i.prim.rgb;
    case 4u: return i.shade.rgb;
    case 5u: return i.env.rgb;
    case 6u: return i.keyScale;
    case 7u: return vec3(combined.a);
    case 8u: return vec3(i.texel0.a);
    case 9u: return vec3(i.texel1.a);
    case 10u: return vec3(i.prim.a);
    case 11u: return vec3(i.shade.a);
    case 12u: return vec3(i.env.a);
    case 13u: return vec3(i.lodFraction);
    case 14u: return vec3(i.primLodFraction);
    case 15u: return vec3(i.k5);
    default: return vec3(0.0);
    }
}

vec3 combinerD(uint s, vec4 combined, CombinerInputs i) {
    switch (s) {
    case 0u: return combined.rgb;
    case 1u: return i.texel0.rgb;
    case 2u: return i.texel1.rgb;
    case 3u: return i.prim.rgb;
    case 4u: return i.shade.rgb;
    case 5u: return i.env.rgb;
    case 6u: return vec3(1.0);
    default: return vec3(0.0);
    }
}

// A, B and D of the alpha combiner; C differs only in 0 and 6.
float combinerAlpha(uint s, vec4 combined, CombinerInputs i) {
    switch (s) {
    case 0u: return combined.a;
    case 1u: return i.texel0.a;
    case 2u: return i.texel1.a;
    case 3u: return i.prim.a;
    case 4u: return i.shade.a;
    case 5u: return i.env.a;
    case 6u: return 1.0;
    default: return 0.0;
    }
}

float combinerAlphaC(uint s, vec4 combined, CombinerInputs i) {
    if (s == 0u) {
        return i.lodFraction;
    } else if (s == 6u) {
        return i.primLodFraction;
    }
    return s == 7u ? 0.0 : combinerAlpha(s, combined, i);
}

// One cycle of (A - B) * C + D; cycle 0 from the SetCombine words' first
// selectors, cycle 1 from the second.
vec4 combineCycle(uint ccL, uint ccH, uint cycle, vec4 combined, CombinerInputs i) {
    uint a, b, c, d, aa, ab, ac, ad;
    if (cycle == 0u) {
        a = (ccL >> 20) & 0xFu;
        c = (ccL >> 15) & 0x1Fu;
        aa = (ccL >> 12) & 7u;
        ac = (ccL >> 9) & 7u;
        b = (ccH >> 28) & 0xFu;
        d = (ccH >> 15) & 7u;
        ab = (ccH >> 12) & 7u;
        ad = (ccH >> 9) & 7u;
    } else {
        a = (ccL >> 5) & 0xFu;
        c = ccL & 0x1Fu;
        b = (ccH >> 24) & 0xFu;
        aa = (ccH >> 21) & 7u;
        ac = (ccH >> 18) & 7u;
        d = (ccH >> 6) & 7u;
        ab = (ccH >> 3) & 7u;
        ad = ccH & 7u;
    }
    const vec3 rgb = (combinerA(a, combined, i) - combinerB(b, combined, i)) * combinerC(c, combined, i) +
                     combinerD(d, combined, i);
    const float alpha = (combinerAlpha(aa, combined, i) - combinerAlpha(ab, combined, i)) *
                            combinerAlphaC(ac, combined, i) +
                        combinerAlpha(ad, combined, i);
    return clamp(vec4(rgb, alpha), 0.0, 1.0);
}

// A blender colour as a part that the shader knows plus a weight of the
// memory colour, which only the dual-source blend can add.
struct BlendTerm {
    vec3 rgb;
    float memory;
};

BlendTerm blendColorInput(uint s, BlendTerm pixel, vec4 blendColor, vec4 fogColor) {
    switch (s) {
    case 0u: return pixel;
    case 1u: return BlendTerm(vec3(0.0), 1.0);
    case 2u: return BlendTerm(blendColor.rgb, 0.0);
    default: return BlendTerm(fogColor.rgb, 0.0);
    }
}

float blendAlphaA(uint s, float pixelAlpha, float fogAlpha, float shadeAlpha) {
    switch (s) {
    case 0u: return pixelAlpha;
    case 1u: return fogAlpha;
    case 2u: return shadeAlpha;
    default: return 0.0;
    }
}

// The memory alpha is the stored coverage, which the target does not keep
// apart from alpha: it counts as full.
float blendAlphaB(uint s, float a) {
    switch (s) {
    case 0u: return 1.0 - a;
    case 1u: return 1.0;
    case 2u: return 1.0;
    default: return 0.0;
    }
}

// One blender cycle (P * A + M * B) / (A + B); without `full` the cycle
// passes P on, as the RDP does inside a primitive without force blend.
BlendTerm blendCycle(uint omL, uint cycle, bool full, BlendTerm pixel, float pixelAlpha, float shadeAlpha,
                     RDPParams p) {
    const uint shift = cycle == 0u ? 0u : 2u;
    const uint sp = (omL >> (30u - shift)) & 3u;
    const uint sa = (omL >> (26u - shift)) & 3u;
    const uint sm = (omL >> (22u - shift)) & 3u;
    const uint sb = (omL >> (18u - shift)) & 3u;
    const BlendTerm P = blendColorInput(sp, pixel, p.blendColor, p.fogColor);
    if (!full) {
        return P;
    }
    const BlendTerm M = blendColorInput(sm, pixel, p.blendColor, p.fogColor);
    const float a = blendAlphaA(sa, pixelAlpha, p.fogColor.a, shadeAlpha);
    const float b = blendAlphaB(sb, a);
    if (a + b <= 0.0) {
        return P;
    }
    return BlendTerm((P.rgb * a + M.rgb * b) / (a + b), (P.memory * a + M.memory * b) / (a + b));
}

// An 8-bit channel plus the dither value, cut to the five bits the console's
// colour targets keep and widened again.
float ditherChannel(float value, uint d) {
    const uint q = min(uint(value * 255.0 + 0.5) + d, 255u) >> 3;
    return float((q << 3) | (q >> 2)) / 255.0;
}

bool RasterPS(const RenderParams rp, vec4 position, vec2 uv, vec4 smoothColor, vec4 flatColor, bool ubershader,
              out vec4 resultColor, out vec4 resultBlend) {
    resultColor = vec4(0.0);
    resultBlend = vec4(0.0, 0.0, 0.0, 1.0);
    const uint renderIndex = rasterParams.renderIndex;
    const TexturePoint point = texturePoint(rp, position, uv);
    if (ubershader && (rp.flags & (kRenderFlagCulling | kRenderFlagRect)) == kRenderFlagCulling && gl_FrontFacing) {
        return false;
    }
    const uint instance = instanceRenderIndices[renderIndex].instanceIndex;
    const RDPParams p = instanceRDPParams[instance];
    const uint cycle = (rp.omH >> 20) & 3u;
    const uvec2 pixel = uvec2(position.xy);
    const uint random = initRand(frParams.frameCount, (pixel.y << 16) | (pixel.x & 0xFFFFu));

    CombinerInputs i;
    textureTexels(rp, p, renderIndex, point, i.texel0, i.texel1, i.lodFraction);
    i.prim = p.primColor;
    i.shade = (rp.flags & kRenderFlagSmoothShade) != 0u ? smoothColor : flatColor;
    i.env = p.envColor;
    i.keyCenter = p.keyCenter;
    i.keyScale = p.keyScale;
    i.k4 = float(p.convertK[4]) / 255.0;
    i.k5 = float(p.convertK[5]) / 255.0;
    i.primLodFraction = p.primLOD.x;
    i.noise = float((random >> 8) & 0xFFu) / 255.0;

    vec4 color;
    BlendTerm blended = BlendTerm(vec3(0.0), 0.0);
    bool compare = (rp.omL & kOmAlphaCompare) != 0u;
    float coverage = 1.0;
    if (cycle == kCycleCopy) {
        color = i.texel0;
        blended.rgb = color.rgb;
    } else if (cycle == kCycleFill) {
        // Fills of one value are clears; fill triangles and 16-bit fills of
        // two colours get here. The column is the framebuffer's, not the
        // scaled target's.
        const float scale = fbParams.resolutionScale.x > 0.0 ? fbParams.resolutionScale.x : 1.0;
        color = fillColorAt(uint(position.x / scale));
        blended.rgb = color.rgb;
        compare = false;
    } else {
        color = combineCycle(rp.ccL, rp.ccH, 0u, vec4(0.0), i);
        if (cycle == kCycleTwo) {
            color = combineCycle(rp.ccL, rp.ccH, 1u, color, i);
        }
        if ((rp.omL & kOmCoverageTimesAlpha) != 0u) {
            coverage *= color.a;
        }
        if (floor(coverage * 8.0) < 1.0) {
            return false;
        }
        const float pixelAlpha = (rp.omL & kOmAlphaCoverageSelect) != 0u ? coverage : color.a;
        const bool force = (rp.omL & kOmForceBlend) != 0u;
        blended = BlendTerm(color.rgb, 0.0);
        if (cycle == kCycleTwo) {
            blended = blendCycle(rp.omL, 0u, true, blended, pixelAlpha, i.shade.a, p);
            blended = blendCycle(rp.omL, 1u, force, blended, pixelAlpha, i.shade.a, p);
        } else {
            blended = blendCycle(rp.omL, 0u, force, blended, pixelAlpha, i.shade.a, p);
        }
    }
    if (compare) {
        const bool noise = (rp.omL & kOmDitherAlpha) != 0u;
        const float threshold = noise ? float(random >> 24) / 255.0 : p.blendColor.a;
        if (color.a < threshold) {
            return false;
        }
    }

    // The blend state adds memory * (1 - factor) to colour * factor.
    const float factor = 1.0 - blended.memory;
    vec3 rgb = factor > 0.0 ? clamp(blended.rgb / factor, 0.0, 1.0) : vec3(0.0);
    const bool fill = cycle == kCycleFill;
    float alpha = !fill && (rp.omL & (kOmCoverageAdd | kOmAlphaCoverageSelect)) != 0u ? coverage : color.a;
    if (!fill && (rp.flags & kRenderFlagUsesHDR) == 0u) {
        const uint rgbSelect = (rp.omH >> 6) & 3u;
        const uint alphaSelect = (rp.omH >> 4) & 3u;
        if (rgbSelect != 3u) {
            const uint d = ditherValue(rgbSelect, pixel, random);
            rgb = vec3(ditherChannel(rgb.r, d), ditherChannel(rgb.g, d), ditherChannel(rgb.b, d));
        }
        if (alphaSelect != 3u) {
            const uint pattern = ditherValue(rgbSelect < 2u ? rgbSelect : 0u, pixel, 0u);
            const uint d = alphaSelect == 0u ? pattern : (alphaSelect == 1u ? 7u - pattern : (random >> 16) & 7u);
            alpha = ditherChannel(alpha, d);
        }
    }
    if (ubershader && frParams.viewUbershaders != 0u) {
        rgb = mix(rgb, vec3(1.0, 0.0, 0.0), 0.5);
    }
    resultColor = vec4(rgb, alpha);
    const uint highlight = instanceRenderIndices[renderIndex].highlightColor;
    if (highlight != 0u) {
        const vec4 h = vec4(uvec4(highlight >> 24, highlight >> 16, highlight >> 8, highlight) & 0xFFu) / 255.0;
        resultColor = mix(resultColor, h, h.a);
    }
    resultBlend = vec4(0.0, 0.0, 0.0, factor);
    return true;
}
