// What the inspector's debugger keeps between frames: the selected and the
// hovered draw call, the calls the last pick found and the free camera. The
// display-list State owns one beside its `paused` flag and `debuggerView`
// (the view limits and the replay weight), which stay the State's.
//
// Read and written only by the thread that builds inspector frames, inside
// the present queue's inspector lock; the State copies the free camera into
// every workload it records on that thread.
#pragma once

#include <cstdint>
#include <vector>

#include "math/matrix.h"

namespace Glint {

// One draw call of a workload: pair, projection and call index.
struct CallIndices {
    uint32_t pair = 0;
    uint32_t projection = 0;
    uint32_t call = 0;

    bool operator==(const CallIndices&) const = default;
    auto operator<=>(const CallIndices&) const = default;
};

struct PickHit {
    CallIndices indices;
    float depth = 0.0f;
};

struct DebuggerState {
    int32_t selectedLoadIndex = -1; // frame-wide load the debugger reveals
    int32_t selectedTileIndex = -1; // frame-wide call tile the debugger reveals
    uint32_t selectedPair = 0;
    uint32_t selectedProjection = 0;
    uint32_t selectedCall = 0;
    uint32_t hoveredPair = 0; // the popup entry hovered in this frame
    uint32_t hoveredProjection = 0;
    uint32_t hoveredCall = 0;
    // Whether an entry is hovered at all: the indices' zeros also name the
    // frame's first call, whose tint is then the view switches' as any other.
    bool callHovered = false;
    bool revealSelection = false;              // cleared by the debugger once drawn
    std::vector<CallIndices> callsUnderCursor; // nearest first
    bool viewDepthBuffer = false;
    bool freeCameraEnabled = false;
    uint32_t freeCameraState = 0;              // the perspective group the camera replaces
    Matrix4 freeCameraView = identityMatrix(); // scene to camera
    Matrix4 freeCameraInverseView{};
    Matrix4 freeCameraProjection{};
    float freeCameraNearPlane = 1.0f;
    float freeCameraFarPlane = 1000.0f;
    float freeCameraFieldOfView = 0.75f; // vertical, radians
    bool viewTransformGroups = false;
    bool viewNativeSamplers = false;
};

// The mouse position of the previous free-camera update.
struct FreeCameraCursor {
    int32_t x = 0;
    int32_t y = 0;
};

inline void resetFreeCameraCursor(FreeCameraCursor& cursor) {
    cursor = FreeCameraCursor{};
}

} // namespace Glint
