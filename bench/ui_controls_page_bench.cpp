// The controls page's two costs per frame, against frames of an idle
// document of the same size (the same elements styled and laid out, no
// Update run): one render of the mapping view of a player's profile (header,
// body of 24 rows with 48 binding buttons, footer; asked for by a render
// request and carried out by the page's Update) and the page's per-frame
// Update poll when nothing changed. The CPU rasteriser's paint stays out, as
// the program draws on the GPU. Counters: "render_us", "poll_us", "idle_us",
// "render_over_idle" and "poll_over_idle".
#include <chrono>

#include <benchmark/benchmark.h>

#include "testsupport/files.h"
#include "ui_bench_start.h"
#include "xlate/runtime.h"
#include "xlateui/controls_page.h"
#include "xlateui/doc/context.h"
#include "xlateui/doc/cpu_render_interface.h"
#include "xlateui/doc/element_document.h"
#include "xlateui/doc/font.h"
#include "xlateui/document.h"
#include "xlateui/input_players.h"
#include "xlateui/player_card.h"
#include "xlateui/ui_context.h"

namespace {

using namespace xlateui;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Mean seconds of a frame's updates, style and layout; with render, each
// frame first asks the page to render again.
double MeasureFrames(doc::Context& library, ContextId context, ConfigPageControls* page, int64_t rounds,
                     bool run_updates, bool render) {
    double total = 0;
    for (int64_t i = 0; i < rounds; i++) {
        const auto t0 = Clock::now();
        if (render) {
            page->request_render();
        }
        if (run_updates) {
            context.process_updates();
        }
        library.Update();
        total += Seconds(Clock::now() - t0);
    }
    return total / static_cast<double>(rounds);
}

void BM_UiControlsPageFrame(benchmark::State& state) {
    if (!start_ui_with_font(state, "UI controls page bench")) {
        return;
    }
    xlate::register_config_path(xlate::test::fresh_dir("ui_controls_page_bench"));
    doc::CpuRenderInterface raster(1280, 720);
    doc::Context library("main", {1280, 720}, &raster);
    install_library_context(&library);
    xlateinput::set_up_default_profiles();
    xlateinput::set_single_player_mode(false);
    xlateinput::set_player_count_limits(1, 4);
    xlateinput::start_player_assignment();
    xlateinput::assign_keyboard_player();
    xlateinput::finish_player_assignment();

    const ContextId context = create_context();
    context.open();
    context.get_rml_document()->Show(doc::ModalFlag::None, doc::FocusFlag::Document);
    Document* root = context.get_root_element();
    root->set_font_family("Inter Variable");
    root->set_color(ThemeColor::Text);
    auto* page = context.create_element<ConfigPageControls>(root);
    page->get_player_cards().front()->on_edit_profile(0);
    for (int i = 0; i < 3; i++) {
        context.process_updates();
        library.Update();
    }
    const bool mapping = page->is_mapping_view() && page->get_rows().size() == 24;

    int64_t rounds = 0;
    for (auto _ : state) {
        rounds++;
    }
    const double render = MeasureFrames(library, context, page, rounds, true, true);
    const double poll = MeasureFrames(library, context, page, rounds, true, false);
    const bool still_polling = context.is_update_queued(page->get_resource_id());
    const double idle = MeasureFrames(library, context, page, rounds, false, false);
    context.close();

    destroy_all_contexts();
    install_library_context(nullptr);
    xlateinput::reset_players();
    doc::ReleaseFontFaces();
    if (!mapping || !still_polling) {
        state.SkipWithError("the page is not the polling mapping view of 24 rows");
        return;
    }
    state.counters["render_us"] = render * 1e6;
    state.counters["poll_us"] = poll * 1e6;
    state.counters["idle_us"] = idle * 1e6;
    state.counters["render_over_idle"] = render / idle;
    state.counters["poll_over_idle"] = poll / idle;
}
BENCHMARK(BM_UiControlsPageFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace
