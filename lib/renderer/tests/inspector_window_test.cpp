// The inspector on the program's window, on the driver under the validation
// layers: F1 in developer mode opens it and its frame is drawn over the
// presented picture, F1 closes it; openings and closings in a row report
// nothing, and a present before any finished frame draws nothing.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <imgui.h>

#include "application_fixture.h"
#include "held_file_dialog.h"
#include "inspector/game_editor.h"
#include "inspector/texture_replacement_panel.h"
#include "queues/present_queue.h"
#include "state/state.h"
#include "testsupport/files.h"

namespace Glint::test {

namespace {

std::string commandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out.substr(0, 6);
}

SDL_Event keyDown(SDL_Scancode scancode) {
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    return event;
}

class InspectorWindowTest : public ApplicationTest {
protected:
    // The window's pixel as "RRGGBB".
    std::string pixel(int x, int y) {
        const std::string shot = (folder / "shot.xwd").string();
        return commandOutput("xwd -id " + std::to_string(nativeHandleOf(programWindow())) + " -silent > " + shot +
                             " && convert xwd:" + shot + " -format '%[hex:p{" + std::to_string(x) + "," +
                             std::to_string(y) + "}]' info:");
    }
    // Presents until the pixel differs from (or equals) `reference`, at most
    // three seconds; the last pixel seen.
    std::string presentUntil(int x, int y, const std::string& reference, bool differ) {
        std::string got;
        for (int i = 0; i < 30; i++) {
            present();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            got = pixel(x, y);
            if ((got != reference) == differ) {
                break;
            }
        }
        return got;
    }
    // A VI origin that differs from the last one's, so a screen update
    // queues a present; an inspector frame first when asked (a window shows
    // from its second frame).
    void present() {
        if (buildFrames) {
            app->state->inspect();
        }
        console.vi[1] = console.vi[1] == 0x100 ? 0x200 : 0x100;
        app->updateScreen();
    }
    void pressF1() {
        SDL_Event f1 = keyDown(SDL_SCANCODE_F1);
        EXPECT_EQ(SDL_PushEvent(&f1), 0); // consumed by the filter
    }

