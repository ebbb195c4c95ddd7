// The free camera: a middle-button drag pans it in its own plane, with Left
// Ctrl dollies it along its view axis (Ctrl wins over Alt) and with Left Alt
// turns it, the pitch about the camera's X axis and the yaw about the
// scene's Y axis. The speed is a fifth of the far-to-near distance per
// display width. Run by the thread that builds inspector frames.
#pragma once

#include <cstdint>

#include "inspector/debugger_state.h"

namespace Glint {

struct FreeCameraInput {
    bool middleButton = false;
    bool mouseCaptured = false; // over an inspector window
    bool leftCtrl = false;
    bool leftAlt = false;
    int32_t mouse[2] = {};
    int32_t display[2] = {};
};

// One frame's move; the cursor is tracked whether the camera moved or not.
// An empty display moves nothing, as its drag would divide by zero.
void moveFreeCamera(FreeCameraCursor& lastCursor, DebuggerState& debugger, const FreeCameraInput& input);

// The same over the current ImGui frame's mouse and keys; the two keys are
// read as SDL scancode indices, as ImGui 1.86 names neither.
void freeCameraControl(FreeCameraCursor& lastCursor, DebuggerState& debugger, int32_t mouseX, int32_t mouseY,
                       int32_t displayWidth, int32_t displayHeight);

} // namespace Glint
