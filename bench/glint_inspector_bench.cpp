// One right-click pick over a frame of 5,000 perspective draw calls holding
// 100,000 triangles, with the cursor over none of them, so every triangle is
// tested: the time against a 60 Hz frame budget of 16.7 ms, and against a
// plain pass in the same run that reads each triangle's three screen
// positions through the face indices and tests the cursor against their
// bounding box.
// A present with the inspector open, its last finished frame holding ImGui's
// test window alone, against the same present with it closed, alternated in
// one run: acquire, clear, the inspector's draw when open, submit, wait and
// present on a swap chain. The inspector takes its queue and format from a
// swap chain, which a headless device cannot make, so the window is SDL's on
// an X server of the benchmark's own. Reported: both presents and
// "open_over_closed".
// One inspector frame of the debugger with every pair, projection and call
// node open over a 2,000-call workload against the same frame with its
// window collapsed, alternated in one headless ImGui context (a built font
// atlas, no back end): "open_over_collapsed".
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "inspector/debugger.h"
#include "inspector/draw_call_picking.h"
#include "inspector/inspector.h"
#include "presets/presets.h"
#include "strata/render_interface.h"
#include "strata/render_swap_chain.h"
#include "testsupport/x_server.h"
#include "vi/vi.h"
#include "workload/workload.h"

// Last: Xlib's macros would break the headers above.
#include <SDL_syswm.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kCalls = 5000;
constexpr uint32_t kTrianglesPerCall = 20; // 100,000 in the frame
constexpr double kFrameBudgetMs = 16.7;

void fillFrame(Glint::Workload& w) {
    w.fbPairs.resize(1);
    w.fbPairs[0].reset();
    w.fbPairCount = 1;
    w.fbPairs[0].addProjection(0, Glint::Projection::Perspective);
    Glint::DrawData& d = w.drawData;
    for (uint32_t c = 0; c < kCalls; c++) {
        Glint::DrawCall call;
        call.triangleCount = kTrianglesPerCall;
        call.faceIndicesStart = uint32_t(d.faceIndices.size());
        for (uint32_t t = 0; t < kTrianglesPerCall; t++) {
            // Small triangles over a 320 x 240 screen, away from (319, 239).
            const float x = float((c * 7 + t * 13) % 300);
            const float y = float((c * 11 + t * 5) % 220);
            for (const auto& [dx, dy] : {std::pair{0.0f, 0.0f}, {8.0f, 0.0f}, {0.0f, 8.0f}}) {
                d.faceIndices.push_back(uint32_t(d.screenPositions.size()));
                d.screenPositions.push_back(Glint::Vector4{x + dx, y + dy, 0.5f, 1.0f});
            }
        }
        w.fbPairs[0].projections[0].addDrawCall(call);
        w.drawCallCount++;
    }
}

// The baseline: the same triangles' positions read and boxed, no more.
size_t boxesUnderCursor(const Glint::DrawData& d, float x, float y) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < d.faceIndices.size(); i += 3) {
        const Glint::Vector4& a = d.screenPositions[d.faceIndices[i]];
        const Glint::Vector4& b = d.screenPositions[d.faceIndices[i + 1]];
        const Glint::Vector4& c = d.screenPositions[d.faceIndices[i + 2]];
        const bool inX = x >= std::min({a.x, b.x, c.x}) && x <= std::max({a.x, b.x, c.x});
        const bool inY = y >= std::min({a.y, b.y, c.y}) && y <= std::max({a.y, b.y, c.y});
        n += inX && inY ? 1 : 0;
    }
    return n;
}

void BM_PickAgainstFrameBudget(benchmark::State& state) {
    Glint::Workload workload;
    fillFrame(workload);
    double pickMs = 0;
    double plainMs = 0;
    size_t hits = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        hits += Glint::pickCallsUnderCursor(workload, 319.0f, 239.0f).size();
        pickMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        benchmark::DoNotOptimize(hits);
        start = Clock::now();
        hits += boxesUnderCursor(workload.drawData, 319.0f, 239.0f);
        plainMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        benchmark::DoNotOptimize(hits);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["pick_over_frame_budget"] = pickMs / iterations / kFrameBudgetMs;
    state.counters["pick_over_plain_pass"] = pickMs / plainMs;
    state.counters["hits"] = static_cast<double>(hits) / iterations;
}
BENCHMARK(BM_PickAgainstFrameBudget)->Unit(benchmark::kMillisecond);

// Four pairs of one perspective projection with 500 calls each.
void fillDebuggerFrame(Glint::Workload& w) {
    constexpr uint32_t kPairs = 4;
    w.fbPairs.resize(kPairs);
    for (uint32_t p = 0; p < kPairs; p++) {
        w.fbPairs[p].reset();
        w.fbPairs[p].addProjection(0, Glint::Projection::Perspective);
        for (uint32_t c = 0; c < 500; c++) {
            Glint::DrawCall call;
            call.triangleCount = 2;
            w.fbPairs[p].addDrawCall(call);
            w.fbPairs[p].drawCallCount++;
            w.drawCallCount++;
        }
    }
    w.fbPairCount = kPairs;
}

constexpr const char* kDebuggerWindow = "Debugger bench";

// Opens every pair, projection and call header in the child region's
// storage, by the ids the debugger's scopes give them.
void openEveryNode(const Glint::Workload& w) {
    char title[256];
    const ImGuiID child = ImHashStr("##debugger", 0, ImHashStr(kDebuggerWindow));
    std::snprintf(title, sizeof(title), "%s/%s_%08X", kDebuggerWindow, "##debugger", child);
    ImGuiWindow* window = ImGui::FindWindowByName(title);
    if (window == nullptr) {
        return;
    }
    const auto scope = [](int index, ImGuiID seed) { return ImHashData(&index, sizeof(index), seed); };
    const ImGuiID root = ImHashStr(title);
    for (uint32_t i = 0; i < w.fbPairCount; i++) {
        const ImGuiID pairScope = scope(int(i), root);
        window->StateStorage.SetInt(ImHashStr(Glint::framebufferPairLabel(i).c_str(), 0, pairScope), 1);
        for (uint32_t j = 0; j < w.fbPairs[i].projectionCount; j++) {
            const ImGuiID projectionScope = scope(int(j), pairScope);
            const std::string label = Glint::projectionTypeName(w, i, j);
            window->StateStorage.SetInt(ImHashStr(label.c_str(), 0, projectionScope), 1);
            for (uint32_t k = 0; k < w.fbPairs[i].projections[j].drawCallCount; k++) {
                const std::string call = "Call #" + std::to_string(k);
                window->StateStorage.SetInt(ImHashStr(call.c_str(), 0, scope(int(k), projectionScope)), 1);
            }
        }
    }
}

void BM_DebuggerOpenOverCollapsed(benchmark::State& state) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 960);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    Glint::Workload workload;
    fillDebuggerFrame(workload);
    Glint::DebuggerState debugger;
    bool paused = false;
    int32_t viewFramebuffer = -1;
    uint32_t viewedAddress = 0;
    Glint::Workload::DebuggerView view;
    Glint::VIRegisters vi;
    Glint::DrawCallKey key;
    bool createPreset = false;
    const auto frame = [&](bool collapsed) {
        const Clock::time_point start = Clock::now();
        ImGui::NewFrame();
        ImGui::SetNextWindowCollapsed(collapsed, ImGuiCond_Always);
        if (ImGui::Begin(kDebuggerWindow)) {
            Glint::DebuggerFrame f{debugger, paused,  viewFramebuffer, viewedAddress, view,        vi,
                                   workload, nullptr, nullptr,         key,           createPreset};
            Glint::drawDebugger(f);
        }
        ImGui::End();
        ImGui::Render();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    frame(false);
    openEveryNode(workload);
    double openMs = 0;
    double collapsedMs = 0;
    for (auto _ : state) {
        openMs += frame(false);
        collapsedMs += frame(true);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = openMs / n;
    state.counters["collapsed_ms"] = collapsedMs / n;
    state.counters["open_over_collapsed"] = openMs / collapsedMs;
    ImGui::DestroyContext(context);
}
BENCHMARK(BM_DebuggerOpenOverCollapsed)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

class PresentScene {
public:
    PresentScene() {
        const std::string& server = xlate::test::XServer::get().error();
        if (!server.empty()) {
            error_ = "X server: " + server;
            return;
        }
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error_ = std::string("SDL: ") + SDL_GetError();
            return;
        }
        window_ = SDL_CreateWindow("Inspector present", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960, 0);
        if (window_ == nullptr || !makeSwapChain()) {
            error_ = "no window, Vulkan device or swap chain";
        }
    }
    ~PresentScene() {
        if (list_ != nullptr && fence_ != nullptr) {
            // A last submission waited for retires the queue's earlier
            // work, the presents' semaphores with it.
            list_->begin();
            list_->end();
            strata::RenderCommandList* lists[] = {list_.get()};
            queue_->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence_.get());
            queue_->waitForCommandFence(fence_.get());
        }
        presented_.reset();
        acquired_.reset();
        fence_.reset();
        list_.reset();
        framebuffers_.clear();
        swapChain_.reset();
        queue_.reset();
        device_.reset();
        interface_.reset();
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
    }
    const std::string& error() const { return error_; }
    strata::RenderDevice* device() const { return device_.get(); }
    strata::RenderSwapChain* swapChain() const { return swapChain_.get(); }

    // One present; the inspector's last frame drawn over the clear when given.
    bool present(Glint::Inspector* inspector) {
        uint32_t index = 0;
        if (!swapChain_->acquireTexture(acquired_.get(), &index) || index >= framebuffers_.size()) {
            return false;
        }
        list_->begin();
        const strata::RenderTextureBarrier toColor = {swapChain_->getTexture(index),
                                                      strata::RenderTextureLayout::COLOR_WRITE};
        list_->barriers(strata::RenderBarrierStages::GRAPHICS, nullptr, 0, &toColor, 1);
        list_->setFramebuffer(framebuffers_[index].get());
        const float clear[4] = {0.2f, 0.1f, 0.1f, 1.0f};
        list_->clearColor(0, clear);
        if (inspector != nullptr) {
            inspector->draw(list_.get());
        }
        const strata::RenderTextureBarrier toPresent = {swapChain_->getTexture(index),
                                                        strata::RenderTextureLayout::PRESENT};
        list_->barriers(strata::RenderBarrierStages::NONE, nullptr, 0, &toPresent, 1);
        list_->end();
        strata::RenderCommandList* lists[] = {list_.get()};
        strata::RenderCommandSemaphore* waits[] = {acquired_.get()};
        strata::RenderCommandSemaphore* signals[] = {presented_.get()};
        queue_->executeCommandLists(lists, 1, waits, 1, signals, 1, fence_.get());
        queue_->waitForCommandFence(fence_.get());
        return swapChain_->present(index, signals, 1);
    }

private:
    bool makeSwapChain() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) {
            return false;
        }
        interface_ = strata::createVulkanInterface();
        device_ = interface_ != nullptr ? interface_->createDevice("") : nullptr;
        if (device_ == nullptr) {
            return false;
        }
        strata::RenderSwapChainDesc desc;
        desc.window.window = uint64_t(info.info.x11.window);
        desc.window.display = info.info.x11.display;
        desc.format = strata::RenderFormat::B8G8R8A8_UNORM;
        desc.textureCount = 3;
        queue_ = device_->createCommandQueue(strata::RenderCommandListType::DIRECT);
        swapChain_ = queue_->createSwapChain(desc);
        if (swapChain_ == nullptr) {
            return false;
        }
        // The presents measure the list, not the display's pace.
        swapChain_->setVsyncEnabled(false);
        if (!swapChain_->resize()) {
            return false;
        }
        for (uint32_t i = 0; i < swapChain_->getTextureCount(); i++) {
            const strata::RenderTexture* texture = swapChain_->getTexture(i);
            strata::RenderFramebufferDesc framebuffer;
            framebuffer.colorAttachments = &texture;
            framebuffer.colorAttachmentsCount = 1;
            framebuffers_.push_back(device_->createFramebuffer(framebuffer));
        }
        list_ = queue_->createCommandList();
        fence_ = device_->createCommandFence();
        acquired_ = device_->createCommandSemaphore();
        presented_ = device_->createCommandSemaphore();
        return list_ != nullptr && fence_ != nullptr;
    }

    SDL_Window* window_ = nullptr;
    std::unique_ptr<strata::RenderInterface> interface_;
    std::unique_ptr<strata::RenderDevice> device_;
    std::unique_ptr<strata::RenderCommandQueue> queue_;
    std::unique_ptr<strata::RenderSwapChain> swapChain_;
    std::vector<std::unique_ptr<strata::RenderFramebuffer>> framebuffers_;
    std::unique_ptr<strata::RenderCommandList> list_;
    std::unique_ptr<strata::RenderCommandFence> fence_;
    std::unique_ptr<strata::RenderCommandSemaphore> acquired_;
    std::unique_ptr<strata::RenderCommandSemaphore> presented_;
    std::string error_;
};

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_PresentWithTheInspectorOpen(benchmark::State& state) {
    PresentScene scene;
    if (!scene.error().empty()) {
        state.SkipWithError(scene.error().c_str());
        return;
    }
    // No SDL window: the display size comes from the swap chain, and no
    // settings file is written.
    Glint::Inspector inspector;
    inspector.setup(scene.device(), scene.swapChain(), Glint::Inspector::kVulkan, nullptr);
    double openMs = 0;
    double closedMs = 0;
    bool presented = true;
    for (auto _ : state) {
        // The frame is built by the State's thread in the program, not by
        // the present: outside the timing.
        state.PauseTiming();
        inspector.beginFrame();
        ImGui::ShowDemoWindow();
        inspector.endFrame();
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        presented = scene.present(&inspector) && presented;
        openMs += msSince(start);
        start = Clock::now();
        presented = scene.present(nullptr) && presented;
        closedMs += msSince(start);
    }
    inspector.shutdown();
    if (!presented) {
        state.SkipWithError("a present failed");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = openMs / n;
    state.counters["closed_ms"] = closedMs / n;
    state.counters["open_over_closed"] = openMs / closedMs;
}
BENCHMARK(BM_PresentWithTheInspectorOpen)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

} // namespace
