// Matching one game frame against the previous one: world matrices by their
// group ids, then per pair of projection groups the cameras, and through
// draw calls of equal keys the world matrices without an id, the RDP tiles
// and the lookAts. Changed vertex and texcoord velocities are re-uploaded.
#include "interpolation/frame_match.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include <xxhash.h>

#include "workers/buffer_uploader.h"

namespace Glint {

namespace {

// What idOf gives when no group is found. It differs from id 0, which a real group can carry and
// which keeps its transforms out of matching altogether.
constexpr uint32_t kNoId = 0xFFFFFFFF;
// Limit on the summed difference of two matrices. View and projection are each held to it on their
// own, so a group's members may differ by rounding only.
constexpr float kSameMatrix = 1e-6f;
// Both bits must be set in a draw call's geometry mode before lookAtOf reads a lookAt for it.
constexpr uint32_t kLookAtModes = 0x60000;

// The "Glint Workload" thread's scratch, kept allocated between calls.
struct Scratch {
    // Keyed by workload index. The id pass and the draw call pass both add to it, so a workload
    // touched by both still uploads each stream once.
    std::map<uint32_t, VelocityChanges> changed;
    // Draw call key to packed call, as addDrawCallKeys builds them. Equal calls within a frame
    // share a key, hence a multimap.
    std::multimap<uint64_t, uint64_t> currentCalls;
    std::multimap<uint64_t, uint64_t> previousCalls;
    // Pairs of current and previous index. Many draw calls can name the same pair, and a set keeps
    // it once. Its sorted order also settles ties, so the result does not depend on the order in
    // which calls were found.
    std::set<std::pair<uint32_t, uint32_t>> worldPairs;
    std::set<std::pair<uint32_t, uint32_t>> tilePairs;
    std::set<std::pair<uint32_t, uint32_t>> lookAtPairs;
    // A current group i against an earlier group j, with the matrix distance of their first
    // projections.
    struct GroupCandidate {
        uint32_t i, j;
        float cost;
    };
    std::vector<GroupCandidate> groupCandidates;
    struct WorldCandidate {
        uint32_t current, previous;
        float cost;
    };
    std::vector<WorldCandidate> worldCandidates;
    // One flag per group, current and earlier, for the list being matched. The world, tile and
    // lookAt flags live in the WorkloadMatch slots instead, because they must last across group
    // pairs.
    std::vector<bool> usedCurrent;
    std::vector<bool> usedPrevious;
    std::vector<BufferUploader::Upload> uploads;
};

// One instance per thread, so nested calls that each take the reference see the same containers. A
// callee that clears a list its caller is still walking would break the caller.
Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// Follows a reference through workload, framebuffer pair and projection, and gives null as soon as
// one index is out of range. Counts are held to the vector sizes, since a count and its vector's
// length are separate values.
const Projection* projectionOf(std::span<const Workload> ring, const ProjectionRef& ref) {
    if (ref.workload >= ring.size()) {
        return nullptr;
    }
    const Workload& w = ring[ref.workload];
    if (ref.pair >= std::min<size_t>(w.fbPairCount, w.fbPairs.size())) {
        return nullptr;
    }
    const FramebufferPair& pair = w.fbPairs[ref.pair];
    if (ref.projection >= std::min<size_t>(pair.projectionCount, pair.projections.size())) {
        return nullptr;
    }
    return &pair.projections[ref.projection];
}

// The view-projection transform a projection names, when it exists.
bool transformOf(std::span<const Workload> ring, const ProjectionRef& ref, uint32_t& t) {
    const Projection* p = projectionOf(ring, ref);
    // The index must exist in both the view and the projection list, because callers read both
    // with it. The viewProjTransforms list is not covered here; matchWorldPairs checks that one
    // itself.
    if (p == nullptr || p->transformIndex >= ring[ref.workload].drawData.viewTransforms.size() ||
        p->transformIndex >= ring[ref.workload].drawData.projTransforms.size()) {
        return false;
    }
    t = p->transformIndex;
    return true;
}

// Two steps: the transform's index gives a group index in groups, and that gives the group. Null
// if either step runs off its list, which idOf turns into kNoId.
const TransformGroup* groupOf(const DrawData& d, const std::vector<uint32_t>& groups, uint32_t index) {
    if (index >= groups.size() || groups[index] >= d.transformGroups.size()) {
        return nullptr;
    }
    return &d.transformGroups[groups[index]];
}

uint32_t idOf(const TransformGroup* g) {
    return g == nullptr ? kNoId : g->groupId;
}

// Hashes the bits of the floats, so 0.0 and -0.0 count as different. A range past the end gives 0,
// so two such ranges compare as equal; the callers check the bounds again before they read
// elements.
uint64_t hashFloats(const std::vector<float>& v, size_t first, size_t count) {
    if (first + count > v.size()) {
        return 0;
    }
    return XXH3_64bits(v.data() + first, count * sizeof(float));
}

// The vertices of world transform i: up to the next transform's first, or
// to the vertex count for the last.
void vertexRange(const DrawData& d, uint32_t i, uint32_t& start, uint32_t& count) {
    // With firsts of 0, 4 and 10 and 12 vertices, transform 1 has start 4 and count 6, and
    // transform 2 has start 10 and count 2. An index past the list starts at 12 with count 0.
    const auto& firsts = d.worldTransformVertexIndices;
    const uint32_t vertices = uint32_t(d.worldIndices.size());
    start = i < firsts.size() ? std::min(firsts[i], vertices) : vertices;
    const uint32_t end = i + 1 < firsts.size() ? std::min(firsts[i + 1], vertices) : vertices;
    // A next first that lies below this one gives an empty range instead of an unsigned wrap to a
    // huge count.
    count = end > start ? end - start : 0;
}

// Writes the velocities of current world transform a against previous transform b, as group g asks
// for. Vertices are paired by their place in the range, so ranges of different length get nothing.
// changes tells the caller which streams need an upload.
void matchVelocities(Workload& cur, const Workload& prev, const TransformGroup& g, uint32_t a, uint32_t b,
                     VelocityChanges& changes) {
    DrawData& c = cur.drawData;
    const DrawData& p = prev.drawData;
    uint32_t cs = 0, n = 0, ps = 0, m = 0;
    vertexRange(c, a, cs, n);
    vertexRange(p, b, ps, m);
    bool positionsDiffer = false;
    // Positions are compared for two reasons: to write their velocities, and for texcoord mode 2,
    // which needs to know whether they moved even when g.vertex is 0.
    if (n == m && (g.vertex != 0 || g.texcoord == 2)) {
        const bool same = hashFloats(c.positions, 3 * size_t(cs), 3 * size_t(n)) ==
                          hashFloats(p.positions, 3 * size_t(ps), 3 * size_t(m));
        positionsDiffer = !same;
        // Equal positions leave the velocities untouched and ask for no upload. The three size
        // checks cover the write and both reads of the loop, three floats to a vertex.
        if (g.vertex != 0 && !same && 3 * size_t(cs + n) <= c.velocities.size() &&
            3 * size_t(cs + n) <= c.positions.size() && 3 * size_t(ps + m) <= p.positions.size()) {
            // Each range from its own first vertex.
            for (size_t k = 0; k < 3 * size_t(n); k++) {
                // If the current range starts at vertex 4 and the previous one at vertex 6, the
                // first step takes p.positions[18] from c.positions[12].
                c.velocities[3 * size_t(cs) + k] = c.positions[3 * size_t(cs) + k] - p.positions[3 * size_t(ps) + k];
            }
            changes.positions = true;
        }
    }
    if (n != m || g.texcoord == 0) {
        return;
    }
    // Set ahead of the tests below, so a matched range with texcoords on requests the upload even
    // when no texcoord velocity is written for it.
    changes.texcoords = true;
    // Mode 2 gives up on texcoord velocities once the positions differ; other nonzero modes do not
    // look at the positions. Empty ranges, equal texcoords and ranges that overrun a stream stop
    // here as well.
    if ((g.texcoord == 2 && positionsDiffer) || n == 0 ||
        hashFloats(c.texcoords, 2 * size_t(cs), 2 * size_t(n)) ==
            hashFloats(p.texcoords, 2 * size_t(ps), 2 * size_t(m)) ||
        2 * size_t(cs + n) > c.texcoordVelocities.size() || 2 * size_t(cs + n) > c.texcoords.size() ||
        2 * size_t(ps + m) > p.texcoords.size()) {
        return;
    }
    for (size_t k = 0; k < 2 * size_t(n); k++) {
        float d = c.texcoords[2 * size_t(cs) + k] - p.texcoords[2 * size_t(ps) + k];
        // Even k is the first coordinate of a vertex and odd k the second, each with its own
        // range.
        const float w = cur.extendedCoordinates[k & 1];
        // An extended coordinate range of 0 (extended command 50 may set it) wraps nothing.
        if (w != 0.0f && std::isfinite(w) && std::fabs(d) > w / 2.0f) {
            // Takes the short way round the range. With a range of 64, going from 62 to 2 gives
            // -60, which is beyond 32; -60/64 rounds to -1, and the step becomes -60 + 64 = 4.
            d -= float(lroundf(d / w)) * w;
        }
        c.texcoordVelocities[2 * size_t(cs) + k] = d;
    }
}

// Adds one key per draw call of projection p. e is the projection's place in its group, stored
// with the call's number so that callOf can find the call again. Calls of two frames with equal
// keys are taken as the same draw.
void addDrawCallKeys(uint32_t e, const Workload& w, const Projection& p, std::multimap<uint64_t, uint64_t>& keys) {
    const DrawData& d = w.drawData;
    const uint32_t calls = std::min<uint32_t>(p.drawCallCount, uint32_t(p.drawCalls.size()));
    for (uint32_t k = 0; k < calls; k++) {
        const DrawCall& call = p.drawCalls[k];
        uint32_t hash = 0;
        bool byOrder = false, tilesOn = false, tilesAuto = false;
        for (uint32_t t = call.minTransform; t <= call.maxTransform && call.minTransform <= call.maxTransform; t++) {
            const TransformGroup* g = groupOf(d, d.worldTransformGroups, t);
            const uint32_t id = idOf(g);
            // The order of the ids counts: 1 then 2 gives 35, while 2 then 1 gives 67. A transform
            // without a group goes in as kNoId.
            hash = hash * 33 ^ id;
            // One transform that needs draw call matching is enough to mark the call: one without
            // an id, or with a nonzero id in a group of order 1. collectPairs then repeats the
            // test for each transform.
            byOrder = byOrder || id == kNoId || (id != 0 && g != nullptr && g->order == 1);
            tilesOn = tilesOn || (g != nullptr && g->tile != 0);
            tilesAuto = tilesAuto || (g != nullptr && g->tile == 2);
        }
        // Seven 32-bit words with no padding between them, so the hash sees only these values.
        // Addresses and transform indices are left out, as they may shift from frame to frame for
        // the same draw.
        const uint32_t record[7] = {call.ccL,          call.ccH,           call.omL, call.omH,
                                    call.geometryMode, call.triangleCount, hash};
        const uint64_t key = XXH3_64bits(record, sizeof(record));
        // Entry in bits 0 to 9, call in bits 10 to 29, then one bit each for byOrder, tilesOn and
        // tilesAuto. Entry 2, call 3 with byOrder alone packs to 2 + 3072 + 1073741824. decode
        // reads the same layout, so the two must change together.
        const uint64_t value = uint64_t(e & 0x3FF) | (uint64_t(k & 0xFFFFF) << 10) | (uint64_t(byOrder) << 30) |
                               (uint64_t(tilesOn) << 31) | (uint64_t(tilesAuto) << 32);
        keys.emplace(key, value);
    }
}

struct CallValue {
    uint32_t entry, call;
    bool byOrder, tilesOn, tilesAuto;
};

// Undoes the packing at the end of addDrawCallKeys, with the same masks and shifts.
CallValue decode(uint64_t v) {
    return {uint32_t(v & 0x3FF), uint32_t((v >> 10) & 0xFFFFF), ((v >> 30) & 1) != 0, ((v >> 31) & 1) != 0,
            ((v >> 32) & 1) != 0};
}

// Turns a decoded value back into its draw call. v.entry counts within group g, so the value must
// be resolved with the group it was made from: current calls with current, previous ones with
// earlier.
const DrawCall* callOf(std::span<const Workload> ring, const ProjectionGroup& g, const CallValue& v) {
    if (v.entry >= g.size()) {
        return nullptr;
    }
    const Projection* p = projectionOf(ring, g[v.entry]);
    return p != nullptr && v.call < std::min<size_t>(p->drawCallCount, p->drawCalls.size()) ? &p->drawCalls[v.call]
                                                                                            : nullptr;
}

// Finds the lookAt of a call from the first vertex of its first triangle, which stands for the
// whole call. False when the modes are off or an index is out of range.
bool lookAtOf(const DrawData& d, const DrawCall& call, uint32_t& index) {
    if ((call.geometryMode & kLookAtModes) != kLookAtModes || call.triangleIndexStart >= d.faceIndices.size()) {
        return false;
    }
    const uint32_t vertex = d.faceIndices[call.triangleIndexStart];
    if (vertex >= d.lookAtIndices.size()) {
        return false;
    }
    // The two low bits are not part of the index: a stored 13 means lookAt 3.
    index = d.lookAtIndices[vertex] >> 2;
    return true;
}

// Fills the three pair sets from calls with equal keys. It only proposes: a transform or tile may
// appear in several pairs, and the later steps choose among them. Both groups must have at least
// one entry.
void collectPairs(std::span<const Workload> ring, const ProjectionGroup& current, const ProjectionGroup& earlier) {
    Scratch& s = scratch();
    const DrawData& cd = ring[current[0].workload].drawData;
    const DrawData& pd = ring[earlier[0].workload].drawData;
    for (const auto& [key, cv] : s.currentCalls) {
        // Every current call meets every previous call of its key, so two equal current calls and
        // three previous ones make six combinations.
        const auto [begin, end] = s.previousCalls.equal_range(key);
        for (auto it = begin; it != end; ++it) {
            const CallValue c = decode(cv), p = decode(it->second);
            const DrawCall* cc = callOf(ring, current, c);
            const DrawCall* pc = callOf(ring, earlier, p);
            if (cc == nullptr || pc == nullptr) {
                continue;
            }
            // Number of transforms the call spans, with 0 for a range whose minimum lies above its
            // maximum.
            const int32_t cl = cc->minTransform <= cc->maxTransform ? cc->maxTransform - cc->minTransform + 1 : 0;
            const int32_t pl = pc->minTransform <= pc->maxTransform ? pc->maxTransform - pc->minTransform + 1 : 0;
            // The n-th transform of one call goes with the n-th of the other, which makes sense
            // only for spans of equal length. Equal keys do not promise that, as the key holds a
            // hash of the ids and not their number.
            if (c.byOrder && p.byOrder && cl == pl) {
                for (int32_t o = 0; o < cl; o++) {
                    const uint32_t a = cc->minTransform + o, b = pc->minTransform + o;
                    const TransformGroup* ga = groupOf(cd, cd.worldTransformGroups, a);
                    const uint32_t id = idOf(ga);
                    // A call can mix transforms matched by id with others matched by order. Those
                    // of a nonzero id and order 0 are left out here, since the id walk in
                    // matchPrevious takes them, and id 0 is left out of both.
                    if (id == idOf(groupOf(pd, pd.worldTransformGroups, b)) &&
                        (id == kNoId || (id != 0 && ga != nullptr && ga->order == 1))) {
                        s.worldPairs.emplace(a, b);
                    }
                }
            }
            if (c.tilesOn && p.tilesOn && cc->tileCount != 0 && cc->tileCount == pc->tileCount) {
                for (uint32_t o = 0; o < cc->tileCount; o++) {
                    const uint32_t a = cc->tileIndex + o, b = pc->tileIndex + o;
                    // With tilesAuto on both sides, tiles showing different textures are not
                    // paired, so a texture swap is not taken for scrolling. A tile without a
                    // callTiles record skips this test and stays a candidate.
                    if (c.tilesAuto && p.tilesAuto && a < cd.callTiles.size() && b < pd.callTiles.size() &&
                        cd.callTiles[a].textureHash != pd.callTiles[b].textureHash) {
                        continue;
                    }
                    s.tilePairs.emplace(a, b);
                }
            }
            uint32_t la = 0, lb = 0;
            if (lookAtOf(cd, *cc, la) && lookAtOf(pd, *pc, lb)) {
                s.lookAtPairs.emplace(la, lb);
            }
        }
    }
}

// Compares how the tile is laid out and wrapped. The corner coordinates are left out on purpose,
// as their movement is what matchTileCoordinate measures.
bool tilesAgree(const RDPTile& a, const RDPTile& b) {
    return a.fmt == b.fmt && a.siz == b.siz && a.stride == b.stride && a.masks == b.masks && a.maskt == b.maskt &&
           a.shifts == b.shifts && a.shiftt == b.shiftt && a.cms == b.cms && a.cmt == b.cmt;
}

// The order matters: even k gives an s coordinate and odd k a t coordinate, and
// matchTileCoordinate picks the clamp and mask by that.
float tileCoordinate(const RDPTile& t, int k) {
    const float v[4] = {t.uls, t.ult, t.lrs, t.lrt};
    return v[k];
}

// One coordinate pair of matched tiles: on course when the previous value
// advanced by the established step lands on the current one, reduced into
// the mask's period when the axis wraps.
void matchTileCoordinate(TileDelta& d, const RDPTile& cur, const RDPTile& prev, int k, bool& changed) {
    const bool s = (k & 1) == 0;
    const int32_t clamp = s ? cur.cms : cur.cmt;
    const int32_t mask = s ? cur.masks : cur.maskt;
    const float c = tileCoordinate(cur, k), p = tileCoordinate(prev, k);
    // Rounded to whole units, so float noise in the step does not count as a change of course.
    long a = lroundf(c), b = lroundf(p + d.delta[k]);
    bool same = false;
    if (clamp == 0) {
        if (mask > 0) {
            const long period = 4L * mask;
            // The remainder keeps its sign in C++, so the period is added and reduced once more:
            // -2 with a period of 128 becomes 126.
            a = ((a % period) + period) % period;
            b = ((b % period) + period) % period;
        }
        same = a == b;
    }
    // With mask 32 the period is 128. From 126 with a step of 4 to 2, the prediction 130 wraps to
    // 2 and is on course. The base is then 2 - 4 = -2 and not 126, so base plus step lands on the
    // current value without crossing the tile.
    d.base[k] = c - d.delta[k];
    const float change = c - p;
    // A jump of twice the mask or more is not taken as the new step: with mask 32 the limit is 64.
    // With mask 0 the limit is 0, so the step stays as it was.
    if (!same && std::fabs(change) < 2.0f * float(mask)) {
        d.delta[k] = change;
    }
    // Adds to what the earlier coordinates reported, so one moving coordinate marks the whole
    // tile. The raw difference is used, hence steady scrolling counts too.
    changed = changed || change != 0.0f;
}

} // namespace

// The vectors keep their memory for the next frame. previousWorkload means something only while
// hasMatch is true, because 0 is also a valid index.
void WorkloadMatch::clear() {
    viewProjStates.clear();
    worldStates.clear();
    tileDeltas.clear();
    lookAtDeltas.clear();
    usedWorld.clear();
    usedTiles.clear();
    usedLookAts.clear();
    previousWorkload = 0;
    hasMatch = false;
}

// True when ref draws to the same targets with the same camera as the group's first entry. Only
// that entry is compared, so it speaks for the group, and the group must not be empty.
bool projectionFitsGroup(std::span<const Workload> ring, const ProjectionGroup& group, const ProjectionRef& ref) {
    const ProjectionRef& first = group.front();
    uint32_t t0 = 0, t1 = 0;
    if (!transformOf(ring, first, t0) || !transformOf(ring, ref, t1)) {
        return false;
    }
    // Projections of one framebuffer pair share its targets, so the comparison is needed only
    // across pairs.
    if (ref.workload != first.workload || ref.pair != first.pair) {
        const FramebufferPair& a = ring[first.workload].fbPairs[first.pair];
        const FramebufferPair& b = ring[ref.workload].fbPairs[ref.pair];
        const bool depthA = a.depthRead || a.depthWrite;
        const bool depthB = b.depthRead || b.depthWrite;
        // Depth addresses count only if both pairs use depth; a pair that neither reads nor writes
        // it may join one that does.
        if (depthA && depthB && a.depthAddress != b.depthAddress) {
            return false;
        }
        if (a.colorAddress != b.colorAddress || a.colorFormat != b.colorFormat || a.colorSiz != b.colorSiz ||
            a.colorWidth != b.colorWidth) {
            return false;
        }
    }
    const DrawData& d0 = ring[first.workload].drawData;
    const DrawData& d1 = ring[ref.workload].drawData;
    if (matrixDistanceL1(d0.viewTransforms[t0], d1.viewTransforms[t1]) > kSameMatrix) {
        return false;
    }
    return matrixDistanceL1(d0.projTransforms[t0], d1.projTransforms[t1]) <= kSameMatrix;
}

// Sorts the frame's projections into groups of one camera each and empties the match results. It
// has to run before matchPrevious, which reads both the workload list and the groups.
void FrameMatchState::beginFrame(std::span<Workload> ring, std::span<const uint32_t> indices) {
    // Stays false until matchPrevious runs, and a later frame reads it to decide whether this one
    // has any history to copy.
    matched = false;
    perspectiveGroups.clear();
    orthographicGroups.clear();
    // The order is kept, and indices outside the ring stay in the list, because matchPrevious
    // pairs two frames' workloads by their position in it.
    workloads.assign(indices.begin(), indices.end());
    for (uint32_t w : workloads) {
        if (w >= ring.size()) {
            continue;
        }
        const Workload& workload = ring[w];
        const uint32_t pairs = std::min<uint32_t>(workload.fbPairCount, uint32_t(workload.fbPairs.size()));
        for (uint32_t i = 0; i < pairs; i++) {
            const FramebufferPair& pair = workload.fbPairs[i];
            const uint32_t count = std::min<uint32_t>(pair.projectionCount, uint32_t(pair.projections.size()));
            for (uint32_t k = 0; k < count; k++) {
                const uint32_t type = pair.projections[k].type;
                if (type != Projection::Perspective && type != Projection::Orthographic) {
                    continue;
                }
                std::vector<ProjectionGroup>& groups =
                    type == Projection::Perspective ? perspectiveGroups : orthographicGroups;
                const ProjectionRef ref{w, i, k};
                // The first group that fits takes the projection, so the outcome follows the order
                // of workloads, pairs and projections.
                auto fits = std::find_if(groups.begin(), groups.end(),
                                         [&](const ProjectionGroup& g) { return projectionFitsGroup(ring, g, ref); });
                if (fits != groups.end()) {
                    fits->push_back(ref);
                } else {
                    // A group is created with its first entry inside, which is why the matching
                    // code can read element 0 of a group unchecked.
                    groups.push_back({ref});
                }
            }
        }
    }
    scenePreset = PresetScene{};
    for (const ProjectionGroup& group : perspectiveGroups) {
        for (const ProjectionRef& ref : group) {
            Workload& workload = ring[ref.workload];
            for (const LightRecord& light : workload.presetLights) {
                // The indices need no check here: the loop above made these references within the
                // bounds. Orthographic projections get no preset lights.
                workload.fbPairs[ref.pair].projections[ref.projection].addLight(light);
            }
        }
    }
    for (WorkloadMatch& slot : slots) {
        slot.clear();
    }
}

bool FrameMatchState::usesFreeCamera(std::span<const Workload> ring) const {
    return std::any_of(workloads.begin(), workloads.end(),
                       [&](uint32_t w) { return w < ring.size() && ring[w].freeCamera.enabled; });
}

// Splits the world transforms by how they will be matched: nonzero id with order 0 into the id
// map, id 0 into the unordered list. Those without an id or with another order go into neither,
// and are left to the draw calls.
void buildWorldIdIndex(Workload& workload) {
    workload.transformIdMap.clear();
    workload.unorderedWorldTransforms.clear();
    const DrawData& d = workload.drawData;
    const uint32_t count = uint32_t(std::min(d.worldTransformGroups.size(), d.worldTransforms.size()));
    for (uint32_t i = 0; i < count; i++) {
        const TransformGroup* g = groupOf(d, d.worldTransformGroups, i);
        const uint32_t id = idOf(g);
        if (id == kNoId) {
            continue;
        }
        if (id == 0) {
            workload.unorderedWorldTransforms.push_back(i);
        } else if (g->order == 0) {
            workload.transformIdMap.emplace(id, i);
        }
    }
}

// Records that current transform a continues previous transform b, for the id walk and the draw
// call pass alike. It does not ask whether either is already taken; the draw call pass checks that
// first. Indices out of range change nothing.
void matchWorldTransform(Workload& cur, const Workload& prev, WorkloadMatch& slot, const WorkloadMatch* prevSlot,
                         uint32_t a, uint32_t b, VelocityChanges& changes) {
    const DrawData& c = cur.drawData;
    if (a >= slot.worldStates.size() || a >= c.worldTransforms.size() || b >= prev.drawData.worldTransforms.size()) {
        return;
    }
    TransformInterpolationState& s = slot.worldStates[a];
    // b's state from the frame before comes first, so that the decisions below are made on a state
    // that carries its history. Without a previous slot, the state starts fresh.
    if (prevSlot != nullptr && b < prevSlot->worldStates.size()) {
        s.copyHistory(prevSlot->worldStates[b]);
    }
    // Transforms without a group, which can arrive through draw calls, use a group's default
    // settings.
    static const TransformGroup kDefaultGroup{};
    const TransformGroup* found = groupOf(c, c.worldTransformGroups, a);
    const TransformGroup& g = found != nullptr ? *found : kDefaultGroup;
    const Matrix4& prevMatrix = prev.drawData.worldTransforms[b];
    const Matrix4& curMatrix = c.worldTransforms[a];
    s.decideTranslation(prevMatrix, curMatrix, g.position);
    s.decideRotationScaleSkew(prevMatrix, curMatrix, g.rotation, g.scale, g.skew);
    s.decidePerspective(g.perspective);
    s.storeDecomposition(curMatrix, g.groupFlag != 0);
    s.previousIndex = b;
    s.matched = true;
    if (b < slot.usedWorld.size()) {
        // Keeps the draw call pass from giving the same previous transform to a second current
        // one.
        slot.usedWorld[b] = true;
    }
    matchVelocities(cur, prev, g, a, b, changes);
}

// Rates how well two world matrices fit as one object a frame apart: distance from the predicted
// place, change of orientation and distance after projection. Lower is better, and the result
// counts only when valid is set.
WorldMatchCost worldMatchCost(const Matrix4& curMatrix, const Matrix4& curViewProj, const Matrix4& prevMatrix,
                              const Matrix4& prevViewProj, const TransformInterpolationState* prevState) {
    WorldMatchCost r{{FLT_MAX, FLT_MAX, FLT_MAX}, false};
    // The determinant of the three axis rows. Its sign tells a mirrored matrix from an unmirrored
    // one: 1 for the identity, -1 with one axis flipped.
    auto volume = [](const RotationRows& m) {
        const Vector4 &a = m.rows[0], &b = m.rows[1], &c = m.rows[2];
        return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    };
    const RotationRows pr = matrixToRotationRows(prevMatrix);
    const RotationRows cr = matrixToRotationRows(curMatrix);
    // No motion leads smoothly from a matrix to its mirror image, so such a pair is returned as
    // invalid.
    if ((volume(pr) < 0.0f) != (volume(cr) < 0.0f)) {
        return r;
    }
    Vector4 predicted = prevMatrix[3];
    if (prevState != nullptr) {
        for (int k = 0; k < 3; k++) {
            // The previous translation moved on by its last step. An object at x = 10 that moved
            // by 2 is expected at 12, so a steady mover costs nothing here even next to identical
            // objects.
            predicted[k] += prevState->translationDelta[k];
        }
    }
    auto distance = [](const Vector4& a, const Vector4& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    };
    r.cost[0] = distance(curMatrix[3], predicted);
    const RotationRows pn = normalizeMatrixRows(pr), cn = normalizeMatrixRows(cr);
    r.cost[1] = 0.0f;
    for (int k = 0; k < 3; k++) {
        const Vector4 &x = cn.rows[k], &y = pn.rows[k];
        // For rows of unit length each term is 1 minus the cosine of the angle between them. Equal
        // axes add 0, and a quarter turn about one axis adds 1 for each of the other two, 2 in
        // all.
        r.cost[1] += 1.0f - (x.x * y.x + x.y * y.y + x.z * y.z);
    }
    auto project = [](const Vector4& v, const Matrix4& m) {
        Vector4 o{};
        for (int c = 0; c < 4; c++) {
            o[c] = v.x * m[0][c] + v.y * m[1][c] + v.z * m[2][c] + v.w * m[3][c];
        }
        // A w close to zero would blow up the division, so such a point is compared as it stands.
        if (std::fabs(o.w) >= 1e-6f) {
            o = {o.x / o.w, o.y / o.w, o.z / o.w, 1.0f};
        }
        return o;
    };
    // Each matrix goes through its own frame's camera, so an object that moves along with the
    // camera stays cheap.
    r.cost[2] = distance(project(curMatrix[3], curViewProj), project(prevMatrix[3], prevViewProj));
    // A broken matrix pairs with nothing, and no NaN reaches the sort.
    r.valid = std::isfinite(r.cost[0] + r.cost[1] + r.cost[2]);
    return r;
}

// Works in two passes: world transforms by id for each pair of workloads, then projection groups
// with the cameras and draw calls. The second fills only what the first left open. Velocity
// uploads wait until both are done.
MatchResult FrameMatchState::matchPrevious(const RenderWorker* worker, std::span<Workload> ring,
                                           const FrameMatchState& previous, BufferUploader* uploader) {
    MatchResult result;
    matched = true;
    Scratch& s = scratch();
    // The scratch outlives the call, so entries from the last frame would otherwise be uploaded
    // again.
    s.changed.clear();
    // Every workload gets its id index, so that the next one finds it as
    // the previous frame's, also after a frame without a previous one.
    for (uint32_t w : workloads) {
        if (w < ring.size()) {
            buildWorldIdIndex(ring[w]);
        }
    }
    // Workloads pair up by position. Those beyond the shorter list keep a cleared slot with
    // hasMatch false and empty state lists, so the later steps find nothing to write there.
    for (size_t i = 0; i < workloads.size() && i < previous.workloads.size(); i++) {
        if (workloads[i] >= ring.size() || previous.workloads[i] >= ring.size()) {
            continue;
        }
        WorkloadMatch& slot = slots[workloads[i]];
        slot.previousWorkload = previous.workloads[i];
        slot.hasMatch = true;
        Workload& cur = ring[workloads[i]];
        const Workload& prev = ring[slot.previousWorkload];
        const DrawData& c = cur.drawData;
        // The states and deltas are sized by the current workload and the used flags by the
        // previous one, as a match links an index of the first to an index of the second.
        slot.viewProjStates.assign(c.viewTransforms.size(), TransformInterpolationState{});
        slot.worldStates.assign(c.worldTransforms.size(), TransformInterpolationState{});
        slot.tileDeltas.assign(c.rdpTiles.size(), TileDelta{});
        slot.lookAtDeltas.assign(c.rspLookAts.size(), LookAtDelta{});
        slot.usedWorld.assign(prev.drawData.worldTransforms.size(), false);
        slot.usedTiles.assign(prev.drawData.rdpTiles.size(), false);
        slot.usedLookAts.assign(prev.drawData.rspLookAts.size(), false);
        // History is taken only if the previous frame ran its own matching and this workload had a
        // partner in it.
        const WorkloadMatch* prevSlot = previous.matched && previous.slots[slot.previousWorkload].hasMatch
                                            ? &previous.slots[slot.previousWorkload]
                                            : nullptr;
        VelocityChanges changes;
        auto ci = cur.transformIdMap.begin();
        auto pi = prev.transformIdMap.begin();
        // Walks both maps in rising id order and pairs equal ids. With current ids 3, 5 and 9 and
        // previous ids 5, 7 and 9, it passes over 3, pairs 5, passes over 7 and pairs 9.
        while (ci != cur.transformIdMap.end() && pi != prev.transformIdMap.end()) {
            if (ci->first < pi->first) {
                ++ci;
            } else if (pi->first < ci->first) {
                ++pi;
            } else {
                matchWorldTransform(cur, prev, slot, prevSlot, ci->second, pi->second, changes);
                ++ci;
                ++pi;
            }
        }
        for (uint32_t u : cur.unorderedWorldTransforms) {
            if (u < slot.worldStates.size()) {
                slot.worldStates[u] = TransformInterpolationState{};
            }
        }
        // Indexing the map creates an entry, and one entry is enough to start an upload, so it is
        // touched only when there is something to send.
        if (changes.positions || changes.texcoords) {
            VelocityChanges& entry = s.changed[workloads[i]];
            entry.positions = entry.positions || changes.positions;
            entry.texcoords = entry.texcoords || changes.texcoords;
        }
    }
    // Must follow the loop above, which sizes the slots and marks the transforms that ids have
    // claimed. Perspective and orthographic groups are matched apart and never with each other.
    matchGroupLists(ring, previous, perspectiveGroups, previous.perspectiveGroups, result);
    matchGroupLists(ring, previous, orthographicGroups, previous.orthographicGroups, result);
    // Without an uploader the velocities are still computed in the workload, but nothing is sent
    // and matchingUploaded keeps its initial value.
    if (!s.changed.empty() && uploader != nullptr) {
        s.uploads.clear();
        for (const auto& [w, changes] : s.changed) {
            DrawData& d = ring[w].drawData;
            auto request = [&](std::vector<float>& stream, Holder holder) {
                // Asks for the whole stream, not just the changed ranges. The request points into
                // the vector's own memory, so the stream must not be resized before the uploader
                // has read it.
                s.uploads.push_back({stream.data(),
                                     0,
                                     stream.size(),
                                     sizeof(float),
                                     strata::RenderBufferFlags::FORMATTED,
                                     {strata::RenderFormat::R32_FLOAT},
                                     &ring[w].drawBuffers.holder(holder)});
            };
            if (changes.positions) {
                request(d.velocities, Holder::Velocities);
            }
            if (changes.texcoords) {
                request(d.texcoordVelocities, Holder::TexcoordVelocities);
            }
        }
        uploader->submit(worker, s.uploads);
        result.matchingUploaded = true;
    }
    return result;
}

// Pairs the groups of two frames by how close their cameras are, cheapest pair first and each
// group once. A group's first entry stands for all of it, and a group without a valid transform
// stays unpaired.
void FrameMatchState::matchGroupLists(std::span<Workload> ring, const FrameMatchState& previous,
                                      const std::vector<ProjectionGroup>& current,
                                      const std::vector<ProjectionGroup>& earlier, MatchResult& result) {
    Scratch& s = scratch();
    s.groupCandidates.clear();
    for (uint32_t i = 0; i < current.size(); i++) {
        uint32_t ti = 0;
        if (!transformOf(ring, current[i][0], ti)) {
            continue;
        }
        const DrawData& cd = ring[current[i][0].workload].drawData;
        for (uint32_t j = 0; j < earlier.size(); j++) {
            uint32_t tj = 0;
            if (!transformOf(ring, earlier[j][0], tj)) {
                continue;
            }
            const DrawData& pd = ring[earlier[j][0].workload].drawData;
            const float cost = matrixDistanceL1(cd.viewTransforms[ti], pd.viewTransforms[tj]) +
                               matrixDistanceL1(cd.projTransforms[ti], pd.projTransforms[tj]);
            // A NaN cost would break the ordering that the sort depends on.
            if (std::isfinite(cost)) {
                s.groupCandidates.push_back({i, j, cost});
            }
        }
    }
    // Stable, so equal costs keep the order of the groups and the same input gives the same pairs.
    std::stable_sort(s.groupCandidates.begin(), s.groupCandidates.end(),
                     [](const auto& a, const auto& b) { return a.cost < b.cost; });
    // matchGroupPair leaves these three lists alone.
    s.usedCurrent.assign(current.size(), false);
    s.usedPrevious.assign(earlier.size(), false);
    for (const auto& c : s.groupCandidates) {
        // If pair 0-1 costs 1, pair 1-1 costs 2 and pair 0-0 costs 3, then 0-1 is taken and rules
        // out the other two. Current group 1 stays unmatched.
        if (!s.usedCurrent[c.i] && !s.usedPrevious[c.j]) {
            s.usedCurrent[c.i] = s.usedPrevious[c.j] = true;
            matchGroupPair(ring, previous, current[c.i], earlier[c.j], result);
        }
    }
}

// Runs the steps for one pair of groups. The pair lists start empty so that calls of other groups
// cannot mix in.
void FrameMatchState::matchGroupPair(std::span<Workload> ring, const FrameMatchState& previous,
                                     const ProjectionGroup& current, const ProjectionGroup& earlier,
                                     MatchResult& result) {
    Scratch& s = scratch();
    s.currentCalls.clear();
    s.previousCalls.clear();
    s.worldPairs.clear();
    s.tilePairs.clear();
    s.lookAtPairs.clear();
    // Also fills currentCalls, so it has to come before collectPairs.
    matchCameras(ring, previous, current, earlier);
    for (uint32_t e = 0; e < earlier.size(); e++) {
        if (const Projection* p = projectionOf(ring, earlier[e])) {
            addDrawCallKeys(e, ring[earlier[e].workload], *p, s.previousCalls);
        }
    }
    collectPairs(ring, current, earlier);
    matchWorldPairs(ring, previous, current, earlier);
    matchTilesAndLookAts(ring, previous, current, earlier, result);
}

// The group's cameras: entry by entry against the previous group's entry at
// the same position; later entries of one camera share its state.
void FrameMatchState::matchCameras(std::span<Workload> ring, const FrameMatchState& previous,
                                   const ProjectionGroup& current, const ProjectionGroup& earlier) {
    Scratch& s = scratch();
    constexpr uint32_t kNone = 0xFFFFFFFF;
    uint32_t h = kNone;
    for (uint32_t e = 0; e < current.size(); e++) {
        const ProjectionRef& ref = current[e];
        const Projection* p = projectionOf(ring, ref);
        if (p == nullptr) {
            continue;
        }
        // Done before the camera is looked at, so the draw calls take part in matching even when
        // the camera finds no partner.
        addDrawCallKeys(e, ring[ref.workload], *p, s.currentCalls);
        WorkloadMatch& slot = slots[ref.workload];
        const uint32_t t = p->transformIndex;
        if (t >= slot.viewProjStates.size()) {
            continue;
        }
        // h is the transform of the camera matched first in this group; once it is set, later
        // entries copy its state instead of matching again.
        if (h != kNone) {
            if (h < slot.viewProjStates.size()) {
                slot.viewProjStates[t] = slot.viewProjStates[h];
            }
            continue;
        }
        uint32_t ps = 0;
        if (e >= earlier.size() || !transformOf(ring, earlier[e], ps)) {
            continue;
        }
        // Set before the matched test, so a camera that an earlier group pair already settled
        // still serves the entries after it.
        h = t;
        TransformInterpolationState& state = slot.viewProjStates[t];
        if (state.matched) {
            continue;
        }
        const DrawData& cd = ring[ref.workload].drawData;
        const DrawData& pd = ring[earlier[e].workload].drawData;
        const TransformGroup* g = groupOf(cd, cd.viewProjTransformGroups, t);
        const uint32_t id = idOf(g);
        TransformGroup settings = g != nullptr ? *g : TransformGroup{};
        bool matches = false;
        // A camera without an id is accepted on the strength of the group pairing alone, with
        // fixed settings for its parts. With a nonzero id, the previous camera must carry the same
        // one; id 0 is refused.
        if (id == kNoId) {
            settings.groupFlag = 0;
            settings.position = settings.rotation = settings.scale = settings.skew = 1;
            matches = true;
        } else if (id != 0) {
            matches = idOf(groupOf(pd, pd.viewProjTransformGroups, ps)) == id;
        }
        if (!matches) {
            state = TransformInterpolationState{};
            // Forgets the refused camera, so the next entry gets its own try against the earlier
            // entry at its position.
            h = kNone;
            continue;
        }
        const WorkloadMatch& prevSlot = previous.slots[earlier[e].workload];
        if (previous.matched && prevSlot.hasMatch && ps < prevSlot.viewProjStates.size()) {
            state.copyHistory(prevSlot.viewProjStates[ps]);
        }
        // Only the view transform is decided and stored here; the projection transform served just
        // to pair the groups.
        state.decideTranslation(pd.viewTransforms[ps], cd.viewTransforms[t], settings.position);
        state.decideRotationScaleSkew(pd.viewTransforms[ps], cd.viewTransforms[t], settings.rotation, settings.scale,
                                      settings.skew);
        state.storeDecomposition(cd.viewTransforms[t], settings.groupFlag != 0);
        state.previousIndex = ps;
        state.matched = true;
    }
}

// World matrices paired through draw calls, cheapest first.
void FrameMatchState::matchWorldPairs(std::span<Workload> ring, const FrameMatchState& previous,
                                      const ProjectionGroup& current, const ProjectionGroup& earlier) {
    Scratch& s = scratch();
    const uint32_t cw = current[0].workload, pw = earlier[0].workload;
    Workload& cur = ring[cw];
    const Workload& prev = ring[pw];
    WorkloadMatch& slot = slots[cw];
    const WorkloadMatch* prevSlot = previous.matched && previous.slots[pw].hasMatch ? &previous.slots[pw] : nullptr;
    uint32_t ct = 0, pt = 0;
    // The costs compare places on screen, which needs the combined matrix of both cameras. Without
    // either one no world pair is made.
    if (!transformOf(ring, current[0], ct) || !transformOf(ring, earlier[0], pt) ||
        ct >= cur.drawData.viewProjTransforms.size() || pt >= prev.drawData.viewProjTransforms.size()) {
        return;
    }
    s.worldCandidates.clear();
    for (const auto& [a, b] : s.worldPairs) {
        if (a >= cur.drawData.worldTransforms.size() || b >= prev.drawData.worldTransforms.size()) {
            continue;
        }
        const TransformInterpolationState* prevState =
            prevSlot != nullptr && b < prevSlot->worldStates.size() ? &prevSlot->worldStates[b] : nullptr;
        const WorldMatchCost cost =
            worldMatchCost(cur.drawData.worldTransforms[a], cur.drawData.viewProjTransforms[ct],
                           prev.drawData.worldTransforms[b], prev.drawData.viewProjTransforms[pt], prevState);
        if (cost.valid) {
            // The three costs are added without weights, so distance in world units, orientation
            // and projected distance all count as they come.
            s.worldCandidates.push_back({a, b, cost.cost[0] + cost.cost[1] + cost.cost[2]});
        }
    }
    std::stable_sort(s.worldCandidates.begin(), s.worldCandidates.end(),
                     [](const auto& x, const auto& y) { return x.cost < y.cost; });
    VelocityChanges changes;
    for (const auto& c : s.worldCandidates) {
        // Passes over transforms already taken, whether by id, by an earlier group pair or by a
        // cheaper candidate in this list.
        if (c.current < slot.worldStates.size() && !slot.worldStates[c.current].matched &&
            c.previous < slot.usedWorld.size() && !slot.usedWorld[c.previous]) {
            matchWorldTransform(cur, prev, slot, prevSlot, c.current, c.previous, changes);
        }
    }
    // Joined to what the id walk noted for this workload, so neither pass erases the other's
    // request; matchPrevious sends them together.
    if (changes.positions || changes.texcoords) {
        VelocityChanges& entry = s.changed[cw];
        entry.positions = entry.positions || changes.positions;
        entry.texcoords = entry.texcoords || changes.texcoords;
    }
}

void FrameMatchState::matchTilesAndLookAts(std::span<Workload> ring, const FrameMatchState& previous,
                                           const ProjectionGroup& current, const ProjectionGroup& earlier,
                                           MatchResult& result) {
    Scratch& s = scratch();
    const uint32_t cw = current[0].workload, pw = earlier[0].workload;
    const DrawData& cd = ring[cw].drawData;
    const DrawData& pd = ring[pw].drawData;
    WorkloadMatch& slot = slots[cw];
    const WorkloadMatch* prevSlot = previous.matched && previous.slots[pw].hasMatch ? &previous.slots[pw] : nullptr;
    // No costs here: pairs come in order of current index and then previous index, and the first
    // acceptable one wins.
    for (const auto& [c, p] : s.tilePairs) {
        if (c >= slot.tileDeltas.size() || p >= slot.usedTiles.size() || slot.tileDeltas[c].valid ||
            slot.usedTiles[p] || c >= cd.rdpTiles.size() || p >= pd.rdpTiles.size() ||
            !tilesAgree(cd.rdpTiles[c], pd.rdpTiles[p])) {
            continue;
        }
        TileDelta& d = slot.tileDeltas[c];
        if (prevSlot != nullptr && p < prevSlot->tileDeltas.size()) {
            // Brings over the step established last frame, which matchTileCoordinate needs for its
            // prediction.
            d = prevSlot->tileDeltas[p];
        }
        bool changed = false;
        for (int k = 0; k < 4; k++) {
            matchTileCoordinate(d, cd.rdpTiles[c], pd.rdpTiles[p], k, changed);
        }
        // Set after the copy, which would otherwise carry over the previous tile's own flag.
        d.valid = true;
        slot.usedTiles[p] = true;
        // Requested only when a matched tile's coordinate really changed; tiles that stand still
        // do not ask for it.
        result.runFirstProcessor = result.runFirstProcessor || changed;
    }
    for (const auto& [c, p] : s.lookAtPairs) {
        if (c >= slot.lookAtDeltas.size() || p >= slot.usedLookAts.size() || slot.lookAtDeltas[c].valid ||
            slot.usedLookAts[p] || c >= cd.rspLookAts.size() || p >= pd.rspLookAts.size()) {
            continue;
        }
        LookAtDelta& d = slot.lookAtDeltas[c];
        if (prevSlot != nullptr && p < prevSlot->lookAtDeltas.size()) {
            d = prevSlot->lookAtDeltas[p];
        }
        const RSPLookAt &a = cd.rspLookAts[c], &b = pd.rspLookAts[p];
        // The plain difference from the last frame replaces any copied delta, with no prediction
        // as for tiles. The fourth component stays 0, since only three are read.
        d.deltaX = {a.x[0] - b.x[0], a.x[1] - b.x[1], a.x[2] - b.x[2], 0.0f};
        d.deltaY = {a.y[0] - b.y[0], a.y[1] - b.y[1], a.y[2] - b.y[2], 0.0f};
        d.valid = true;
        slot.usedLookAts[p] = true;
        // Unlike the tiles, one matched lookAt is enough, even if it did not move.
        result.runSecondProcessor = true;
    }
}

} // namespace Glint
