// The free camera's one-frame moves over plain inputs: pans and dollies in
// camera space at a fifth of the far-to-near distance per display width,
// turns composed about the camera's X axis and the scene's Y axis, and the
// cursor tracked even when nothing moves; and the same read from ImGui's
// frame in a headless context.
#include <cmath>

#include <SDL.h>
#include <gtest/gtest.h>

#include "headless_imgui.h"
#include "inspector/free_camera.h"

namespace Glint::test {

namespace {

void expectNear(const Matrix4& actual, const Matrix4& expected, const char* name) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_NEAR(actual[r][c], expected[r][c], 1e-3f) << name << " [" << r << "][" << c << "]";
        }
    }
}

DebuggerState enabledCamera() {
    DebuggerState d;
    d.freeCameraEnabled = true;
    d.freeCameraInverseView = identityMatrix();
    return d;
}

FreeCameraInput drag(int32_t x, int32_t y, bool ctrl = false, bool alt = false) {
    FreeCameraInput in;
    in.middleButton = true;
    in.leftCtrl = ctrl;
    in.leftAlt = alt;
    in.mouse[0] = x;
    in.mouse[1] = y;
    in.display[0] = 640;
    in.display[1] = 480;
    return in;
}

TEST(FreeCamera, DragsTranslateInCameraSpace) {
    struct Case {
        const char* name;
        FreeCameraInput input;
        Vector4 move;
    };
    const Case cases[] = {
        {"a full-width drag pans 199.8", drag(640, 0), {199.8f, 0, 0, 0}},
        {"a downward drag pans down", drag(0, 240), {0, -99.9f, 0, 0}},
        {"Ctrl dollies by both axes", drag(320, 240, true), {0, 0, 199.8f, 0}},
        {"Ctrl with Alt dollies", drag(-64, 0, true, true), {0, 0, -19.98f, 0}},
    };
    for (const Case& c : cases) {
        DebuggerState d = enabledCamera();
        FreeCameraCursor last;
        moveFreeCamera(last, d, c.input);
        expectNear(d.freeCameraView, makeTranslationMatrix(c.move), c.name);
        expectNear(d.freeCameraInverseView, makeTranslationMatrix({-c.move.x, -c.move.y, -c.move.z, 0}), c.name);
        EXPECT_EQ(last.x, c.input.mouse[0]) << c.name;
        EXPECT_EQ(last.y, c.input.mouse[1]) << c.name;
    }
}

TEST(FreeCamera, APanMovesAlongTheCamerasOwnAxes) {
    DebuggerState d = enabledCamera();
    d.freeCameraView = makeRotationMatrixY(float(M_PI) / 2);
    FreeCameraCursor last;
    moveFreeCamera(last, d, drag(640, 0));
    Matrix4 expected = makeRotationMatrixY(float(M_PI) / 2);
    expected[3] = Vector4{199.8f, 0, 0, 1};
    expectNear(d.freeCameraView, expected, "view");
}

TEST(FreeCamera, AltTurnsAsPitchTimesRotationTimesYaw) {
    const Matrix4 start = makeRotationMatrixY(0.3f);
    DebuggerState d = enabledCamera();
    d.freeCameraInverseView = start;
    d.freeCameraInverseView[3] = Vector4{1, 2, 3, 1};
    FreeCameraCursor last{100, 100};
    moveFreeCamera(last, d, drag(164, 148, false, true)); // dx 0.1, dy 0.1

    Matrix4 expected = multiplyMatrix(multiplyMatrix(makeRotationMatrixX(0.5f), start), makeRotationMatrixY(0.5f));
    expected[3] = Vector4{1, 2, 3, 1};
    expectNear(d.freeCameraInverseView, expected, "inverse view");
    const Matrix4 otherOrder =
        multiplyMatrix(multiplyMatrix(makeRotationMatrixY(0.5f), start), makeRotationMatrixX(0.5f));
    EXPECT_GT(matrixDistanceL1(d.freeCameraInverseView, otherOrder), 0.1f);
    expectNear(multiplyMatrix(d.freeCameraView, d.freeCameraInverseView), identityMatrix(), "view x inverse");
}

TEST(FreeCamera, WithoutADragOnlyTheCursorIsTracked) {
    struct Case {
        const char* name;
        bool enabled;
        FreeCameraInput input;
    };
    FreeCameraInput over = drag(320, 200);
    over.mouseCaptured = true;
    FreeCameraInput released = drag(320, 200);
    released.middleButton = false;
    FreeCameraInput noDisplay = drag(320, 200);
    noDisplay.display[0] = 0;
    const Case cases[] = {
        {"over an inspector window", true, over},
        {"middle button up", true, released},
        {"camera off", false, drag(320, 200)},
        {"an empty display", true, noDisplay},
    };
    for (const Case& c : cases) {
        DebuggerState d = enabledCamera();
        d.freeCameraEnabled = c.enabled;
        FreeCameraCursor last{5, 6};
        moveFreeCamera(last, d, c.input);
        expectNear(d.freeCameraView, identityMatrix(), c.name);
        expectNear(d.freeCameraInverseView, identityMatrix(), c.name);
        EXPECT_EQ(last.x, 320) << c.name;
        EXPECT_EQ(last.y, 200) << c.name;
    }
    FreeCameraCursor cursor{5, 6};
    resetFreeCameraCursor(cursor);
    EXPECT_EQ(cursor.x, 0);
    EXPECT_EQ(cursor.y, 0);
}

// The same through ImGui's frame: the middle button, the mouse over a window
// of the inspector's (ImGui wants the mouse) and Left Ctrl by its SDL
// scancode, as freeCameraControl reads them.
TEST(FreeCamera, ControlReadsTheButtonTheWindowsAndTheKeysOfImGuisFrame) {
    struct Case {
        const char* name;
        ImVec2 mouse;
        bool leftCtrl;
        Vector4 moved; // the camera position's change
    };
    // A window at (0, 0)-(200, 200) of the 640 x 480 display; from (5, 6)
    // to the mouse at the default near and far planes.
    const Case cases[] = {
        {"over an inspector window", {100, 100}, false, {0, 0, 0, 0}},
        {"over the picture", {325, 6}, false, {-199.8f * 320 / 640, 0, 0, 0}},
        {"with Left Ctrl", {325, 6}, true, {0, 0, -199.8f * 320 / 640, 0}},
    };
    for (const Case& c : cases) {
        HeadlessImGui imgui;
        const auto window = [] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(200, 200));
            ImGui::Begin("Camera probe");
            ImGui::End();
        };
        imgui.frame(window);
        imgui.setMouse(c.mouse);
        ImGuiIO& io = ImGui::GetIO();
        io.MouseDown[2] = true;
        io.KeysDown[SDL_SCANCODE_LCTRL] = c.leftCtrl;
        DebuggerState d = enabledCamera();
        FreeCameraCursor last{5, 6};
        imgui.frame([&] {
            window();
            freeCameraControl(last, d, int32_t(c.mouse.x), int32_t(c.mouse.y), 640, 480);
        });
        EXPECT_EQ(last.x, int32_t(c.mouse.x)) << c.name;
        EXPECT_EQ(last.y, int32_t(c.mouse.y)) << c.name;
        // The inverse view's fourth row is the camera's position.
        EXPECT_NEAR(d.freeCameraInverseView[3][0], c.moved.x, 1e-3f) << c.name;
        EXPECT_NEAR(d.freeCameraInverseView[3][1], c.moved.y, 1e-3f) << c.name;
        EXPECT_NEAR(d.freeCameraInverseView[3][2], c.moved.z, 1e-3f) << c.name;
    }
}

} // namespace

} // namespace Glint::test
