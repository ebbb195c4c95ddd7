/*
 * Turns mouse drags into moves of a camera kept in DebuggerState as a view matrix and its inverse.
 * freeCameraControl gathers ImGui's mouse and keys into one input, and moveFreeCamera turns the
 * cursor's step since the last call into a move. Panning and dollying edit the view, turning edits
 * the inverse, and each then rebuilds the other matrix by inversion so that the pair stays
 * matched. The caller keeps lastCursor between frames, since the steps are measured from it.
 */
#include "inspector/free_camera.h"

#include <SDL_scancode.h>
#include <imgui.h>

namespace Glint {

namespace {

// The camera-to-scene rotation becomes B x R x A; the position row and the
// fourth column stay.
void rotate(DebuggerState& d, float dx, float dy) {
    // Works on the 3x3 part alone: with the position row included, the yaw would also swing the
    // camera around the scene's origin.
    Matrix4 r = identityMatrix();
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            r[i][j] = d.freeCameraInverseView[i][j];
        }
    }
    const Matrix4 turned =
        multiplyMatrix(multiplyMatrix(makeRotationMatrixX(5.0f * dy), r), makeRotationMatrixY(5.0f * dx));
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            d.freeCameraInverseView[i][j] = turned[i][j];
        }
    }
    float determinant = 0.0f;
    d.freeCameraView = invertMatrix(d.freeCameraInverseView, determinant);
}

// The move happens in camera space: view x T.
void translate(DebuggerState& d, const Vector4& t) {
    d.freeCameraView = multiplyMatrix(d.freeCameraView, makeTranslationMatrix(t));
    float determinant = 0.0f;
    d.freeCameraInverseView = invertMatrix(d.freeCameraView, determinant);
}

} // namespace

void moveFreeCamera(FreeCameraCursor& lastCursor, DebuggerState& debugger, const FreeCameraInput& input) {
    const bool drag = debugger.freeCameraEnabled && !input.mouseCaptured && input.middleButton;
    if (drag && input.display[0] > 0 && input.display[1] > 0) {
        const float dx = float(input.mouse[0] - lastCursor.x) / float(input.display[0]);
        const float dy = float(input.mouse[1] - lastCursor.y) / float(input.display[1]);
        // With planes at 10 and 1010 the speed is 200, so a drag of 192 pixels across a 1920-pixel
        // display gives dx 0.1 and a pan of 20 units.
        const float speed = (debugger.freeCameraFarPlane - debugger.freeCameraNearPlane) / 5.0f;
        if (input.leftCtrl) {
            translate(debugger, Vector4{0.0f, 0.0f, speed * (dx + dy), 0.0f});
        } else if (input.leftAlt) {
            rotate(debugger, dx, dy);
        } else {
            translate(debugger, Vector4{speed * dx, -speed * dy, 0.0f, 0.0f});
        }
    }
    lastCursor = FreeCameraCursor{input.mouse[0], input.mouse[1]};
}

void freeCameraControl(FreeCameraCursor& lastCursor, DebuggerState& debugger, int32_t mouseX, int32_t mouseY,
                       int32_t displayWidth, int32_t displayHeight) {
    const ImGuiIO& io = ImGui::GetIO();
    FreeCameraInput input;
    input.middleButton = ImGui::IsMouseDown(ImGuiMouseButton_Middle);
    input.mouseCaptured = io.WantCaptureMouse;
    input.leftCtrl = io.KeysDown[SDL_SCANCODE_LCTRL];
    input.leftAlt = io.KeysDown[SDL_SCANCODE_LALT];
    input.mouse[0] = mouseX;
    input.mouse[1] = mouseY;
    input.display[0] = displayWidth;
    input.display[1] = displayHeight;
    moveFreeCamera(lastCursor, debugger, input);
}

} // namespace Glint
