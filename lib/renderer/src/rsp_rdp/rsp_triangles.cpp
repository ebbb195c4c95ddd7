// Triangles: three vertex numbers joining the draw call under construction,
// with the call's texture settings kept current and the framebuffer pair's
// drawn rectangles grown by the front-facing ones. Nothing is rasterised or
// clipped here; the draw call carries the geometry mode to the GPU.
#include <algorithm>
#include <cstdio>

#include "rsp_rdp/model_state.h"
#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"
#include "workload/workload.h"
#include "xlate/trace_counter.h"

namespace Glint {

namespace {

constexpr uint32_t kDepthUpdate = 0x20;

// Every triangle counted over the process; every 2000th is traced.
xlate::TraceEvery gTriangles(2000);

} // namespace

uint32_t RSP::triangleTotal() {
    return uint32_t(gTriangles.count());
}

void RSP::drawTriangle(uint32_t slot0, uint32_t slot1, uint32_t slot2) {
    drawIndexedTri(slot0, slot1, slot2, false);
}

void RSP::drawIndexedTri(uint32_t i0, uint32_t i1, uint32_t i2, bool raw) {
    if (uint64_t earlier = 0; gTriangles.due(earlier)) {
        std::fprintf(stderr, "[brx][tri] total tris so far: %d\n", static_cast<int>(earlier + 1));
    }
    const uint32_t gm = geometryMode();
    if (cullBothMask != 0 && (~gm & cullBothMask) == 0) {
        return;
    }
    const bool frontOnly = (gm & cullBothMask) == cullFrontMask && cullFrontMask != 0;
    uint32_t order[3] = {i0, i1, i2};
    if (frontOnly) {
        order[0] = i2;
        order[2] = i0;
    }
    // Slots a load never filled in this workload name no vertex of it; such
    // a triangle would index past the streams on the CPU and the GPU.
    uint32_t n[3];
    {
        const std::size_t vertexCount = stateWorkload(*state).drawData.worldIndices.size();
        for (int k = 0; k < 3; k++) {
            if (!raw && order[k] >= kVertexSlots) {
                return;
            }
            n[k] = raw ? order[k] : vertexGlobalIndex[order[k]];
            if (n[k] >= vertexCount) {
                return;
            }
        }
    }

    RDP& rdp = stateRDP(*state);
    rdp.updateFramebufferPair();
    const uint32_t type = projectionType();
    if (!stateWorkload(*state).currentFramebufferPair().findProjection(vertexProjectionIndex, type)) {
        stateFlush(*state);
        addProjection(type);
    }
    DrawCall& call = stateDrawCall(*state);
    if (call.textureOn != textureOn || call.textureTile != textureTile || call.textureLevels != textureLevels) {
        // The call so far keeps the settings its triangles were drawn with.
        stateFlush(*state);
        call.textureOn = textureOn;
        call.textureTile = textureTile;
        call.textureLevels = textureLevels;
        stateUpdateDrawStatus(*state, DrawAttribute::Texture);
    }
    if (stateFlushIfChanged(*state)) {
        stateApplyDrawStatus(*state);
    }

    Workload& workload = stateWorkload(*state);
    DrawData& data = workload.drawData;
    for (int k = 0; k < 3; k++) {
        if (!raw) {
            vertexUsed[order[k]] = true;
        }
        rdp.extendTileCoordinates(data.texcoords[n[k] * 2], data.texcoords[n[k] * 2 + 1]);
        data.faceIndices.push_back(n[k]);
        const uint16_t world = data.worldIndices[n[k]];
        call.minTransform = std::min(call.minTransform, world);
        call.maxTransform = std::max(call.maxTransform, world);
    }

    bool grows = true;
    if ((gm & cullBothMask) != 0) {
        const Vector4& p0 = data.screenPositions[n[0]];
        const Vector4& p1 = data.screenPositions[n[1]];
        const Vector4& p2 = data.screenPositions[n[2]];
        const float facing = (p1.y - p0.y) * (p2.x - p0.x) - (p2.y - p0.y) * (p1.x - p0.x);
        grows = !(facing < 0.0f);
    }
    if (grows) {
        ScreenBounds bounds;
        for (uint32_t k : n) {
            bounds.add(data.screenPositions[k].x, data.screenPositions[k].y);
        }
        rdp.growDrawnRectangles(bounds.rect, (otherModeLow() & kDepthUpdate) != 0);
    }
    call.triangleCount++;
}

void RSP::vertexTestZ(uint8_t slot) {
    vertexTestZMode = 1;
    vertexTestZIndex = vertexGlobalIndex[slot];
    stateUpdateDrawStatus(*state, DrawAttribute::Extended);
    drawIndexedTri(slot, slot, slot, false);
    vertexTestZMode = 0;
    stateUpdateDrawStatus(*state, DrawAttribute::Extended);
}

void RSP::endVertexTestZ() {
    vertexTestZMode = 2;
    stateUpdateDrawStatus(*state, DrawAttribute::Extended);
    drawIndexedTri(vertexTestZIndex, vertexTestZIndex, vertexTestZIndex, true);
    vertexTestZMode = 0;
    stateUpdateDrawStatus(*state, DrawAttribute::Extended);
}

} // namespace Glint
