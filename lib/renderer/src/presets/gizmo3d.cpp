/*
 * Collects a frame's gizmo vertices by layer and primitive kind and turns them into draw lists.
 * beginFrame empties the lists and latches input and culling planes; endFrame then emits the
 * unsorted lists, the depth-sorted ones and the extras. sortPrimitives may also be called earlier
 * in the frame, in which case endFrame does not repeat it. Draw lists point into the vertex lists
 * instead of holding vertices, so those must stay unchanged until drawing is done.
 */
#include "presets/gizmo3d.h"

#include <cmath>
#include <limits>

namespace Glint {

Gizmo3D defaultGizmo3D;
Gizmo3D* currentGizmo3D = &defaultGizmo3D;

namespace {

constexpr uint32_t kModeKeys[3] = {4, 2, 3}; // keys that set modes 0, 1 and 2, in priority order
constexpr uint32_t kToggleKey = 1;

// Kinds 0, 1 and 2 have 3, 2 and 1 vertices; a larger kind would break the formula.
constexpr uint32_t verticesPerPrimitive(uint32_t kind) {
    return 3 - kind;
}

// Left squared because it serves only as a sort key.
float squaredDistance(const GizmoVertex& v, const float (&eye)[3]) {
    const float dx = v.x - eye[0];
    const float dy = v.y - eye[1];
    const float dz = v.z - eye[2];
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

// One array per primitive kind, shared by all Gizmo3D instances and overwritten for each layer, so
// two sorts must not run at the same time.
GizmoArray<GizmoSortRecord>* gizmoSortScratch() {
    static GizmoArray<GizmoSortRecord> scratch[kGizmoPrimitiveKinds];
    return scratch;
}

Gizmo3D::Gizmo3D() {
    for (auto& plane : planes) {
        for (float& c : plane) {
            // Infinity marks a plane as unset; beginFrame leaves such planes out of culling.
            c = std::numeric_limits<float>::infinity();
        }
    }
    matrixStack.push(GizmoMatrix{});
    colorStack.push(0xFFFFFFFF);
    sizeStack.push(1.0f);
    pixelSizeStack.push(1.0f);
    flagStack.push(0);
    pushLayerId(0);
    idStack.push(kIdBasis);
}

// A known id returns to its existing layer. A new one gets a list per kind in both vertex sets
// plus one extra list, which keeps list index = layer * kinds + kind: layer 1, kind 2 is list 5.
// Layers survive beginFrame, and their order of first use is the order they are emitted in.
void Gizmo3D::pushLayerId(uint32_t id) {
    uint32_t index = 0;
    while (index < layerIds.size() && layerIds[index] != id) {
        index++;
    }
    if (index == layerIds.size()) {
        layerIds.push(id);
        for (uint32_t k = 0; k < kGizmoPrimitiveKinds; k++) {
            submissionLists.emplace_back();
            sortableLists.emplace_back();
        }
        extraLists.emplace_back();
    }
    layerIndexStack.push(index);
    currentLayer = index;
}

void Gizmo3D::beginFrame() {
    primitiveKind = GizmoPrimitive::None;
    primitiveVertexCount = 0;
    for (auto& list : submissionLists) {
        list.clear();
    }
    for (auto& list : sortableLists) {
        list.clear();
    }
    for (auto& list : extraLists) {
        list.clear();
    }
    drawLists.clear();
    extraDrawLists.clear();
    sharedBuffer.clear();
    sorted = false;
    ended = false;

    // A zero direction stays zero rather than turning into NaNs.
    const float length = std::sqrt(viewDirection[0] * viewDirection[0] + viewDirection[1] * viewDirection[1] +
                                   viewDirection[2] * viewDirection[2]);
    if (length > 0.0f) {
        for (float& c : viewDirection) {
            c /= length;
        }
    }

    // The old state must be saved before it is overwritten; the other way round both arrays would
    // hold this frame's keys.
    std::memcpy(previousKeys, currentKeys, sizeof(previousKeys));
    std::memcpy(currentKeys, keyStates, sizeof(currentKeys));

    cullingPlaneCount = 0;
    // Packs the active planes to the front, so the count alone bounds later loops.
    for (uint32_t i = excludeFirstPlane ? 1 : 0; i < kPlaneCount; i++) {
        if (std::isinf(planes[i][3])) {
            continue;
        }
        std::memcpy(cullingPlanes[cullingPlaneCount++], planes[i], sizeof(planes[i]));
    }

    for (uint32_t m = 0; m < 3; m++) {
        if (pressed(kModeKeys[m])) {
            mode = m;
            interaction = GizmoInteraction{};
            // Only the first matching key counts, so key 4 beats 2 and 3 when several are pressed
            // together.
            break;
        }
    }
    if (pressed(kToggleKey)) {
        toggle = !toggle;
        interaction = GizmoInteraction{};
    }
}

void Gizmo3D::endFrame() {
    ended = true;
    for (uint32_t i = 0; i < submissionLists.size(); i++) {
        const GizmoArray<GizmoVertex>& list = submissionLists[i];
        if (!list.empty()) {
            drawLists.push({layerIds[i / kGizmoPrimitiveKinds], static_cast<GizmoPrimitive>(i % kGizmoPrimitiveKinds),
                            list.data(), list.size()});
        }
    }
    // A second run would append the sorted primitives to drawLists again.
    if (!sorted) {
        sortPrimitives();
    }
    for (uint32_t layer = 0; layer < extraLists.size(); layer++) {
        const GizmoArray<GizmoExtra>& list = extraLists[layer];
        if (!list.empty()) {
            extraDrawLists.push({layerIds[layer], list.data(), list.size(), &sharedBuffer});
        }
    }
}

// Reversed on purpose: larger keys sort first, so the farthest primitives are drawn first. qsort
// is not stable, so equal keys may come out in any order.
int Gizmo3D::compareSortKeys(const void* a, const void* b) {
    const float ka = static_cast<const GizmoSortRecord*>(a)->key;
    const float kb = static_cast<const GizmoSortRecord*>(b)->key;
    if (ka < kb) {
        return 1;
    }
    if (ka > kb) {
        return -1;
    }
    return 0;
}

void Gizmo3D::sortPrimitives() {
    GizmoArray<GizmoSortRecord>* scratch = gizmoSortScratch();
    for (uint32_t layer = 0; layer < layerIds.size(); layer++) {
        for (uint32_t k = 0; k < kGizmoPrimitiveKinds; k++) {
            GizmoArray<GizmoSortRecord>& records = scratch[k];
            // Cleared before the empty check, or the merge would pick up the previous layer's
            // records.
            records.clear();
            GizmoArray<GizmoVertex>& list = sortableList(layer, static_cast<GizmoPrimitive>(k));
            if (list.empty()) {
                continue;
            }
            const uint32_t g = verticesPerPrimitive(k);
            // Leftover vertices that do not fill a primitive are dropped, here and from the
            // rebuilt list.
            const uint32_t primitives = list.size() / g;
            records.reserve(primitives < 8 ? 8 : primitives);
            for (uint32_t p = 0; p < primitives; p++) {
                const GizmoVertex* first = &list[p * g];
                float sum = 0.0f;
                for (uint32_t v = 0; v < g; v++) {
                    sum += squaredDistance(first[v], eyePosition);
                }
                records.push({sum / static_cast<float>(g), first});
            }
            std::qsort(records.data(), records.size(), sizeof(GizmoSortRecord), compareSortKeys);
            // The records then point into the rebuilt array.
            GizmoArray<GizmoVertex> rebuilt;
            // Room for everything is reserved up front because the records take pointers into this
            // array while it is still being filled. They also need adopt to take over the storage
            // itself.
            rebuilt.reserve(list.size() < 8 ? 8 : list.size());
            for (uint32_t r = 0; r < records.size(); r++) {
                const GizmoVertex* source = records[r].first;
                records[r].first = rebuilt.data() + rebuilt.size();
                for (uint32_t v = 0; v < g; v++) {
                    rebuilt.push(source[v]);
                }
            }
            list.adopt(rebuilt);
        }

        // Merge farthest first across kinds; on equal keys the current kind,
        // then the others in cyclic order after it, win.
        uint32_t next[kGizmoPrimitiveKinds] = {};
        const auto remaining = [&](uint32_t k) { return next[k] < scratch[k].size(); };
        uint32_t current = 0;
        for (uint32_t step = 0; step < kGizmoPrimitiveKinds; step++) {
            if (remaining(step)) {
                current = step;
                break;
            }
        }
        bool first = true;
        while (remaining(0) || remaining(1) || remaining(2)) {
            // The out-of-range kind means nothing is chosen yet.
            uint32_t chosen = kGizmoPrimitiveKinds;
            for (uint32_t step = 0; step < kGizmoPrimitiveKinds; step++) {
                const uint32_t k = (current + step) % kGizmoPrimitiveKinds;
                // The strict comparison lets the current kind win ties, which avoids needless
                // switches between draw lists.
                if (remaining(k) &&
                    (chosen == kGizmoPrimitiveKinds || scratch[k][next[k]].key > scratch[chosen][next[chosen]].key)) {
                    chosen = k;
                }
            }
            const GizmoSortRecord& record = scratch[chosen][next[chosen]];
            const auto kind = static_cast<GizmoPrimitive>(chosen);
            // A run of one kind shares a draw list, which works because its vertices are now
            // contiguous in sorted order. Kind 0 with keys 9 and 4 and kind 1 with key 6 give
            // three lists of 3, 2 and 3 vertices. The first flag starts a fresh list per layer, so
            // back() is not read on an empty array and unsorted lists are not extended.
            if (first || drawLists.back().layerId != layerIds[layer] || drawLists.back().kind != kind) {
                drawLists.push({layerIds[layer], kind, record.first, 0});
                current = chosen;
                first = false;
            }
            drawLists.back().vertexCount += verticesPerPrimitive(chosen);
            next[chosen]++;
        }
    }
    sorted = true;
}

} // namespace Glint
