// The full sync: the workload the display lists recorded is finished (tile
// checks, every call's shader flags, parameters and material), its draw data
// goes up to the GPU, with Render to RAM its pairs are drawn into RDRAM
// (state_pair_recording.cpp), and it is handed to the workload thread; the
// next one is begun.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include <xxhash.h>

#include "framebuffers/framebuffer_manager.h"
#include "interpreter/interpreter.h"
#include "queues/present_debug.h"
#include "queues/present_queue.h"
#include "queues/state_hand_over.h"
#include "queues/workload_queue.h"
#include "raster/shader_description.h"
#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"
#include "shaders/shader_library.h"
#include "state/state.h"
#include "textures/texture_cache.h"
#include "utilities/emulator_configuration.h"
#include "utilities/user_configuration.h"
#include "workers/buffer_uploader.h"
#include "workers/render_worker.h"
#include "workload/workload.h"
#include "xlate/rdram.h"
#include "xlate/trace_counter.h"

namespace Glint {

// Turns the recorded calls into draw data in passes over one shared Workload. checkTiles settles
// which tiles read a framebuffer copy and which need raw TMEM; finishCalls bakes that into shader
// flags and marks pairs that depend on earlier drawing; cacheTextures replays the loads in
// recorded order and hashes the tiles; the material pass and the upload follow. fullSync keeps
// this order, and moving a pass breaks later ones, because they pick up results from workload
// fields such as rawTMEM, syncRequired and textureHash. TMEM in rdp is shared state as well: the
// texture pass changes it as it goes.
const char* const kBlenderWarningText =
    "Unable to provide a fast rendering path for blender with non-standard behavior. The render mode might not be "
    "intentional.";

namespace {

using namespace RenderFlag;

// Tested against omH. It decides both whether differing tiles must be chosen dynamically and
// whether the LOD flag can be set.
constexpr uint32_t kTextureLOD = 1u << 16;

// One blender cycle's fields: P and M 1 = memory colour, A 3 = zero, B 0 =
// one minus A, 3 = zero.
struct BlenderCycle {
    // The order p, a, m, b matters, since blenderCycle fills the struct by position.
    uint32_t p, a, m, b;

