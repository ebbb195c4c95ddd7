/*
 * Builds an application for tests out of parts with two lifetimes. The X server, SDL video and the
 * window are made on first use and shared by the whole process, while the console core and the
 * application belong to one test. SetUp stops a test that has no server or window.
 * setUpApplication then gives the window's handle to the core and sets the application up on the
 * adapted platform, and TearDown destroys it before the Vulkan fixture goes.
 */
#include "application_fixture.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "testsupport/x_server.h"

namespace Glint::test {

const std::string& xServerError() {
    const xlate::test::XServer& server = xlate::test::XServer::get();
    if (!server.error().empty()) {
        return server.error();
    }
    // Runs once per process, and only after the server is known to be up; later calls return the
    // remembered result, good or bad.
    static const std::string sdl =
        SDL_Init(SDL_INIT_VIDEO) == 0 ? "" : std::string("SDL video on the X server failed: ") + SDL_GetError();
    return sdl;
}

SDL_Window* programWindow() {
    static SDL_Window* window = SDL_CreateWindow("BRX vs. VTQ Circuit: Transcoded", SDL_WINDOWPOS_CENTERED,
                                                 SDL_WINDOWPOS_CENTERED, 1280, 960, SDL_WINDOW_RESIZABLE);
    return window;
}

uint64_t nativeHandleOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks the version filled in by the caller, so this must come first.
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        return 0;
    }
    return static_cast<uint64_t>(info.info.x11.window);
}

std::vector<std::string> glintThreads() {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        // A thread may end between the listing and this open; its name then stays empty and fails
        // the prefix test. Linux cuts these names to 15 characters.
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("Glint", 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

std::vector<std::string> glintThreadsOnceNamed(const std::string& name, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<std::string> names = glintThreads();
    // At the deadline the last list is returned as it is, so callers must check it themselves.
    while (static_cast<std::size_t>(std::count(names.begin(), names.end(), name)) < count &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        names = glintThreads();
    }
    return names;
}

int ConsoleCore::interruptChecks = 0;

ConsoleCore::ConsoleCore() {
    // The core points into this object's own members, so a copy would still use the original's
    // memory.
    core.rdram = rdram.data();
    core.miInterrupt = &miInterrupt;
    for (int i = 0; i < 8; ++i) {
        core.dpcRegisters[i] = &dpc[i];
    }
    for (int i = 0; i < 14; ++i) {
        core.viRegisters[i] = &vi[i];
    }
    core.checkInterrupts = [] { ++interruptChecks; };
    interruptChecks = 0;
}

void ApplicationTest::SetUp() {
    ASSERT_TRUE(xServerError().empty()) << xServerError();
    ASSERT_NE(programWindow(), nullptr) << SDL_GetError();
}

void ApplicationTest::TearDown() {
    app.reset();
    VulkanTest::TearDown();
}

Application::Platform ApplicationTest::platform() {
    // Automatic asks for Direct3D 12 first, as on Windows outside Wine, so
    // set-up on this host meets the fallback to Vulkan.
    Application::Platform platform = Application::Platform::host();
    platform.resolveAPI = [](UserConfiguration::GraphicsAPI api) {
        return api == UserConfiguration::GraphicsAPI::Automatic ? UserConfiguration::GraphicsAPI::D3D12 : api;
    };
    platform.createInterface = [this](UserConfiguration::GraphicsAPI api) -> std::unique_ptr<strata::RenderInterface> {
        if (api == UserConfiguration::GraphicsAPI::D3D12) {
            // Noted before the attempt, so a request that yields no interface still shows in the
            // order asked.
            interfacesAsked.emplace_back("D3D12");
            return strata::createD3D12Interface();
        }
        interfacesAsked.emplace_back("Vulkan");
        return strata::createVulkanInterface(hookedOptions(false));
    };
    return platform;
}

void ApplicationTest::setUpApplication(const std::function<void(Application&)>& configure) {
    console.core.window = nativeHandleOf(programWindow());
    app = std::make_unique<Application>(console.core, AppConfiguration{}, platform());
    if (configure) {
        configure(*app);
    }
    ASSERT_EQ(app->setup(0), Application::SetupSuccess);
}

} // namespace Glint::test
