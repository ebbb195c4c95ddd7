// One UI frame (the context's updates, the library's update and a paint
// through the CPU rasteriser) of the graphics settings page, which polls its
// group from an Update it queues every frame, against frames of the same
// document where no Update runs (an idle document of the same size: the
// same elements laid out and painted). Counters: "page_us", "idle_us",
// "page_over_idle" (the ratio of the two mean frame times) and "update_us",
// the mean of the page's Update pass alone.
#include <chrono>

#include <benchmark/benchmark.h>

#include "testsupport/files.h"
#include "ui_bench_start.h"
#include "xlate/runtime.h"
#include "xlateui/doc/context.h"
#include "xlateui/doc/cpu_render_interface.h"
#include "xlateui/doc/element_document.h"
#include "xlateui/doc/font.h"
#include "xlateui/document.h"
#include "xlateui/graphics_settings.h"
#include "xlateui/settings_modal.h"
#include "xlateui/settings_page.h"
#include "xlateui/ui_context.h"

namespace {

using namespace xlateui;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct FrameTimes {
    double frame = 0;   // mean seconds of a whole frame
    double updates = 0; // mean seconds of the Update pass
};

FrameTimes MeasureFrames(doc::Context& library, ContextId context, int64_t rounds, bool run_updates) {
    FrameTimes times;
    for (int64_t i = 0; i < rounds; i++) {
        const auto t0 = Clock::now();
        if (run_updates) {
            context.process_updates();
        }
        const auto t1 = Clock::now();
        library.Update();
        library.Render();
        const auto t2 = Clock::now();
        times.frame += Seconds(t2 - t0);
        times.updates += Seconds(t1 - t0);
    }
    times.frame /= static_cast<double>(rounds);
    times.updates /= static_cast<double>(rounds);
    return times;
}

void BM_UiSettingsPageFrame(benchmark::State& state) {
    if (!start_ui_with_font(state, "UI settings page bench")) {
        return;
    }
    xlate::register_config_path(xlate::test::fresh_dir("ui_settings_page_bench"));
    doc::CpuRenderInterface raster(1280, 720);
    doc::Context library("main", {1280, 720}, &raster);
    install_library_context(&library);
    xlate::config::Config& graphics = config::create_graphics_tab("Graphics");
    config::finalize();

    const ContextId context = create_context();
    context.open();
    context.get_rml_document()->Show(doc::ModalFlag::None, doc::FocusFlag::Document);
    Document* root = context.get_root_element();
    root->set_font_family("Inter Variable");
    root->set_color(ThemeColor::Text);
    auto* page = context.create_element<ConfigPageOptionsMenu>(root, &graphics, true);
    page->config_option_focused("res_option");
    for (int i = 0; i < 3; i++) {
        context.process_updates();
        library.Update();
        library.Render();
    }

    int64_t rounds = 0;
    for (auto _ : state) {
        rounds++;
    }
    const FrameTimes polling = MeasureFrames(library, context, rounds, true);
    const bool still_polling = context.is_update_queued(page->get_resource_id());
    const FrameTimes idle = MeasureFrames(library, context, rounds, false);
    context.close();

    destroy_all_contexts();
    install_library_context(nullptr);
    config::reset_settings();
    doc::ReleaseFontFaces();
    if (!still_polling) {
        state.SkipWithError("the page stopped queueing its Update");
        return;
    }
    state.counters["page_us"] = polling.frame * 1e6;
    state.counters["idle_us"] = idle.frame * 1e6;
    state.counters["page_over_idle"] = polling.frame / idle.frame;
    state.counters["update_us"] = polling.updates * 1e6;
}
BENCHMARK(BM_UiSettingsPageFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace
