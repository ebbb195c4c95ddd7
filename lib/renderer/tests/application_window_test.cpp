// The application window under the tests' X server: the window it makes,
// borderless full-screen mode and its restore as the X server sees them, the
// refresh rate through an injected display-mode source, and move detection.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <regex>

#include "application_fixture.h"

namespace Glint::test {
namespace {

// The -1 defaults match what xwininfo() below gives for a field it cannot find, so a failed query
// cannot pass for the sizes the tests expect.
struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
};

// What xwininfo reports of a window.
Geometry xwininfo(uint64_t window) {
    // The tool's error text goes into the pipe as well, where no pattern matches it, and so ends
    // as -1 in the fields.
    const std::string command = "xwininfo -id " + std::to_string(window) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[256];
    // A line longer than the buffer arrives in pieces, which the appending joins again. If popen
    // failed, the loop is skipped and the text stays empty.
    while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) {
        text += buffer;
    }
    if (pipe != nullptr) {
        pclose(pipe);
    }
    Geometry g;
    const auto field = [&](const char* name) {
        std::smatch match;
        // The pattern is case-sensitive and wants the colon right after the name, so "Width" does
        // not match the tool's "Border width" line. The optional minus sign allows for a window
        // partly off the screen.
        const std::regex pattern(std::string(name) + ":\\s*(-?\\d+)");
        return std::regex_search(text, match, pattern) ? std::stoi(match[1]) : -1;
    };
    g.x = field("Absolute upper-left X");
    g.y = field("Absolute upper-left Y");
    g.width = field("Width");
    g.height = field("Height");
    return g;
}

class QuietListener : public ApplicationWindow::Listener {
public:
    // The flag is read at each call, so a test can turn developer mode on after the window was
    // attached.
    bool wantsSdlEvents() override { return developerMode; }
    bool sdlEventFilter(SDL_Event*) override { return false; }
    bool windowMessageFilter(uint32_t, uint64_t, int64_t) override { return false; }
    bool developerMode = false;
};

class ApplicationWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server is checked first, so a missing one is reported as such and not as an SDL
        // failure. A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(xServerError().empty()) << xServerError();
        ASSERT_NE(programWindow(), nullptr) << SDL_GetError();
    }
    // Lets the X server act on what SDL sent.
    static void settle() {
        // Waits at least 20 * 10 = 200 ms, pumping all the while so that SDL also takes in the
        // server's replies.
        for (int i = 0; i < 20; ++i) {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
    }
};

TEST_F(ApplicationWindowTest, MakesACentredWindowAndRestoresItAfterFullScreen) {
    QuietListener listener;
    ApplicationWindow window;
    ASSERT_TRUE(window.create("Glint", &listener)) << window.error();
    ASSERT_NE(window.windowHandle, 0u);
    EXPECT_NE(window.renderWindow().display, nullptr);
    EXPECT_EQ(SDL_GetWindowTitle(window.sdlWindow), std::string("Glint"));
    settle();
    // The geometry is asked of the X server rather than of SDL, so it shows what really happened
    // to the window.
    const Geometry before = xwininfo(window.windowHandle);
    EXPECT_EQ(before.width, 1280);
    EXPECT_EQ(before.height, 720);
    EXPECT_EQ(before.x, 320);
    EXPECT_EQ(before.y, 180);

    window.setFullScreen(true);
    settle();
    // If the second entry saved the geometry again, it would save 1920 x 1080 at the origin, and
    // leaving full screen would restore that.
    window.setFullScreen(true); // a second entry changes nothing
    settle();
    const Geometry full = xwininfo(window.windowHandle);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    EXPECT_EQ(full.width, 1920);
    EXPECT_EQ(full.height, 1080);
    window.setFullScreen(false);
    settle();
    const Geometry after = xwininfo(window.windowHandle);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_FALSE(window.isFullScreen());
    // create() made this window, and the test destroys it itself.
    SDL_DestroyWindow(window.sdlWindow);
}

TEST_F(ApplicationWindowTest, RefreshRateFromTheDisplayMode) {
    QuietListener listener;
    ApplicationWindow window;
    window.attach(nativeHandleOf(programWindow()), &listener, 0);
    DisplayReading reading;
    // The source reads the local variable by reference, so assigning to reading decides what the
    // next detectRefreshRate() sees.
    window.setDisplayModeSource([&](const ApplicationWindow&) { return reading; });
    for (const auto& [reported, expected] :
         std::initializer_list<std::pair<uint32_t, uint32_t>>{{59, 60}, {119, 120}, {29, 30}, {143, 143}}) {
        reading = {DisplayReading::Outcome::Ok, reported};
        window.detectRefreshRate();
        EXPECT_EQ(window.refreshRate(), expected) << reported;
    }
    // Failures name SDL's calls; a mode without a rate is no failure.
    const std::pair<DisplayReading::Outcome, const char*> failures[] = {
        {DisplayReading::Outcome::MonitorFailed, "SDL_GetWindowDisplayIndex failed.\n"},
        {DisplayReading::Outcome::ModeFailed, "SDL_GetCurrentDisplayMode failed.\n"},
        {DisplayReading::Outcome::NoRate, ""}};
    for (const auto& [outcome, text] : failures) {
        // Each failure carries a rate of 75. If the outcome were ignored, the stored rate would
        // become 75 instead of staying at 143, the last value of the loop above.
        reading = {outcome, 75};
        ::testing::internal::CaptureStderr();
        window.detectRefreshRate();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), text);
        EXPECT_EQ(window.refreshRate(), 143u); // the old rate stays
    }
}

TEST_F(ApplicationWindowTest, MovesAndTheEventRouteFollowDeveloperMode) {
    QuietListener listener;
    ApplicationWindow window;
    window.attach(nativeHandleOf(programWindow()), &listener, 0);
    // Without developer mode, attach() leaves sdlWindow null and the install call that follows
    // puts in no filter.
    EXPECT_EQ(window.sdlWindow, nullptr);
    window.installSdlEventFilter();
    EXPECT_FALSE(window.eventFilterIsInstalled());
    // The first call reports a move although nothing moved, as there is no earlier position to
    // compare with. The second has one and returns false.
    EXPECT_TRUE(window.detectWindowMoved());
    EXPECT_FALSE(window.detectWindowMoved());
    int x = 0, y = 0;
    SDL_GetWindowPosition(programWindow(), &x, &y);
    SDL_SetWindowPosition(programWindow(), x + 10, y + 10);
    settle();
    EXPECT_TRUE(window.detectWindowMoved());
    // The window is shared by the tests of this program, so it goes back to where it was.
    SDL_SetWindowPosition(programWindow(), x, y);
    settle();

    // Developer mode turned on after the attach: the next call takes the window.
    listener.developerMode = true;
    window.installSdlEventFilter();
    EXPECT_EQ(window.sdlWindow, programWindow());
    EXPECT_TRUE(window.eventFilterIsInstalled());
    // SDL holds one event filter for the whole process, so it is removed before the second window
    // is tried and again at the end, before these local objects go away.
    SDL_SetEventFilter(nullptr, nullptr);

    ApplicationWindow developer;
    developer.attach(nativeHandleOf(programWindow()), &listener, 0);
    // Developer mode was already on at this attach, so the window is taken at once, before the
    // filter is installed.
    EXPECT_EQ(developer.sdlWindow, programWindow());
    developer.installSdlEventFilter();
    EXPECT_TRUE(developer.eventFilterIsInstalled());
    SDL_SetEventFilter(nullptr, nullptr);
}

} // namespace
} // namespace Glint::test
