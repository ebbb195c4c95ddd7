/*
 * Builds everything a present queue needs around a real window, feeds the queue entries and reads
 * back the pixels that reached the screen. SetUp goes from the window to the device, worker, swap
 * chain, shaders and shared state, but leaves the queue unstarted, so that a test can prepare
 * shared state or publish entries before the thread runs. A test then calls startQueue, publish
 * and waitForPresented, and checks the screen with a screenshot made by shell tools. Table-driven
 * tests call restart between cases, which replaces the queue, swap chain and shared state while
 * the window, device and worker stay.
 */
#include "queues_present_fixture.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "framebuffers/render_target.h"
#include "framebuffers/render_target_manager.h"
#include "testsupport/files.h"
#include "testsupport/x_server.h"

namespace Glint::test {

namespace {

// SDL is initialised once per process, since its outcome sits in a function static, and not at all
// while the X server reports an error. Every later test gets the same answer.
const std::string& videoError() {
    const xlate::test::XServer& server = xlate::test::XServer::get();
    if (!server.error().empty()) {
        return server.error();
    }
    static const std::string sdl =
        SDL_Init(SDL_INIT_VIDEO) == 0 ? "" : std::string("SDL video on the X server failed: ") + SDL_GetError();
    return sdl;
}

struct QuietListener : ApplicationWindow::Listener {
    bool wantsSdlEvents() override { return false; }
    bool sdlEventFilter(SDL_Event*) override { return false; }
    bool windowMessageFilter(uint32_t, uint64_t, int64_t) override { return false; }
};

// attachWindow hands out the address of this object, so it has static lifetime and outlasts each
// window of the fixture.
QuietListener quietListener;

// The exit status is ignored and a pipe that can't be opened yields an empty string, so a failing
// command shows up as a wrong value in the caller's comparison.
std::string commandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

} // namespace

VIRegisters pictureVI(uint32_t address) {
    VIRegisters vi;
    vi.status = 0x2; // 16-bit
    vi.width = kPictureWidth;
    // The origin lies one row of 320 x 2 = 640 bytes past the framebuffer's start: 0x100000 gives
    // 0x100280.
    vi.origin = address + kPictureWidth * 2;
    vi.hStart = 0x006C02EC;
    vi.vStart = 0x002501FF;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

void PresentQueueTest::SetUp() {
    ASSERT_TRUE(videoError().empty()) << videoError();
    window = SDL_CreateWindow("glint present test", 0, 0, kWindowWidth, kWindowHeight, SDL_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    // SDL reads this version to learn the layout of the struct, so it must be filled in before the
    // query.
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetError();
    windowId = static_cast<uint64_t>(info.info.x11.window);

    interface_ = strata::createVulkanInterface(hookedOptions(false));
    ASSERT_NE(interface_, nullptr);
    device_ = interface_->createDevice("");
    ASSERT_NE(device_, nullptr);
    worker = std::make_unique<RenderWorker>(device_.get(), "Present Graphics", strata::RenderCommandListType::DIRECT);
    display = info.info.x11.display;
    // Needs windowId, display and the worker's command queue, so it can't move further up.
    makeSwapChain();
    library = std::make_unique<ShaderLibrary>(false, false);
    library->setupCommonShaders(*interface_, *device_);
    library->setupMultisamplingShaders(*interface_, *device_, Multisampling{});
    shared = std::make_unique<SharedResources>();
    attachWindow();
    folder = xlate::test::fresh_dir("glint_present").string();
}

// The queue goes first because it holds raw pointers to the objects released after it. The swap
// chain goes before the worker whose command queue created it, and the window outlives everything
// that presents to it.
void PresentQueueTest::TearDown() {
    queue.reset();
    appWindow.reset();
    shared.reset();
    library.reset();
    swapChainOwner.reset();
    worker.reset();
    VulkanTest::TearDown();
    // Still null when SetUp failed before creating the window; TearDown runs in that case too.
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
}

void PresentQueueTest::makeSwapChain() {
    strata::RenderSwapChainDesc desc;
    desc.window = {windowId, display};
    desc.format = strata::RenderFormat::B8G8R8A8_UNORM;
    desc.textureCount = 2;
    swapChainOwner = std::make_unique<SwapChainDouble>(worker->commandQueue->createSwapChain(desc));
    swapChain = swapChainOwner.get();
    swapChain->setVsyncEnabled(false);
}

void PresentQueueTest::restart() {
    // The old swap chain must be gone before makeSwapChain runs, since a window can't serve two
    // live Vulkan swap chains, and the queue must be gone before that. Present ids keep counting
    // across restarts.
    queue.reset();
    swapChainOwner.reset();
    makeSwapChain();
    shared = std::make_unique<SharedResources>();
}

void PresentQueueTest::attachWindow() {
    appWindow = std::make_unique<ApplicationWindow>();
    // Call attachWindow before startQueue, which passes the raw window pointer on to the queue.
    appWindow->attach(windowId, &quietListener, 0);
    appWindow->setDisplayModeSource([this](const ApplicationWindow&) {
        DisplayReading reading;
        reading.frequency = windowRate.load();
        return reading;
    });
}

void PresentQueueTest::startQueue(WorkloadQueue* workloadQueue) {
    // A queue already made by publish or by the test is kept, along with the entries waiting in
    // it.
    if (queue == nullptr) {
        queue = std::make_unique<PresentQueue>();
    }
    PresentQueue::References refs;
    refs.window = appWindow.get();
    refs.device = device_.get();
    refs.swapChain = swapChain;
    refs.presentWorker = worker.get();
    refs.workloadQueue = workloadQueue;
    refs.sharedResources = shared.get();
    refs.shaderLibrary = library.get();
    refs.graphicsAPI = 1;
    queue->setup(refs);
}

uint64_t PresentQueueTest::publish(const std::function<void(PresentEntry&)>& fill) {
    if (queue == nullptr) {
        queue = std::make_unique<PresentQueue>();
    }
    PresentEntry& entry = queue->entries[queue->writeCursor.load()];
    // The slot may hold an earlier entry, so it is reset first. The cursor moves only after fill
    // has run, because from then on the present thread may take the entry.
    entry = PresentEntry{};
    entry.presentId = nextPresentId++;
    if (fill) {
        fill(entry);
    }
    queue->advanceWriteCursor();
    return entry.presentId;
}

void PresentQueueTest::waitForPresented(uint64_t presentId) {
    queue->waitForPresented(presentId);
    queue->sync();
}

Framebuffer& PresentQueueTest::colourFramebuffer(uint32_t address, const float colour[4]) {
    Framebuffer& fb = shared->framebufferManager->get(address, 2, kPictureWidth, kPictureHeight);
    // The framebuffer record and the colour target are tied together by address, width and the
    // size value 2. Both belong to the shared managers, so restart invalidates the returned
    // reference.
    RenderTarget* target = shared->renderTargetManager->get({address, kPictureWidth, 2, RenderTarget::kColor});
    target->resize(worker.get(), kPictureWidth, kPictureHeight);
    clearTarget(*worker, *target, colour);
    return fb;
}

void PresentQueueTest::clearTarget(RenderWorker& worker, RenderTarget& target, const float colour[4]) {
    const strata::RenderTexture* texture = target.texture.get();
    if (texture == nullptr) {
        return;
    }
    strata::RenderFramebufferDesc desc;
    desc.colorAttachments = &texture;
    desc.colorAttachmentsCount = 1;
    // Declared before the execution and so destroyed after it: the recorded commands still refer
    // to this framebuffer when the execution ends.
    std::unique_ptr<strata::RenderFramebuffer> framebuffer = worker.device->createFramebuffer(desc);
    RenderWorkerExecution execution(&worker);
    const strata::RenderTextureBarrier barrier{target.texture.get(), strata::RenderTextureLayout::COLOR_WRITE};
    worker.commandList->barriers(strata::RenderBarrierStages::GRAPHICS, nullptr, 0, &barrier, 1);
    worker.commandList->setFramebuffer(framebuffer.get());
    worker.commandList->clearColor(0, colour);
}

std::string PresentQueueTest::pixel(int x, int y) {
    const std::string shot = folder + "/shot.xwd";
    const std::string command = "xwd -id " + std::to_string(windowId) + " -silent > " + shot +
                                " && convert xwd:" + shot + " -format '%[hex:p{" + std::to_string(x) + "," +
                                std::to_string(y) + "}]' info:";
    // Some converters add the alpha channel.
    return commandOutput(command).substr(0, 6);
}

std::string PresentQueueTest::waitForPixel(int x, int y, const std::string& want) {
    std::string got;
    for (int i = 0; i < 30; ++i) {
        got = pixel(x, y);
        if (got == want) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The last colour is returned even when it never matched, so that the caller's EXPECT_EQ can
    // print it.
    return got;
}

} // namespace Glint::test
