// An X server of the tests' own with SDL video on it, the program's window
// made as the program makes it (SDL's window 1), and an application over a
// small console core whose render interfaces report to the Vulkan fixture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "application/application.h"
#include "vulkan_fixture.h"

struct SDL_Window;

namespace Glint::test {

// Starts Xvfb (1920 x 1080) once per process and initialises SDL video on
// it; empty when that worked.
const std::string& xServerError();
// The program's own window, made once per process so it keeps SDL id 1.
SDL_Window* programWindow();
uint64_t nativeHandleOf(SDL_Window* window);
// The names of this process's threads that start with "Glint".
std::vector<std::string> glintThreads();
// The same once `count` of them are called `name`, or after five seconds: a
// thread names itself when it first runs, which on a busy machine can come
// after the set-up that started it has returned.
std::vector<std::string> glintThreadsOnceNamed(const std::string& name, std::size_t count);

struct ConsoleCore {
    ConsoleCore();
    Application::Core core;
    std::vector<uint8_t> rdram = std::vector<uint8_t>(8 * 1024 * 1024);
    uint32_t miInterrupt = 0;
    uint32_t dpc[8] = {};
    uint32_t vi[14] = {};
    static int interruptChecks;
};

class ApplicationTest : public strata::test::VulkanTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The host's platform, except that Automatic resolves to Direct3D 12 as it
    // does on Windows outside Wine, and Vulkan interfaces report here.
    Application::Platform platform();
    // An application attached to the program's window, set up; `configure`
    // runs before set-up.
    void setUpApplication(const std::function<void(Application&)>& configure = {});

    ConsoleCore console;
    std::unique_ptr<Application> app;
    std::vector<std::string> interfacesAsked;
};

} // namespace Glint::test
