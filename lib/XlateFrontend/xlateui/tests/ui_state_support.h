// Fixtures of the UI-state tests: the UI started over the CPU rasteriser
// in a folder of its own with the UI's assets, a "Glint Present" thread
// that runs the draw hook on request, and a listener that records keys.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "input_support.h"
#include "platform/platform.h"
#include "strata/render_resources.h"
#include "testsupport/files.h"
#include "ui_assets_support.h"
#include "xlateui/doc/cpu_render_interface.h"
#include "xlateui/doc/element_document.h"
#include "xlateui/doc/font.h"
#include "xlateui/document.h"
#include "xlateui/element.h"
#include "xlateui/program_config.h"
#include "xlateui/settings_modal.h"
#include "xlateui/ui_state.h"

namespace xlateui::test {

// The UI's renderer drawn by the CPU rasteriser at a fixed size.
class CpuUiRenderer final : public UiRenderer {
public:
    CpuUiRenderer(int width, int height) : raster(width, height) {}
    doc::RenderInterfaceCompatibility* document_interface() override { return &raster; }
    void start(strata::RenderCommandList*, uint32_t, uint32_t) override {
        raster.Clear({0, 0, 0, 255});
        starts++;
    }
    void end(strata::RenderCommandList*, strata::RenderFramebuffer*) override { ends++; }
    void queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes) override {
        raster.AddImage(source, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        images[source] = bytes.size();
    }
    void release_image(const std::string& source) override { images.erase(source); }

    doc::CpuRenderInterface raster;
    std::map<std::string, std::size_t> images;
    int starts = 0;
    int ends = 0;
};

class FakeFramebuffer final : public strata::RenderFramebuffer {
public:
    FakeFramebuffer(uint32_t w, uint32_t h) : width(w), height(h) {}
    uint32_t getWidth() const override { return width; }
    uint32_t getHeight() const override { return height; }
    uint32_t width;
    uint32_t height;
};

// Runs the draw hook on a thread named "Glint Present", one call per frame().
class PresentThread {
public:
    explicit PresentThread(strata::RenderFramebuffer* framebuffer) : framebuffer_(framebuffer) {
        thread_ = std::thread([this] { run(); });
    }
    ~PresentThread() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // One draw hook on the present thread; returns when it is done.
    void frame() {
        std::unique_lock lock(mutex_);
        const uint64_t wanted = ++requested_;
        wake_.notify_all();
        done_.wait(lock, [&] { return finished_ >= wanted; });
    }

private:
    void run() {
        platform::set_current_thread_name("Glint Present");
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || requested_ > finished_; });
            if (stop_) {
                return;
            }
            lock.unlock();
            draw_hook(nullptr, framebuffer_);
            lock.lock();
            finished_++;
            done_.notify_all();
        }
    }

    strata::RenderFramebuffer* framebuffer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    uint64_t requested_ = 0;
    uint64_t finished_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

// Records the key identifiers of key-down events reaching an element.
class KeyRecorder final : public doc::EventListener {
public:
    void ProcessEvent(doc::Event& event) override { keys.push_back(event.GetParameter<int>("key_identifier", 0)); }
    std::vector<int> keys;
};

// A key press as SDL delivers it: scancode and key code.
inline SDL_Event key_press(SDL_Scancode scancode) {
    SDL_Event e = xlateinput::test::key_down(scancode);
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    return e;
}

// Runs f with the settings modal's context open, under the UI-state lock.
template <typename F>
void in_settings_modal(F&& f) {
    UiStateLock lock(ui_state_mutex());
    const ContextId context = config::get_modal_context_id();
    context.open();
    f();
    context.close();
}

// One pass over the settings modal's queued updates, as a frame makes it.
inline void settings_modal_frame() {
    in_settings_modal([] { config::get_modal_context_id().process_updates(); });
}

// The UI started with the CPU renderer, fake runtime services and a
// recording error box; shut down afterwards.
class UiStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        program_config::set_program_name("UI State Test");
        set_error_box_sink([this](const std::string&, const std::string& text) { boxes.push_back(text); });
        xlateinput::install_runtime_services(&runtime);
        register_primary_font("InterVariable.ttf", "Inter Variable");
        set_ui_renderer_factory([this](strata::RenderInterface*, strata::RenderDevice*) {
            auto made = std::make_unique<CpuUiRenderer>(640, 480);
            renderer = made.get();
            return made;
        });
        init_hook(nullptr, nullptr);
    }
    void TearDown() override {
        deinit_hook();
        set_ui_renderer_factory(nullptr);
        install_ui_menus({});
        xlateinput::install_runtime_services(nullptr);
        set_error_box_sink(nullptr);
        xlateinput::test::flush_events();
    }

    // A context (not yet shown) holding an element "window" with one
    // focusable child per id, the first marked autofocus when asked.
    ContextId list_context(const std::vector<std::string>& ids, bool autofocus = false) {
        const ContextId id = create_context();
        id.open();
        Element* window = id.create_element<Element>(id.get_root_element(), 0u, "div", false);
        window->set_id("window");
        for (std::size_t i = 0; i < ids.size(); i++) {
            Element* item = id.create_element<Element>(window, event_bit(EventType::Focus), "div", false);
            item->set_id(ids[i]);
            item->set_height(20, Unit::Px);
            item->enable_focus();
            if (autofocus && i == 0) {
                item->set_attribute("autofocus", "");
            }
        }
        id.close();
        return id;
    }
    static std::string focused_id() {
        doc::Element* focused = get_ui_state()->context->GetFocusElement();
        return focused != nullptr ? focused->GetId() : std::string();
    }

    AssetFolder assets;
    xlateinput::test::FakeRuntime runtime;
    CpuUiRenderer* renderer = nullptr;
    FakeFramebuffer framebuffer{640, 480};
    std::vector<std::string> boxes;
};

} // namespace xlateui::test
