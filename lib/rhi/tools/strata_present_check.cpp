// Presents to a real window through the render interface's swap chain: a run
// of frames cleared to a changing colour (vertical sync switched off for the
// middle third of them), resizes asked for on standard input while it runs,
// and then one known colour until it is told to quit.
//
// Usage: strata_present_check [--frames N] [--hold-at F]
// With --hold-at the changing frames stop at frame F, which is presented again
// and again until a resize has been handled, so the resize lands mid-run.
// Standard input, one command a line: "resize W H" (client size in pixels),
// "quit". Closing the window or SIGTERM also quits.
// Standard output, one line each: "ready" after the first frame, "holding F"
// once frame F has been presented and is held, "vsync on" or "vsync off" when
// a rebuild changed it, "resized WxH" after a rebuild at a new size (the first
// build included), "frames N" when the changing frames are done, "final
// 3399cc" once the final colour has been presented. Validation messages, when layers are
// enabled from outside, go to standard error and make the exit status 2.
#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "strata/render_interface.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 960;
// 0x33, 0x99, 0xCC in an 8-bit UNORM target.
constexpr float kFinalColor[4] = {0.2f, 0.6f, 0.8f, 1.0f};
// Presents of the final colour before it counts as shown.
constexpr int kFinalPresents = 3;

std::atomic<int> gValidationMessages{0};
Uint32 gCommandEvent = 0;

struct Command {
    enum Kind { RESIZE, QUIT } kind = QUIT;
    int width = 0;
    int height = 0;
};

// Turns lines of standard input into events for the frame loop. A line that
// is not a command is reported and dropped.
void readCommands() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        auto* command = new Command;
        if (verb == "resize" && words >> command->width >> command->height && command->width > 0 &&
            command->height > 0 && command->width <= 16384 && command->height <= 16384) {
            command->kind = Command::RESIZE;
        } else if (verb == "quit") {
            command->kind = Command::QUIT;
        } else {
            std::fprintf(stderr, "[present] unknown command '%s'\n", line.c_str());
            delete command;
            continue;
        }
        SDL_Event event = {};
        event.type = gCommandEvent;
        event.user.data1 = command;
        if (SDL_PushEvent(&event) != 1) {
            delete command;
        }
    }
}

// A colour that walks around the hue circle once per 100 frames.
void frameColor(int frame, float color[4]) {
    const float angle = float(frame % 100) / 100.0f * 6.2831853f;
    color[0] = 0.5f + 0.5f * std::cos(angle);
    color[1] = 0.5f + 0.5f * std::cos(angle - 2.0943951f);
    color[2] = 0.5f + 0.5f * std::cos(angle + 2.0943951f);
    color[3] = 1.0f;
}

bool windowOf(SDL_Window* window, strata::RenderWindow& out) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) {
        return false;
    }
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_WINDOWS)
    case SDL_SYSWM_WINDOWS:
        out.window = uint64_t(reinterpret_cast<uintptr_t>(info.info.win.window));
        return true;
#endif
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11:
        out.window = uint64_t(info.info.x11.window);
        out.display = info.info.x11.display;
        return true;
#endif
    default:
        return false;
    }
}

// What the frame loop keeps per swap-chain texture.
struct Targets {
    std::vector<std::unique_ptr<strata::RenderFramebuffer>> framebuffers;
    std::vector<std::unique_ptr<strata::RenderCommandSemaphore>> presented;
};

class PresentCheck {
  public:
    int run(int frames, int holdAt);

  private:
    bool rebuild();
    bool presentFrame(const float color[4]);

    std::unique_ptr<strata::RenderInterface> interface_;
    std::unique_ptr<strata::RenderDevice> device_;
    std::unique_ptr<strata::RenderCommandQueue> queue_;
    std::unique_ptr<strata::RenderCommandList> list_;
    std::unique_ptr<strata::RenderCommandFence> fence_;
    std::unique_ptr<strata::RenderCommandSemaphore> acquired_;
    std::unique_ptr<strata::RenderSwapChain> swapChain_;
    Targets targets_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    // Rebuilds at a new size after the first.
    int resizes_ = 0;
    bool vsync_ = true;
};

bool PresentCheck::rebuild() {
    // Every frame waits for its submission, so the GPU is done with the
    // textures here.
    targets_.framebuffers.clear();
    if (!swapChain_->resize()) {
        return false;
    }
    for (uint32_t i = 0; i < swapChain_->getTextureCount(); i++) {
        const strata::RenderTexture* texture = swapChain_->getTexture(i);
        strata::RenderFramebufferDesc desc;
        desc.colorAttachments = &texture;
        desc.colorAttachmentsCount = 1;
        targets_.framebuffers.push_back(device_->createFramebuffer(desc));
    }
    while (targets_.presented.size() < swapChain_->getTextureCount()) {
        targets_.presented.push_back(device_->createCommandSemaphore());
    }
    if (swapChain_->isVsyncEnabled() != vsync_) {
        vsync_ = swapChain_->isVsyncEnabled();
        std::printf("vsync %s\n", vsync_ ? "on" : "off");
    }
    if (swapChain_->getWidth() != width_ || swapChain_->getHeight() != height_) {
        resizes_ += width_ != 0 ? 1 : 0;
        width_ = swapChain_->getWidth();
        height_ = swapChain_->getHeight();
        std::printf("resized %ux%u\n", width_, height_);
    }
    return true;
}

bool PresentCheck::presentFrame(const float color[4]) {
    uint32_t index = 0;
    if (!swapChain_->acquireTexture(acquired_.get(), &index) || index >= targets_.framebuffers.size()) {
        return false;
    }
    strata::RenderTexture* texture = swapChain_->getTexture(index);
    list_->begin();
    const strata::RenderTextureBarrier toColor = {texture, strata::RenderTextureLayout::COLOR_WRITE};
    list_->barriers(strata::RenderBarrierStages::GRAPHICS, nullptr, 0, &toColor, 1);
    list_->setFramebuffer(targets_.framebuffers[index].get());
    list_->clearColor(0, color);
    const strata::RenderTextureBarrier toPresent = {texture, strata::RenderTextureLayout::PRESENT};
    list_->barriers(strata::RenderBarrierStages::NONE, nullptr, 0, &toPresent, 1);
    list_->end();
    strata::RenderCommandList* lists[] = {list_.get()};
    strata::RenderCommandSemaphore* waits[] = {acquired_.get()};
    strata::RenderCommandSemaphore* signals[] = {targets_.presented[index].get()};
    queue_->executeCommandLists(lists, 1, waits, 1, signals, 1, fence_.get());
    if (!queue_->waitForCommandFence(fence_.get())) {
        return false;
    }
    return swapChain_->present(index, signals, 1);
}

int PresentCheck::run(int frames, int holdAt) {
    SDL_Window* window = SDL_CreateWindow("strata present check", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          kWidth, kHeight, SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::fprintf(stderr, "[present] no window: %s\n", SDL_GetError());
        return 1;
    }
    strata::RenderSwapChainDesc desc;
    if (!windowOf(window, desc.window)) {
        std::fprintf(stderr, "[present] the window system is neither Win32 nor X11\n");
        SDL_DestroyWindow(window);
        return 1;
    }
    desc.format = strata::RenderFormat::B8G8R8A8_UNORM;
    desc.textureCount = 3;

    strata::RenderInterfaceOptions options;
    options.debugMessageHook = [](const char* message) {
        gValidationMessages++;
        std::fprintf(stderr, "[present] validation: %s\n", message);
    };
    interface_ = strata::createVulkanInterface(options);
    device_ = interface_ ? interface_->createDevice("") : nullptr;
    if (!device_) {
        std::fprintf(stderr, "[present] no Vulkan device\n");
        interface_.reset();
        SDL_DestroyWindow(window);
        return 1;
    }
    queue_ = device_->createCommandQueue(strata::RenderCommandListType::DIRECT);
    list_ = queue_->createCommandList();
    fence_ = device_->createCommandFence();
    acquired_ = device_->createCommandSemaphore();
    swapChain_ = queue_->createSwapChain(desc);

    bool running = true;
    bool valid = false;
    bool ready = false;
    bool holding = false;
    int frame = 0;
    int finalPresents = 0;
    while (running) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                running = false;
            } else if (event.type == gCommandEvent) {
                std::unique_ptr<Command> command(static_cast<Command*>(event.user.data1));
                if (command->kind == Command::QUIT) {
                    running = false;
                } else {
                    SDL_SetWindowSize(window, command->width, command->height);
                }
            }
        }
        if (!running) {
            break;
        }
        // Vertical sync is off for the middle third of the changing frames.
        const bool wantVsync = frame < frames / 3 || frame >= 2 * frames / 3;
        if (wantVsync != vsync_) {
            swapChain_->setVsyncEnabled(wantVsync);
        }
        if (!valid || swapChain_->needsResize()) {
            valid = rebuild();
        }
        if (!valid || swapChain_->isEmpty()) {
            SDL_Delay(10);
            continue;
        }

        float color[4];
        if (frame < frames) {
            frameColor(frame, color);
        } else {
            std::memcpy(color, kFinalColor, sizeof(color));
        }
        if (!presentFrame(color)) {
            valid = false;
            continue;
        }
        if (!ready) {
            ready = true;
            std::printf("ready\n");
        }
        if (frame == holdAt && resizes_ == 0) {
            // Held until the window has been resized.
            if (!holding) {
                holding = true;
                std::printf("holding %d\n", frame);
            }
        } else if (frame < frames) {
            frame++;
            if (frame == frames) {
                std::printf("frames %d\n", frames);
            }
        } else if (finalPresents < kFinalPresents) {
            if (++finalPresents == kFinalPresents) {
                std::printf("final 3399cc\n");
            }
        } else {
            // The picture stands; a slow repaint keeps it after any expose.
            SDL_Delay(50);
        }
    }

    // The last submission was waited for; the chain goes before its queue.
    swapChain_.reset();
    targets_ = {};
    acquired_.reset();
    fence_.reset();
    list_.reset();
    queue_.reset();
    device_.reset();
    interface_.reset();
    SDL_DestroyWindow(window);
    return gValidationMessages.load() == 0 ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    int frames = 300;
    int holdAt = -1;
    for (int i = 1; i < argc; i++) {
        const bool count = std::strcmp(argv[i], "--frames") == 0;
        if ((count || std::strcmp(argv[i], "--hold-at") == 0) && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 1000000) {
                std::fprintf(stderr, "%s takes a number from 0 to 1000000\n", argv[i - 1]);
                return 1;
            }
            (count ? frames : holdAt) = int(value);
        } else {
            std::fprintf(stderr, "usage: strata_present_check [--frames N] [--hold-at F]\n");
            return 1;
        }
    }
    if (frames < 1) {
        std::fprintf(stderr, "--frames takes a count of at least 1\n");
        return 1;
    }
    // Each line reaches a reader at once, even through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "[present] SDL video failed: %s\n", SDL_GetError());
        return 1;
    }
    gCommandEvent = SDL_RegisterEvents(1);
    // Blocked on standard input until the process ends.
    std::thread(readCommands).detach();
    const int status = PresentCheck().run(frames, holdAt);
    SDL_Quit();
    return status;
}