    // A cycle computes P * A + M * B. It is standard if one factor is zero, if B is one minus A,
    // or if neither colour is memory. What remains is memory colour weighted by B 1 or 2 with a
    // live A, which has no plain equivalent here.
    bool standard() const { return b == 0 || b == 3 || a == 3 || (p != 1 && m != 1); }
};

// Each field is two bits wide, and the second cycle's copy sits two bits below the first's. With
// omL 0x00400000, bit 22 is set, so the first cycle has M = 1 (memory colour) and the second has M
// = 0.
BlenderCycle blenderCycle(uint32_t omL, bool second) {
    if (!second) {
        return {(omL >> 30) & 3, (omL >> 26) & 3, (omL >> 22) & 3, (omL >> 18) & 3};
    }
    return {(omL >> 28) & 3, (omL >> 24) & 3, (omL >> 20) & 3, (omL >> 16) & 3};
}

// Bits 5 and 6, or the warning.
uint32_t blenderFlags(uint32_t omL, uint32_t omH, bool& warning) {
    const uint32_t cycle = OtherMode::cycleType(omH);
    int blendCycles = cycle == OtherMode::kCycleOne ? 1 : (cycle == OtherMode::kCycleTwo ? 2 : 0);
    // Without force blend the last cycle does not blend, so one is taken off: two-cycle mode drops
    // to 1 and one-cycle mode to 0. The max keeps the other modes, already at 0, from going
    // negative.
    if ((omL & OtherMode::kForceBlend) == 0) {
        blendCycles = std::max(0, blendCycles - 1);
    }
    const BlenderCycle c0 = blenderCycle(omL, false);
    const BlenderCycle c1 = blenderCycle(omL, true);
    if (blendCycles == 0) {
        return 0;
    }
    if (blendCycles == 1) {
        // The warning is only ever raised here, never cleared, so a caller must start it at false
        // for each call it wants judged alone.
        warning = warning || !c0.standard();
        return 0;
    }
    // True when the first cycle reduces to a single product (B or A is zero), to P itself (P * A +
    // P * (1 - A) = P), or reads no memory colour. Only then can two standard cycles go without an
    // approximation.
    const bool firstPlain = c0.b == 3 || c0.a == 3 || (c0.m == c0.p && c0.b == 0) || (c0.p != 1 && c0.m != 1);
    if (c1.standard() && c0.standard() && firstPlain) {
        return 0;
    }
    // Both cycles mix P 0 over memory with the same A. The next case also matches these settings,
    // because it leaves A free and only bars memory from the first P, so this narrower test has to
    // come first.
    if (c0.m == 1 && c1.m == 1 && c0.p == 0 && c1.p == 0 && c0.a == 0 && c1.a == 0 && c0.b == 0 && c1.b == 0) {
        return 1u << kBlenderApproximationShift;
    }
    if (c0.m == 1 && c1.m == 1 && c0.b == 0 && c1.b == 0 && c1.p == 0 && c0.p != 1) {
        return 2u << kBlenderApproximationShift;
    }
    warning = true;
    return 0;
}

// A mask of 0 gives no power of two to wrap by, so it counts as clamping even without the clamp
// bit. Clamp or mask therefore always limits the result of sampledExtent.
bool clampsS(const TileDescriptor& t) {
    return (t.cms & 2) != 0 || t.masks == 0;
}
bool clampsT(const TileDescriptor& t) {
    return (t.cmt & 2) != 0 || t.maskt == 0;
}

// The sampled extent of one axis from the tile's coordinate bounds.
void sampledExtent(int32_t minCoord, int32_t maxCoord, float shift, uint16_t ul, uint16_t lr, bool clamps, uint8_t mask,
                   int64_t& start, int64_t& width) {
    // Results are in texels from the tile's edge, with ul in quarter texels. Bounds 10 and 40,
    // shift 0.5 and ul 8 give start 5 - 2 = 3 and width 20 - 2 = 18, so width is the far end
    // measured from the tile's edge, not the distance from start. Inverted bounds carry no extent;
    // the widest range is taken and left for clamp or mask to narrow.
    if (maxCoord >= minCoord) {
        start = int64_t(std::trunc(double(minCoord) * shift)) - (ul >> 2);
        width = int64_t(std::ceil(double(maxCoord) * shift)) - (ul >> 2);
    } else {
        start = INT_MIN;
        width = INT_MAX;
    }
    if (clamps) {
        start = std::max<int64_t>(start, 0);
        // The tile's size in quarter texels is rounded up to whole ones: lr - ul = 5 gives (5 + 3)
        // >> 2 = 2. An lr below ul can make this zero or negative.
        width = std::min<int64_t>(width, (int32_t(lr) - int32_t(ul) + 3) >> 2);
    }
    if (mask != 0) {
        const int64_t size = int64_t(1) << std::min<uint8_t>(mask, 15);
        // With mask 5 the texture repeats every 32 texels, so a far end of 40 is cut to 32. A
        // negative start wraps round to the other side of the tile, hence the full size even if
        // the far end is small.
        width = start < 0 ? size : std::min(width, size);
    }
}

// Compares the last byte the sampled area reaches with what TMEM holds for the format. The case
// with siz 3 and fmt 0 splits each texel over two halves of TMEM, so it gets 2048 bytes per half
// instead of 4096.
bool exceedsTMEM(const DrawCallTile& tile) {
    const TileDescriptor& d = tile.tile;
    const uint32_t k = (d.siz == 3 && d.fmt == 0) ? 5 : 4;
    const int64_t limit = k == 5 ? 2048 : 4096;
    const int64_t reach = (int64_t(tile.sampleHeight) * 8 - 8) * d.line +
                          ((int64_t(tile.sampleWidth) << std::min<uint32_t>(d.siz, 2)) >> 1);
    return limit < reach;
}

const PresentEnvironment& environment() {
    return presentEnvironment();
}

} // namespace

// kind indexes the table, so the texts must stay in the order of the kWarning constants. A kind
// above 2 falls back to the last text, and each text needs exactly one %u for the tile index.
std::string tileWarningText(uint32_t kind, uint32_t tileIndex) {
    static const char* const texts[] = {
        "Texture tile #%u: The tile uses horizontal clamp, but the left coordinate is a higher value than the right "
        "coordinate. Only one column of pixels can be used.",
        "Texture tile #%u: The tile uses vertical clamp, but the top coordinate is a higher value than the bottom "
        "coordinate. Only one row of pixels can be used.",
        "Texture tile #%u: The tile can sample more bytes than what TMEM can hold due to using a big mask or big clamp "
        "coordinates. Unable to provide a fast path for texture sampling."};
    char text[256];
    std::snprintf(text, sizeof(text), texts[std::min<uint32_t>(kind, 2)], tileIndex);
    return text;
}

// Packs everything the shader choice depends on into one word. rdpTiles may be null when tileCount
// is 0, as both are read only inside the tileCount check. rawTMEM must already be final, so
// checkTiles has to run first.
uint32_t drawCallShaderFlags(const DrawCall& call, const DrawCallTile* tiles, const RDPTile* rdpTiles,
                             uint32_t tileCount, const ShaderFlagInputs& in, bool& blenderWarning) {
    const bool screenSpace = in.projectionType == Projection::Rectangle || in.projectionType == Projection::Triangle;
    const bool rectangle = in.projectionType == Projection::Rectangle;
    uint32_t flags = 0;
    flags |= rectangle ? kRect : 0;
    flags |= (screenSpace || call.noNearClipping != 0) ? kNoDepthClip : 0;
    flags |= (!screenSpace && (call.geometryMode & call.cullBothMask) != 0) ? kCulling : 0;
    flags |= (screenSpace || (call.geometryMode & call.smoothShadingMask) != 0) ? kSmoothShade : 0;

    const uint32_t filtering = (call.extendedDrawFlags >> 1) & 3;
    // The user's three-point setting decides unless the call overrides it: filtering 2 forces
    // linear, and 1 makes it linear when the 0x3000 field of omH is 0x2000, whatever the user
    // chose. Filtering 0 and 3 leave the setting in charge.
    bool linear = !in.threePointFiltering;
    if (filtering == 2) {
        linear = true;
    } else if (filtering == 1) {
        linear = (call.omH & 0x3000) == 0x2000 || !in.threePointFiltering;
    }
    flags |= linear ? kLinearFiltering : 0;
    flags |= blenderFlags(call.omL, call.omH, blenderWarning);

    if (tileCount > 0) {
        bool differ = false;
        for (uint32_t i = 1; i < tileCount; i++) {
            const RDPTile& a = rdpTiles[0];
            const RDPTile& b = rdpTiles[i];
            differ |= a.fmt != b.fmt || a.siz != b.siz || a.cms != b.cms || a.cmt != b.cmt;
        }
        const bool lod = (call.omH & kTextureLOD) != 0;
        // One raw tile is enough to set the flag for the whole call.
        for (uint32_t i = 0; i < tileCount; i++) {
            flags |= tiles[i].rawTMEM ? kTMEMOverflow : 0;
        }
        // With LOD any of the call's tiles may be sampled, so one set of clamp and sampler bits
        // cannot describe tiles that differ. Those bits then stay zero and kDynamicTiles is set
        // instead.
        if (lod && differ) {
            flags |= kDynamicTiles;
        } else {
            const RDPTile& first = rdpTiles[0];
            // The second slot repeats tile 0 when there is no tile 1, or when LOD is on, where
            // this branch is reached only with tiles that agree in format, size and clamp modes.
            const RDPTile& second = (tileCount == 1 || lod) ? rdpTiles[0] : rdpTiles[1];
            flags |= uint32_t(first.cms & 3) << kTile0ClampSShift;
            flags |= uint32_t(first.cmt & 3) << (kTile0ClampSShift + 2);
            flags |= uint32_t(second.cms & 3) << (kTile0ClampSShift + 4);
            flags |= uint32_t(second.cmt & 3) << (kTile0ClampSShift + 6);
            flags |= uint32_t(first.nativeSampler & 15) << kTile0SamplerShift;
            flags |= uint32_t(second.nativeSampler & 15) << (kTile0SamplerShift + 4);
        }
    }
    const bool oneCycle = OtherMode::cycleType(call.omH) == OtherMode::kCycleOne;
    flags |= usesTexel(call.ccL, call.ccH, call.omL, call.omH, 0, oneCycle) ? kUsesTexture0 : 0;
    flags |= usesTexel(call.ccL, call.ccH, call.omL, call.omH, 1, oneCycle) ? kUsesTexture1 : 0;

    // Only rectangles can lose this flag. Mode 2 keeps it, mode 1 drops it for plain rectangles
    // drawn at unit scale, and any other mode keeps it only for calls with the extended bit.
    bool upscale = true;
    if (rectangle) {
        const bool extended = (call.extendedDrawFlags & 1) != 0;
        switch (in.upscale2D) {
            case 2:
                upscale = true;
                break;
            case 1:
                upscale = extended || !isUnitScalePair(call);
                break;
            default:
                upscale = extended;
                break;
        }
    }
    flags |= upscale ? kUpscale2D : 0;
    const bool scaleLOD = (call.omH & kTextureLOD) != 0 && (in.scaleLOD || (call.extendedDrawFlags & 8) != 0);
    flags |= scaleLOD ? kUsesLod : 0;
    flags |= in.usesHDR ? kUsesHDR : 0;
    flags |= (in.sampleCountShift & 3) << kSampleCountLog2Shift;
    return flags;
}

// Settles each valid tile's source before flags and hashes are made from it. Tiles without a
// partner in the other stream are left as recorded. Warnings are collected in developer mode only,
// but the corrections to the tiles are made in either mode.
void State::checkTiles(Workload& w, bool developerMode) {
    DrawData& data = w.drawData;
    const size_t count = std::min(data.callTiles.size(), data.rdpTiles.size());
    for (size_t i = 0; i < count; i++) {
        DrawCallTile& tile = data.callTiles[i];
        if (!tile.valid) {
            continue;
        }
        const TileDescriptor& d = tile.tile;
        const uint32_t index = uint32_t(i);
        if (developerMode) {
            if (clampsS(d) && d.lrs < d.uls) {
                w.warnings.push_back({1, tileWarningText(kWarningHorizontalClamp, index), {index, 0, 0}});
            }
            if (clampsT(d) && d.lrt < d.ult) {
                w.warnings.push_back({1, tileWarningText(kWarningVerticalClamp, index), {index, 0, 0}});
            }
        }
        // A tile that is neither a framebuffer copy nor raw already has its final source, so its
        // extent is not needed.
        if (!tile.fromFramebuffer && !tile.rawTMEM) {
            continue;
        }
        const RDPTile& rdpTile = data.rdpTiles[i];
        int64_t startS = 0, widthS = 0, startT = 0, heightT = 0;
        sampledExtent(tile.minTexcoord[0], tile.maxTexcoord[0], rdpTile.shifts, d.uls, d.lrs, clampsS(d), d.masks,
                      startS, widthS);
        sampledExtent(tile.minTexcoord[1], tile.maxTexcoord[1], rdpTile.shiftt, d.ult, d.lrt, clampsT(d), d.maskt,
                      startT, heightT);
        if (tile.fromFramebuffer) {
            // The copy may be used only if it covers all that the call can sample. If it does, raw
            // TMEM is not needed; if not, the tile falls back to TMEM, and a rawTMEM set at
            // recording stays in force for the check below.
            if (widthS <= tile.copyWidth && heightT <= tile.copyHeight) {
                tile.rawTMEM = false;
            } else {
                tile.fromFramebuffer = false;
            }
        }
        if (tile.rawTMEM) {
            // Sizes above 0x1000 are replaced by the extent worked out here, and the raw path is
            // kept only if that still overruns TMEM. The clamp to 0xFFFF matters because the
            // fields hold 16 bits and an unbounded extent would wrap. Smaller recorded sizes keep
            // their earlier verdict.
            if (tile.sampleWidth > 0x1000 || tile.sampleHeight > 0x1000) {
                tile.sampleWidth = uint16_t(std::clamp<int64_t>(widthS, 0, 0xFFFF));
                tile.sampleHeight = uint16_t(std::clamp<int64_t>(heightT, 0, 0xFFFF));
                tile.rawTMEM = exceedsTMEM(tile);
            }
            if (developerMode && tile.rawTMEM) {
                w.warnings.push_back({1, tileWarningText(kWarningTMEMSize, index), {index, 0, 0}});
            }
        }
    }
}

// One call tile's texture hash from what TMEM holds now; a new hash is
// queued for upload.
void State::hashTile(DrawCallTile& tile, uint64_t workloadId) {
    TextureCache& cache = *external.textureCache;
    const TMEMContents contents = {rdp->tmem.data(), rdp->loadOperationByTmem.data(), rdram, xlate::kRdramWindowSize};
    // A framebuffer tile takes its texels from its copy, so just the palette needs hashing, and
    // only when a reinterpretation will use it. Its textureHash is left alone, since
    // reinterpretTile reads it as the id of the source copy.
    if (tile.fromFramebuffer) {
        if (tile.reinterpret && tile.tlut != 0) {
            tile.tlutHash = tmemHasher.hashPalette(contents, tile.tile, cache, workloadId);
        }
    } else if (tile.textureHash != 0) {
        // The tile already has a hash, so it is not computed again from TMEM; it only has to be
        // queued in case the texture is needed.
        tmemHasher.queueUploadForHash(cache, workloadId, tile.sampleWidth, tile.sampleHeight, tile.textureHash);
    } else if (tile.rawTMEM) {
        // A raw tile can reach beyond its own texels, so the hash covers all of TMEM rather than
        // the tile's part.
        tile.textureHash = tmemHasher.hashTMEM(contents, tile.tile, cache, workloadId, 0, kTMEMSize, tile.sampleWidth,
                                               tile.sampleHeight, tile.tlut);
    } else {
        tile.textureHash = tmemHasher.hashAndQueue(contents, tile.tile, cache, workloadId, tile.sampleWidth,
                                                   tile.sampleHeight, tile.tlut);
    }
}

// The loads up to loadEnd replayed into TMEM, then the tiles up to tileEnd
// hashed from it: each call sees TMEM as its own loads left it.
void State::advanceTexturePass(Workload& w, TexturePass& pass, uint64_t loadEnd, uint64_t tileEnd) {
    DrawData& data = w.drawData;
    // The clamp guards against calls that point past the streams, and lets a caller pass
    // UINT64_MAX for everything left.
    loadEnd = std::min<uint64_t>(loadEnd, data.loadOperations.size());
    tileEnd = std::min<uint64_t>(tileEnd, data.callTiles.size());
    // The cursors in pass only move forward, so each load is replayed once per pass. A call with
    // loadIndex 4 and loadCount 2 brings in loads up to number 5. The loads must come before the
    // hashing below, or the tiles would be hashed from the previous call's TMEM.
    for (; pass.loadIndex < loadEnd; pass.loadIndex++) {
        rdp->replayLoad(data.loadOperations[pass.loadIndex]);
    }
    for (; pass.tileIndex < tileEnd; pass.tileIndex++) {
        DrawCallTile& tile = data.callTiles[pass.tileIndex];
        if (tile.valid && external.textureCache != nullptr) {
            hashTile(tile, w.id);
        }
    }
}

// A framebuffer tile read as another format or pixel size samples a
// reinterpretation of its tile copy, made once per workload for equal
// inputs.
void State::reinterpretTile(FramebufferPair& pair, const DrawCall& call, DrawCallTile& tile) {
    struct Key {
        uint64_t sourceId;
        uint64_t tlutHash;
        uint8_t copySiz, copyFmt, scaleULS, scaleULT;
        uint32_t texelShift[2];
        uint32_t texelMask[2];
        uint32_t zero;
    };
    // The key is hashed as raw bytes, so padding with undefined content would give equal keys
    // different hashes. The zero field fills the last four bytes and the assertion catches a new
    // field that brings padding in.
    static_assert(sizeof(Key) == 40);
    Key key{tile.textureHash,
            tile.tlut != 0 ? tile.tlutHash : 0,
            tile.copySiz,
            tile.copyFmt,
            1,
            1,
            {0, 0},
            {0xFFFFFFFFu, 0xFFFFFFFFu},
            0};
    const TileDescriptor& d = tile.tile;
    // dsdx has ten fraction bits, so the shift gives whole texels per pixel. The special case
    // needs an exact power of two of at least 2, a start on a whole texel and a tile with smaller
    // texels than the copy.
    const int32_t step = call.dsdx >> 10;
    if (d.siz < tile.copySiz && (call.dsdx & 0x3FF) == 0 && step >= 2 && (step & (step - 1)) == 0 && (d.uls & 3) == 0) {
        // Negating a power of two gives a mask with the low bits clear: dsdx 4096 is step 4 and
        // mask 0xFFFFFFFC. The shift keeps the start's place within a step, so uls 8, texel 2,
        // gives 2 % 4 = 2.
        key.texelMask[0] = uint32_t(-step);
        key.texelShift[0] = uint32_t((d.uls / 4) % step);
        const bool fixULS = external.enhancementConfig != nullptr && external.enhancementConfig->reinterpretFixULS;
        // Within this branch d.siz is below copySiz, so the shift count is positive. For copySiz 2
        // and siz 1 a copied texel holds two of the tile's, and starts up to texel 2 are left
        // unscaled.
        if (fixULS && (1u << (tile.copySiz - d.siz)) >= uint32_t(d.uls / 4)) {
            key.scaleULS = 0;
        }
    }
    const uint64_t hash = XXH3_64bits(&key, sizeof(key));
    if (const auto found = framebufferManager.reinterpretCache.find(hash);
        found != framebufferManager.reinterpretCache.end()) {
        tile.textureHash = found->second;
        return;
    }
    const uint64_t id = framebufferManager.findTileCopyId(tile.copyWidth, tile.copyHeight);
    // The operation joins this pair's startOperations, while the cache entry below lets later
    // tiles, in other pairs too, take the same id without a second operation. From here
    // textureHash names the result and no longer the source, so a tile must not go through twice
    // in one pass.
    pair.startOperations.push_back(makeReinterpretOperation(key.sourceId, tile.copySiz, tile.copyFmt, id, d.siz, d.fmt,
                                                            key.scaleULS, key.scaleULT, key.texelShift, key.texelMask,
                                                            key.tlutHash, tile.tlut));
    framebufferManager.reinterpretCache.emplace(hash, id);
    tile.textureHash = id;
}

// Walks the calls in recorded order, taking TMEM to the state each one saw. A tile's palette hash
// is set in advanceTexturePass, so reinterpretTile, which puts it into its key, has to come after
// it.
void State::validateTextureTiles(Workload& w, uint32_t pairIndex, TexturePass& pass) {
    FramebufferPair& pair = w.fbPairs[pairIndex];
    const uint32_t projections = std::min<uint32_t>(pair.projectionCount, uint32_t(pair.projections.size()));
    for (uint32_t ji = 0; ji < projections; ji++) {
        const Projection& projection = pair.projections[ji];
        const uint32_t calls = std::min<uint32_t>(projection.drawCallCount, uint32_t(projection.drawCalls.size()));
        for (uint32_t ci = 0; ci < calls; ci++) {
            const DrawCall& call = projection.drawCalls[ci];
            // Calls after the first of a run share its tiles, reinterpreted once.
            const uint64_t first = pass.tileIndex;
            advanceTexturePass(w, pass, uint64_t(call.loadIndex) + call.loadCount,
                               uint64_t(call.tileIndex) + call.tileCount);
            // The cursor may also have passed tiles that lie before this call's own; starting at
            // the larger index skips those as well as the tiles an earlier call handled.
            for (uint64_t t = std::max<uint64_t>(first, call.tileIndex); t < pass.tileIndex; t++) {
                DrawCallTile& tile = w.drawData.callTiles[t];
                if (tile.valid && tile.fromFramebuffer && tile.reinterpret) {
                    reinterpretTile(pair, call, tile);
                }
            }
        }
    }
}

// Every pair's texture pass; loads after the last draw still reach TMEM,
// which the next workload's calls may sample without loading again. New
// hashes are uploaded before the workload is handed over, and textures
// unused for too long leave the cache, to be uploaded again when next met.
void State::cacheTextures(Workload& w) {
    TexturePass pass;
    for (uint32_t i = 0; i < std::min<uint32_t>(w.fbPairCount, uint32_t(w.fbPairs.size())); i++) {
        validateTextureTiles(w, i, pass);
    }
    advanceTexturePass(w, pass, UINT64_MAX, UINT64_MAX);
    TextureCache* cache = external.textureCache;
    if (cache == nullptr) {
        return;
    }
    cache->waitForGPUUploads();
    // The hasher must forget evicted textures too, or it would take their hashes as known and not
    // queue them again.
    if (cache->getEvictionCandidates(frameCounter, evictedTextures)) {
        tmemHasher.forgetHashes(evictedTextures);
    }
}

// Gives each call its index start, shader flags and parameters, and each pair its syncRequired
// mark. It needs the tile sources from checkTiles, and batchStarts needs the marks it leaves.
void State::finishCalls(Workload& w, bool developerMode) {
    DrawData& data = w.drawData;
    ShaderFlagInputs in;
    if (const UserConfiguration* user = external.userConfig) {
        in.threePointFiltering = user->threePointFiltering;
        in.upscale2D = uint32_t(user->upscale2D);
    }
    in.scaleLOD = external.enhancementConfig != nullptr && external.enhancementConfig->scaleLOD;
    in.usesHDR = external.shaderLibrary != nullptr && external.shaderLibrary->usesHDR;
    in.sampleCountShift = sampleCountShift;
    uint32_t triangleVertices = 0;
    uint32_t faceIndices = 0;
    const uint32_t pairs = std::min<uint32_t>(w.fbPairCount, uint32_t(w.fbPairs.size()));
    for (uint32_t pi = 0; pi < pairs; pi++) {
        FramebufferPair& pair = w.fbPairs[pi];
        const uint32_t projections = std::min<uint32_t>(pair.projectionCount, uint32_t(pair.projections.size()));
        for (uint32_t ji = 0; ji < projections; ji++) {
            Projection& projection = pair.projections[ji];
            in.projectionType = projection.type;
            const uint32_t calls = std::min<uint32_t>(projection.drawCallCount, uint32_t(projection.drawCalls.size()));
            for (uint32_t ci = 0; ci < calls; ci++) {
                DrawCall& call = projection.drawCalls[ci];
                // Defaults go in before the material pass and the inspector, which work on the
                // calls later in the sync.
                call.highlightColor = 0;
                call.interpolationEnabled = true;
                // Calls with a view projection and screen-space calls count through separate index
                // streams, each from zero. Two calls of 2 and 5 triangles in the same stream start
                // at 0 and 6, and the next one at 21.
                if (projection.usesViewProjection()) {
                    call.faceIndicesStart = faceIndices;
                    faceIndices += 3 * call.triangleCount;
                } else {
                    call.triangleIndexStart = triangleVertices;
                    triangleVertices += 3 * call.triangleCount;
                }
                // Tiles outside the streams are left out of the flags.
                const uint64_t end = uint64_t(call.tileIndex) + call.tileCount;
                const bool tilesInside = end <= data.callTiles.size() && end <= data.rdpTiles.size();
                const uint32_t tileCount = tilesInside ? call.tileCount : 0;
                const DrawCallTile* tiles = tileCount != 0 ? &data.callTiles[call.tileIndex] : nullptr;
                const RDPTile* rdpTiles = tileCount != 0 ? &data.rdpTiles[call.tileIndex] : nullptr;
                bool blenderWarning = false;
                const uint32_t flags = drawCallShaderFlags(call, tiles, rdpTiles, tileCount, in, blenderWarning);
                call.renderParams = {call.ccL, call.ccH, call.omL, call.omH, flags};
                if (blenderWarning && developerMode) {
                    w.warnings.push_back({2, kBlenderWarningText, {pi, ji, ci}});
                }
                for (uint32_t t = 0; t < tileCount; t++) {
                    // Its RDRAM must reflect the earlier pairs.
                    if (tiles[t].drawnSeen && !tiles[t].fromFramebuffer) {
                        pair.syncRequired = true;
                    }
                }
                // The shader description is built from renderParams, so the flags must be in place
                // by now. Fill-cycle calls request no shader.
                if (OtherMode::cycleType(call.omH) != OtherMode::kCycleFill && external.rasterShaderCache != nullptr &&
                    handOver() != nullptr) {
                    handOver()->submitShader(*external.rasterShaderCache, ShaderDescription::of(call.renderParams));
                }
                // One entry per call in pair, projection and call order; skipping a call here
                // would shift the parameters of those after it.
                data.rdpParams.push_back(call.rdpParams);
                data.renderParams.push_back(call.renderParams);
            }
        }
    }
}

// Adds the frame's lights, then runs every call through the preset library. It has to follow
// cacheTextures, which sets the hashes that materials are looked up by.
void State::applyMaterials(Workload& w) {
    appendFrameLights(lightPresets, w);
    const uint32_t pairs = std::min<uint32_t>(w.fbPairCount, uint32_t(w.fbPairs.size()));
    for (uint32_t pi = 0; pi < pairs; pi++) {
        FramebufferPair& pair = w.fbPairs[pi];
        const uint32_t projections = std::min<uint32_t>(pair.projectionCount, uint32_t(pair.projections.size()));
        for (uint32_t ji = 0; ji < projections; ji++) {
            Projection& projection = pair.projections[ji];
            const uint32_t calls = std::min<uint32_t>(projection.drawCallCount, uint32_t(projection.drawCalls.size()));
            for (uint32_t ci = 0; ci < calls; ci++) {
                presetLibrary.processDrawCall(projection.drawCalls[ci], w, materialPresets, lightPresets,
                                              defaultRspLightDiffuseMixOn, defaultRspLightDiffuseMix);
            }
            // Only perspective projections get an estimated sun, worked out from their own light
            // list after all their calls have been processed.
            if (projection.type == Projection::Perspective && estimateSunLight) {
                projection.addLight(Glint::estimateSunLight(projection.lightList, sunIntensity, sunDistance));
            }
        }
    }
}

void State::submitDrawData(Workload& w) {
    RenderWorker* worker = external.framebufferGraphicsWorker;
    DrawData& data = w.drawData;
    // The draws bind the tile tables whether or not a call has tiles: a
    // workload without tiles gets one unused entry in each.
    if (data.callTiles.empty() || data.rdpTiles.empty()) {
        data.callTiles.resize(std::max<size_t>(data.callTiles.size(), 1));
        data.rdpTiles.resize(data.callTiles.size(), RDPTile{});
    }
    // Kept as long as callTiles, so one tile index serves all three tables.
    data.gpuTiles.resize(data.callTiles.size(), GPUTile{});
    if (worker == nullptr || external.uploaders[0] == nullptr || external.uploaders[1] == nullptr) {
        // Before setup nothing goes to the GPU.
        data.updateStreamCounts();
        data.markUploaded();
        return;
    }
    w.queueUploads(worker, external.uploaders[0]);
    w.ensureOutputBuffers(worker);
    std::vector<BufferUploader::Upload> transforms(2);
    const auto transformUpload = [&](BufferUploader::Upload& upload, const std::vector<Matrix4>& stream,
                                     Holder holder) {
        upload.source = stream.empty() ? nullptr : stream.data();
        upload.last = stream.size();
        upload.stride = sizeof(Matrix4);
        upload.bufferFlags = strata::RenderBufferFlags::STORAGE;
        upload.buffers = &w.drawBuffers.holder(holder);
    };
    transformUpload(transforms[0], data.viewProjTransforms, Holder::ViewProjTransforms);
    transformUpload(transforms[1], data.worldTransforms, Holder::WorldTransforms);
    // The transforms go through the second uploader, while queueUploads gave the first its
    // streams. Both are recorded and waited for together below.
    external.uploaders[1]->submit(worker, transforms);
    data.markUploaded();
    if (external.rasterShaderCache != nullptr && handOver() != nullptr) {
        handOver()->joinUbershaders(*external.rasterShaderCache);
    }

    // The copies of both uploaders on one list, executed once both are idle.
    BufferUploader* uploaders[2] = {external.uploaders[0], external.uploaders[1]};
    strata::RenderCommandList& list = *worker->commandList;
    list.begin();
    // Recorded phase by phase, not uploader by uploader, so the barriers of both stand before the
    // first copy and after the last.
    for (BufferUploader* uploader : uploaders) {
        uploader->recordBarriersBeforeCopy(worker);
    }
    for (BufferUploader* uploader : uploaders) {
        uploader->recordCopies(worker);
    }
    for (BufferUploader* uploader : uploaders) {
        uploader->recordBarriersAfterCopy(worker);
    }
    list.end();
    for (BufferUploader* uploader : uploaders) {
        uploader->waitForIdle();
    }
    worker->execute();
    // Blocks until the GPU has made the copies, so the RDRAM drawing that follows in fullSync
    // finds its buffers filled.
    worker->wait();
}

// Shows a finished image before the game's own screen update asks for it. Pairs are searched from
// the last backwards, and at most one screen is updated.
void State::presentEarly(const Workload& w) {
    std::unordered_set<uint32_t, AddressBucket> seen;
    for (uint32_t i = std::min<uint32_t>(w.fbPairCount, uint32_t(w.fbPairs.size())); i-- > 0;) {
        const FramebufferPair& pair = w.fbPairs[i];
        // insert runs first on purpose: the newest pair claims its address even if it cannot be
        // presented, so an older pair at that address is never shown in its place.
        if (!seen.insert(pair.colorAddress).second || !pair.isPresentable()) {
            continue;
        }
        for (uint32_t s = 0; s < 3; s++) {
            // Address, width and pixel size must all agree with one of three screen states from
            // the history; a match on address alone could show an image of another layout.
            const VIRegisters& vi = viHistory.registersAt(s);
            if (vi.framebufferAddress() == pair.colorAddress && vi.videoResolution().width == pair.colorWidth &&
                vi.framebufferPixelSize() == pair.colorSiz) {
                updateScreen(vi, true);
                return;
            }
        }
    }
}

// Pairs after the first that wait for the ones before to be drawn into RDRAM.
std::vector<uint32_t> State::batchStarts(Workload& w) const {
    const bool copyWithGPU = external.emulatorConfig == nullptr || external.emulatorConfig->copyWithGPU;
    std::vector<uint32_t> starts;
    const uint32_t pairs = std::min<uint32_t>(w.fbPairCount, uint32_t(w.fbPairs.size()));
    for (uint32_t i = 1; i < pairs; i++) {
        // Without GPU copies each pair depends on RDRAM, so each becomes its own batch. This
        // changes the workload's pairs although the method is const.
        if (!copyWithGPU) {
            w.fbPairs[i].syncRequired = true;
        }
        if (w.fbPairs[i].syncRequired) {
            // Five pairs with marks on 2 and 4 give {2, 4}, which is the batches 0-1, 2-3 and 4.
            // Pair 0 is never listed, since nothing comes before it.
            starts.push_back(i);
        }
    }
    return starts;
}

// Runs the whole sequence for the workload being recorded and leaves a fresh one in its place. The
// numbered steps depend on each other, so an insertion has to respect what the neighbouring ones
// read and write.
void State::fullSync() {
    // 1-2: the open pair ends; operations still pending join the last pair.
    flush();
    endFramebufferPair(EndReason::ListsProcessed);
    Workload& w = recordingWorkload();
    if (!pendingOperations.empty() || !pendingDiscards.empty()) {
        // Operations can be pending with no pair to carry them. One is then opened on the current
        // colour and depth images, which also makes the index fbPairCount - 1 below valid.
        if (w.fbPairCount == 0) {
            w.addFramebufferPair(rdp->colorImage.address, rdp->colorImage.fmt, rdp->colorImage.siz,
                                 rdp->colorImage.width, rdp->depthImageAddress);
        }
        FramebufferPair& last = w.fbPairs[w.fbPairCount - 1];
        last.startOperations.insert(last.startOperations.end(), pendingOperations.begin(), pendingOperations.end());
        last.discards.insert(last.discards.end(), pendingDiscards.begin(), pendingDiscards.end());
        pendingOperations.clear();
        pendingDiscards.clear();
    }

    // 3: settings of this workload.
    w.ditherNoiseStrength = ditherNoiseStrength;
    w.extendedCoordinates[0] = extendedCoordinates[0];
    w.extendedCoordinates[1] = extendedCoordinates[1];
    // -1 means no override and follows the configuration; 0 forces it off and any other value on.
    const bool renderToRAM = renderToRAMOverride == -1
                                 ? (external.emulatorConfig != nullptr && external.emulatorConfig->renderToRAM)
                                 : renderToRAMOverride != 0;
    const bool developerMode = external.userConfig != nullptr && external.userConfig->developerMode;

    // 4-5, then the material pass, so that every stream is counted at 6.
    // The texture pass gives the material keys their hashes; with Render to
    // RAM and pairs that wait for earlier ones, the batches run it again
    // from TMEM as it is now, with RDRAM as the earlier batches left it.
    checkTiles(w, developerMode);
    finishCalls(w, developerMode);
    const std::vector<uint32_t> starts = renderToRAM ? batchStarts(w) : std::vector<uint32_t>{};
    std::unique_ptr<TMEMCopy> tmemBefore;
    // cacheTextures replays this workload's loads into TMEM, so the state before it is saved for
    // the batches that have to replay them. Without such batches the copy is spared.
    if (!starts.empty()) {
        tmemBefore = std::make_unique<TMEMCopy>(TMEMCopy{rdp->tmem, rdp->loadOperationByTmem});
    }
    cacheTextures(w);
    applyMaterials(w);
    submitDrawData(w);
    if (renderToRAM) {
        drawPairsToRAM(w, starts, tmemBefore.get());
    }

    // 11: RDRAM as it is now is what the drawn images stand for; without
    // Render to RAM too, or every image would count as changed by the CPU at
    // the next check and be forgotten. Their change trackers compare the
    // next uploads with it, so a CPU change draws only the pixels it changed.
    if (RenderWorker* worker = external.framebufferGraphicsWorker) {
        RenderWorkerExecution execution(worker);
        framebufferManager.storeRAMHashes(rdram, worker);
    } else {
        framebufferManager.storeRAMHashes(rdram);
    }
    checkRAMNeeded = true;

    // 12-13: frame information and timers.
    w.gameFrameRate = gameFramerateOverride != 0xFFFF ? gameFramerateOverride : viHistory.gameFramerate();
    // With the display off the workload keeps the resolution it already had.
    if (const VIRegisters& vi = viHistory.current(); vi.isDisplayActive()) {
        const VIResolution resolution = vi.videoResolution();
        w.videoResolution[0] = resolution.width;
        w.videoResolution[1] = resolution.height;
    }
    // The timer is stopped here and started again only after the hand-over, so the inspector and
    // the publishing count towards neither workload's time.
    displayListTimer.end();
    displayListTimer.log();
    updateScreenTimer.log();
    updateScreenTimer.reset();
    if (external.workloadQueue != nullptr) {
        lastWorkloadCursor = external.workloadQueue->writeCursor.load();
    }

    // 17: one line per pair.
    if (environment().luminance) {
        // Static, so the log is opened once, at the first sync with this setting on, and later
        // syncs add to it.
        static PresentLogFile submitLog("brx_submit_log.csv");
        for (uint32_t i = 0; i < w.fbPairCount && i < w.fbPairs.size(); i++) {
            char line[64];
            std::snprintf(line, sizeof(line), "%.1f,0x%X,%u\n", steadyMilliseconds(), w.fbPairs[i].colorAddress, i);
            submitLog.line(line);
        }
    }

    // 18: the hand-over, after the inspector's frame, which picks in the
    // workload and tints its calls. The id is the one present entries wait for.
    inspect();
    // The ids have to be final before publishWorkload, after which the queue may hand the workload
    // to another thread.
    workloadId += 1;
    w.fullSyncId = workloadId;
    w.id = workloadId;
    w.presentId = presentId;
    w.debuggerView = debuggerView;
    w.freeCamera = workloadFreeCamera();
    w.interpolationBlocked = false;
    w.replay = false;
    if (external.workloadQueue != nullptr && handOver() != nullptr) {
        handOver()->publishWorkload(*external.workloadQueue);
    }
    displayListTimer.reset();
    displayListTimer.start();

    // 19
    const bool presentQueueDebug = external.presentQueue != nullptr && external.presentQueue->presentFromRAM.load();
    if (!presentQueueDebug && external.enhancementConfig != nullptr &&
        external.enhancementConfig->presentationMode == EnhancementConfiguration::PresentationMode::PresentEarly &&
        w.fbPairCount > 0) {
        presentEarly(w);
    }

    // 20: the next workload and the settings that last one workload.
    beginWorkload(recordingWorkload());
    frameCounter += 1;
    framebufferManager.resetTileCopies();
    framebufferManager.resetTracking();
    clearExtendedOpcode();
    extendedCoordinates[0] = extendedCoordinates[1] = 8092.0f;
    // 0xFFFF and -1 are the values that the checks above read as no override, so an override lasts
    // for one workload unless it is set again.
    gameFramerateOverride = 0xFFFF;
    renderToRAMOverride = -1;
    vertexTestZActive = false;
    ditherNoiseStrength = 1.0f;
    extendedRDRAM = false;
    rsp->resetTransforms();
    rdp->resetExtended();
}

} // namespace Glint
