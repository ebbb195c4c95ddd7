// Game frames for the interpolation tests: a ring of four workloads filled
// directly (world matrices with their groups and vertices, one pair with a
// projection and its draw calls), matched in turn through two alternating
// frame records as the workload thread does.
#pragma once

#include <array>
#include <cstdint>

#include "interpolation/frame_match.h"

namespace Glint::test {

inline Matrix4 at(float x, float y = 0.0f, float z = 0.0f) {
    return makeTranslationMatrix(Vector4{x, y, z, 0.0f});
}

struct WorldSpec {
    Matrix4 matrix = identityMatrix();
    uint32_t id = 0xFFFFFFFF;
    uint8_t order = 0;
    uint8_t vertex = 0;
    uint8_t texcoord = 0;
    uint32_t vertices = 0; // positions x + k, 0, 0; texcoords from `texcoordStart`
    float texcoordStart = 0.0f;
};

class Frames {
public:
    std::array<Workload, 4> ring;
    std::array<FrameMatchState, 2> states;
    uint32_t frame = 0; // frames begun

    // The next frame's workload, emptied, with one pair holding one
    // perspective projection of transform 0.
    Workload& next() {
        Workload& w = ring[frame % 4];
        w.reset();
        w.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        FramebufferPair& pair = w.currentFramebufferPair();
        pair.addProjection(0, Projection::Perspective);
        pair.projections[0].rect = FixedPointRect(0, 0, 320 * 4, 240 * 4);
        pair.scissorRect = FixedPointRect(0, 0, 320 * 4, 240 * 4);
        return w;
    }
    static uint32_t addWorld(Workload& w, const WorldSpec& s) {
        DrawData& d = w.drawData;
        TransformGroup g;
        g.groupId = s.id;
        g.order = s.order;
        g.vertex = s.vertex;
        g.texcoord = s.texcoord;
        d.transformGroups.push_back(g);
        d.worldTransformGroups.push_back(uint32_t(d.transformGroups.size() - 1));
        d.worldTransforms.push_back(s.matrix);
        d.worldTransformVertexIndices.push_back(uint32_t(d.worldIndices.size()));
        for (uint32_t k = 0; k < s.vertices; k++) {
            d.positions.insert(d.positions.end(), {s.matrix[3][0] + float(k), 0.0f, 0.0f});
            d.velocities.insert(d.velocities.end(), {0.0f, 0.0f, 0.0f});
            d.texcoords.insert(d.texcoords.end(), {s.texcoordStart, s.texcoordStart});
            d.texcoordVelocities.insert(d.texcoordVelocities.end(), {0.0f, 0.0f});
            d.worldIndices.push_back(uint16_t(d.worldTransforms.size() - 1));
        }
        return uint32_t(d.worldTransforms.size() - 1);
    }
    // A draw call over world transforms [first, last] with `tiles` tiles
    // from `tileIndex`.
    static void addCall(Workload& w, uint32_t first, uint32_t last, uint32_t tileIndex = 0, uint32_t tiles = 0) {
        DrawCall call;
        call.minTransform = uint16_t(first);
        call.maxTransform = uint16_t(last);
        call.triangleCount = 1;
        call.tileIndex = tileIndex;
        call.tileCount = tiles;
        w.currentFramebufferPair().addDrawCall(call);
    }
    // Begins and matches the frame just filled; its slot in the ring.
    uint32_t match() {
        const uint32_t slot = frame % 4;
        FrameMatchState& current = states[frame % 2];
        current.setWorkloads(ring, slot);
        result = current.matchPrevious(nullptr, ring, states[(frame + 1) % 2], nullptr);
        frame++;
        return slot;
    }
    FrameMatchState& latest() { return states[(frame + 1) % 2]; }
    WorkloadMatch& latestSlot() { return latest().slots[(frame + 3) % 4]; }

    MatchResult result;
};

} // namespace Glint::test