    bool buildFrames = false;
    std::filesystem::path folder = xlate::test::fresh_dir("inspector_window");
};

// Inside the "Game editor" window where it first opens.
constexpr int kTestWindowX = int(kGameEditorPlace.x + kGameEditorPlace.width / 2);
constexpr int kTestWindowY = int(kGameEditorPlace.y + kGameEditorPlace.height / 2);

TEST_F(InspectorWindowTest, F1DrawsTheInspectorOverThePictureAndClosesIt) {
    setUpApplication([](Application& a) { a.userConfig.developerMode = true; });
    app->appWindow->installSdlEventFilter();
    for (uint32_t& cell : console.vi) {
        cell = 0;
    }
    const std::string picture = presentUntil(kTestWindowX, kTestWindowY, "", true);
    ASSERT_EQ(picture.size(), 6u);

    pressF1();
    ASSERT_NE(app->presentQueue->inspector, nullptr);
    EXPECT_EQ(presentUntil(kTestWindowX, kTestWindowY, picture, false), picture) << "drawn before any frame";
    buildFrames = true;
    EXPECT_NE(presentUntil(kTestWindowX, kTestWindowY, picture, true), picture);

    pressF1();
    EXPECT_EQ(app->presentQueue->inspector, nullptr);
    EXPECT_EQ(presentUntil(kTestWindowX, kTestWindowY, picture, false), picture);
    for (int i = 0; i < 20; i++) {
        pressF1();
        present();
        present();
        pressF1();
    }
    EXPECT_EQ(app->presentQueue->inspector, nullptr);
    EXPECT_TRUE(takeMessages().empty());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_SetEventFilter(nullptr, nullptr);
}

// An inspector without a renderer back end builds its frames and draws
// none: on this host for Direct3D 12 (which it says) and for an API value
// that names none.
TEST_F(InspectorWindowTest, WithoutARendererBackEndFramesAreBuiltAndNotDrawn) {
    setUpApplication([](Application& a) { a.userConfig.developerMode = true; });
    for (uint32_t& cell : console.vi) {
        cell = 0;
    }
    const std::string picture = presentUntil(kTestWindowX, kTestWindowY, "", true);
    ASSERT_EQ(picture.size(), 6u);
    struct Case {
        const char* name;
        uint32_t graphicsAPI;
        const char* line;
    };
    const Case cases[] = {
        {"Direct3D 12", Inspector::kD3D12, "The inspector found no Direct3D 12 device: its frames are not drawn.\n"},
        {"no API", 7, ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        {
            auto inspector = std::make_unique<Inspector>();
            inspector->setup(app->device.get(), app->swapChain.get(), c.graphicsAPI, app->appWindow->sdlWindow);
            std::lock_guard lock(app->presentQueue->inspectorMutex);
            app->presentQueue->inspector = std::move(inspector);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.name;
        buildFrames = true;
        for (int i = 0; i < 10; i++) {
            present();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        buildFrames = false;
        EXPECT_EQ(pixel(kTestWindowX, kTestWindowY), picture) << c.name;
        std::lock_guard lock(app->presentQueue->inspectorMutex);
        EXPECT_EQ(ImGui::GetFrameCount(), 10) << c.name;
        app->presentQueue->inspector->shutdown();
        app->presentQueue->inspector.reset();
    }
    EXPECT_TRUE(takeMessages().empty());
}

SDL_Event mouseButton(int x, int y) {
    SDL_Event event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.windowID = SDL_GetWindowID(programWindow());
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_PRESSED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

TEST_F(InspectorWindowTest, InputReachesTheGameOnlyAwayFromTheInspectorsWindows) {
    setUpApplication([](Application& a) { a.userConfig.developerMode = true; });
    app->appWindow->installSdlEventFilter();
    pressF1();
    ASSERT_NE(app->presentQueue->inspector, nullptr);
    buildFrames = true;
    present();
    present();
    struct Case {
        const char* name;
        int x, y;
        int pushed; // SDL_PushEvent: 0 when the filter consumed it
    };
    const Case cases[] = {{"over the editor window", kTestWindowX, kTestWindowY, 0},
                          {"beside it", int(kGameEditorPlace.x + kGameEditorPlace.width) + 200, 500, 1}};
    for (const Case& c : cases) {
        // The back end polls the pointer of the window SDL gives the mouse.
        SDL_WarpMouseInWindow(programWindow(), c.x, c.y);
        for (int i = 0; i < 10 && SDL_GetMouseFocus() != programWindow(); i++) {
            SDL_PumpEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        present();
        present();
        SDL_Event click = mouseButton(c.x, c.y);
        EXPECT_EQ(SDL_PushEvent(&click), c.pushed) << c.name;
    }
    SDL_Event key = keyDown(SDL_SCANCODE_A);
    EXPECT_EQ(SDL_PushEvent(&key), 1) << "no inspector field has the keyboard";
    pressF1();
    EXPECT_EQ(app->presentQueue->inspector, nullptr);
    EXPECT_TRUE(takeMessages().empty());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_SetEventFilter(nullptr, nullptr);
}

// Whether the inspector's last frame saw the left button go down.
bool frameSawClick(Application& app) {
    std::lock_guard lock(app.presentQueue->inspectorMutex);
    Inspector& inspector = *app.presentQueue->inspector;
    inspector.beginFrame();
    const bool clicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    ImGui::ShowDemoWindow();
    inspector.endFrame();
    return clicked;
}

// While a file dialog is open the listener leaves the inspector alone: a
// click over its window is not given to it and goes on as any input the
// listener does not handle, and F1 is still the key that closes it.
TEST_F(InspectorWindowTest, WhileAFileDialogIsOpenTheInspectorGetsNoInput) {
    setUpApplication([](Application& a) { a.userConfig.developerMode = true; });
    app->appWindow->installSdlEventFilter();
    pressF1();
    ASSERT_NE(app->presentQueue->inspector, nullptr);
    buildFrames = true;
    SDL_WarpMouseInWindow(programWindow(), kTestWindowX, kTestWindowY);
    for (int i = 0; i < 10 && SDL_GetMouseFocus() != programWindow(); i++) {
        SDL_PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    present();
    present();
    struct Case {
        const char* name;
        bool dialogOpen;
        int pushed; // SDL_PushEvent: 0 when the filter consumed it
        bool inspectorSawIt;
    };
    const Case cases[] = {{"no dialog", false, 0, true}, {"a dialog open", true, 1, false}};
    for (const Case& c : cases) {
        std::unique_ptr<HeldFileDialog> dialog;
        if (c.dialogOpen) {
            dialog = std::make_unique<HeldFileDialog>(folder / "dialog");
            ASSERT_TRUE(FileDialog::isOpen());
        }
        SDL_Event click = mouseButton(kTestWindowX, kTestWindowY);
        EXPECT_EQ(SDL_PushEvent(&click), c.pushed) << c.name;
        EXPECT_EQ(frameSawClick(*app), c.inspectorSawIt) << c.name;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // The button goes up again, so the next case's press is a new click.
        SDL_Event release = click;
        release.type = SDL_MOUSEBUTTONUP;
        release.button.state = SDL_RELEASED;
        SDL_PushEvent(&release);
        frameSawClick(*app);
        frameSawClick(*app);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (c.dialogOpen) {
            pressF1();
            EXPECT_EQ(app->presentQueue->inspector, nullptr) << "F1 while the dialog is open";
            EXPECT_TRUE(dialog->release());
        }
    }
    EXPECT_TRUE(takeMessages().empty());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_SetEventFilter(nullptr, nullptr);
}

// One inspector frame with a window of its own at `position`, or where the
// settings put it when `position` is null; returns where it is.
ImVec2 probeFrame(Application& app, const ImVec2* position) {
    std::lock_guard lock(app.presentQueue->inspectorMutex);
    Inspector& inspector = *app.presentQueue->inspector;
    inspector.beginFrame();
    if (position != nullptr) {
        ImGui::SetNextWindowPos(*position, ImGuiCond_Always);
    }
    ImGui::Begin("Layout probe");
    const ImVec2 at = ImGui::GetWindowPos();
    ImGui::End();
    inspector.endFrame();
    return at;
}

TEST_F(InspectorWindowTest, TheSettingsFileKeepsAMovedWindowAcrossClosingAndReopening) {
    setUpApplication([](Application& a) { a.userConfig.developerMode = true; });
    app->userPaths.set(folder);
    app->appWindow->installSdlEventFilter();
    pressF1();
    ASSERT_NE(app->presentQueue->inspector, nullptr);
    const ImVec2 moved(123, 45);
    probeFrame(*app, &moved);
    pressF1();
    const std::string settings = xlate::test::read_text(folder / "glint-imgui.ini");
    EXPECT_NE(settings.find("[Window][Layout probe]\nPos=123,45"), std::string::npos) << settings;

    pressF1();
    ASSERT_NE(app->presentQueue->inspector, nullptr);
    const ImVec2 reopened = probeFrame(*app, nullptr);
    EXPECT_EQ(reopened.x, 123);
    EXPECT_EQ(reopened.y, 45);
    pressF1();
    EXPECT_TRUE(takeMessages().empty());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_SetEventFilter(nullptr, nullptr);
}

// One inspector frame of the replacement panel for `hash` in a window at
// (50, 50); the centres of its "Replace" and "Copy hash" buttons, and
// whether the directory-only refusal is open.
struct PanelFrame {
    ImVec2 replace;
    ImVec2 copyHash;
    bool directoryOnlyOpen = false;
};

PanelFrame panelFrame(Application& app, uint64_t hash) {
    std::lock_guard lock(app.presentQueue->inspectorMutex);
    Inspector& inspector = *app.presentQueue->inspector;
    inspector.beginFrame();
    ImGui::SetNextWindowPos(ImVec2(50, 50), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(500, 300), ImGuiCond_Always);
    ImGui::Begin("Panel probe");
    PanelFrame frame;
    const ReplacementPanelContext context{app.textureCache.get()};
    drawTextureReplacementPanel(context, hash, kReplacementShiftNone);
    // Modal popups are not items: the last item is "Copy hash", and
    // "Replace" sits on the same line before it.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    frame.copyHash = ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2);
    frame.replace = ImVec2(min.x - 30, frame.copyHash.y);
    frame.directoryOnlyOpen = ImGui::IsPopupOpen(context.directoryOnlyPopup);
    ImGui::End();
    inspector.endFrame();
    return frame;
}

TEST_F(InspectorWindowTest, TheReplacementPanelCopiesTheHashAndRefusesWithoutAFolderPack) {
    setUpApplication([](Application& a) { a.userConfig.developerMode = true; });
    app->appWindow->installSdlEventFilter();
    pressF1();
    ASSERT_NE(app->presentQueue->inspector, nullptr);
    PanelFrame frame = panelFrame(*app, 26);
    frame = panelFrame(*app, 26);
    SDL_SetClipboardText("");
    const auto click = [&](ImVec2 at) {
        SDL_WarpMouseInWindow(programWindow(), int(at.x), int(at.y));
        for (int i = 0; i < 10 && SDL_GetMouseFocus() != programWindow(); i++) {
            SDL_PumpEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        panelFrame(*app, 26);
        SDL_Event down = mouseButton(int(at.x), int(at.y));
        EXPECT_EQ(SDL_PushEvent(&down), 0);
        panelFrame(*app, 26);
        return panelFrame(*app, 26);
    };
    click(frame.copyHash);
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "000000000000001a");
    SDL_free(text);
    EXPECT_FALSE(frame.directoryOnlyOpen);
    EXPECT_TRUE(click(frame.replace).directoryOnlyOpen) << "no pack loaded as one folder";
    pressF1();
    EXPECT_TRUE(takeMessages().empty());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_SetEventFilter(nullptr, nullptr);
}

// One inspector frame whose text field holds the keyboard.
void focusedFieldFrame(Application& app) {
    std::lock_guard lock(app.presentQueue->inspectorMutex);
    Inspector& inspector = *app.presentQueue->inspector;
    inspector.beginFrame();
    ImGui::Begin("Field probe");
    static char text[16] = {};
    ImGui::SetKeyboardFocusHere();
    ImGui::InputText("##field", text, sizeof(text));
    ImGui::End();
    inspector.endFrame();
}

TEST_F(InspectorWindowTest, KeysTypedIntoAnInspectorFieldDoNotReachTheGame) {
    setUpApplication([](Application& a) { a.userConfig.developerMode = true; });
    app->appWindow->installSdlEventFilter();
    pressF1();
    ASSERT_NE(app->presentQueue->inspector, nullptr);
    // The field takes the keyboard once its window has shown.
    for (int i = 0; i < 4; i++) {
        focusedFieldFrame(*app);
    }
    SDL_Event key = keyDown(SDL_SCANCODE_A);
    EXPECT_EQ(SDL_PushEvent(&key), 0);
    pressF1();
    EXPECT_NE(app->presentQueue->inspector, nullptr) << "F1 typed into the field toggles nothing";
    app->toggleDebugFeature(0);
    EXPECT_EQ(app->presentQueue->inspector, nullptr);
    EXPECT_EQ(SDL_PushEvent(&key), 1) << "with the inspector closed";
    EXPECT_TRUE(takeMessages().empty());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_SetEventFilter(nullptr, nullptr);
}

} // namespace

} // namespace Glint::test
