#include "application_fixture.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace Glint::test {

namespace {
struct XServer {
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) {
            error = "no pipe for the X server";
            return;
        }
        const std::string fd = std::to_string(fds[1]);
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            close(fds[0]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                   nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd readable = {fds[0], POLLIN, 0};
        char c = 0;
        while (pid > 0 && poll(&readable, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            error = "Xvfb did not start (is it installed?)";
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            error = std::string("SDL video on the X server failed: ") + SDL_GetError();
        }
    }
    ~XServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
    std::string error;
};
} // namespace

const std::string& xServerError() {
    static XServer server;
    return server.error;
}

SDL_Window* programWindow() {
    static SDL_Window* window = SDL_CreateWindow("BRX vs. VTQ Circuit: Transcoded", SDL_WINDOWPOS_CENTERED,
                                                 SDL_WINDOWPOS_CENTERED, 1280, 960, SDL_WINDOW_RESIZABLE);
    return window;
}

uint64_t nativeHandleOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        return 0;
    }
    return static_cast<uint64_t>(info.info.x11.window);
}

std::vector<std::string> glintThreads() {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("Glint", 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

int ConsoleCore::interruptChecks = 0;

ConsoleCore::ConsoleCore() {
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
    // The host's own API choice: Automatic asks for Direct3D 12 outside Wine.
    Application::Platform platform = Application::Platform::host();
    platform.createInterface = [this](UserConfiguration::GraphicsAPI api) -> std::unique_ptr<strata::RenderInterface> {
        if (api == UserConfiguration::GraphicsAPI::D3D12) {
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
