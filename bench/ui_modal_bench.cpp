// The context updates of one frame (process_updates) of an open TabbedModal
// whose page holds 30 rows of buttons, with one row focused: the modal and
// the focused row's focus border queue an Update every frame. Against it, a
// context holding the same 30 rows with no pending update. The clock is a
// manual one moved 16 ms per frame. Counters: "modal_us", "idle_us" and
// "modal_over_idle", the ratio of the two mean times.
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "testsupport/manual_clock.h"
#include "ui_bench_start.h"
#include "xlateui/borders.h"
#include "xlateui/button.h"
#include "xlateui/doc/context.h"
#include "xlateui/doc/cpu_render_interface.h"
#include "xlateui/doc/font.h"
#include "xlateui/document.h"
#include "xlateui/input_players.h"
#include "xlateui/modal.h"
#include "xlateui/ui_context.h"

namespace {

using namespace std::chrono_literals;
using namespace xlateui;

constexpr int kRows = 30;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The page: a column of 30 buttons; returns the first.
Button* BuildRows(ContextId context, Element* parent) {
    auto* column = context.create_element<Container>(parent, FlexDirection::Column, JustifyContent::FlexStart, 0u);
    column->set_gap(8, Unit::Dp);
    Button* first = nullptr;
    for (int row = 0; row < kRows; row++) {
        Button* button =
            context.create_element<Button>(column, "Row " + std::to_string(row + 1), ButtonStyle::Secondary, 32);
        first = first != nullptr ? first : button;
    }
    return first;
}

bool AnyUpdateQueued(ContextId context, const Element* element) {
    for (const Element* child : element->get_children()) {
        if (context.is_update_queued(child->get_resource_id()) || AnyUpdateQueued(context, child)) {
            return true;
        }
    }
    return false;
}

// Mean seconds of `rounds` process_updates of the open context.
double TimeUpdates(xlate::test::ManualClock& clock, doc::Context& library, ContextId context, int64_t rounds) {
    double total = 0;
    for (int64_t i = 0; i < rounds; i++) {
        clock.advance(16ms);
        const auto t0 = std::chrono::steady_clock::now();
        context.process_updates();
        total += Seconds(std::chrono::steady_clock::now() - t0);
        library.Update();
    }
    return total / static_cast<double>(rounds);
}

void BM_UiModalUpdates(benchmark::State& state) {
    xlate::test::ManualClock clock;
    if (!start_ui_with_font(state, "UI modal bench")) {
        return;
    }
    // The prompt bar reads the single-player keyboard profile.
    xlateinput::set_up_default_profiles();
    xlateinput::set_single_player_mode(true);
    doc::CpuRenderInterface raster(640, 360);
    doc::Context library("main", {640, 360}, &raster);
    install_library_context(&library);

    TabbedModal* modal = TabbedModal::create(ModalType::Settings);
    const ContextId modal_context = modal->get_context();
    Button* focused = nullptr;
    modal_context.open();
    modal->add_tab(
        "Rows", "rows", [&](ContextId context, Element* body) { focused = BuildRows(context, body); }, nullptr,
        nullptr);
    modal->add_tab("Other", "other", nullptr, nullptr, nullptr);
    modal->open();
    // The page is built at the first update; the row is focused after it.
    modal_context.process_updates();
    library.Update();
    modal_context.close();
    if (focused == nullptr) {
        destroy_all_contexts();
        install_library_context(nullptr);
        state.SkipWithError("the tab's page was not built");
        return;
    }
    focused->focus();

    const ContextId idle = create_context();
    idle.get_rml_document()->Show(doc::ModalFlag::None, doc::FocusFlag::None);
    idle.open();
    BuildRows(idle, idle.get_root_element());
    for (int i = 0; i < 10; i++) {
        idle.process_updates();
        library.Update();
    }
    const bool idle_rests = !AnyUpdateQueued(idle, idle.get_root_element());
    idle.close();

    modal_context.open();
    int64_t rounds = 0;
    double modal_total = 0;
    for (auto _ : state) {
        modal_total += TimeUpdates(clock, library, modal_context, 1);
        rounds++;
    }
    const bool modal_busy =
        modal_context.is_update_queued(modal->get_resource_id()) && AnyUpdateQueued(modal_context, focused);
    modal_context.close();

    idle.open();
    const double idle_mean = TimeUpdates(clock, library, idle, rounds);
    const bool idle_still = !AnyUpdateQueued(idle, idle.get_root_element());
    idle.close();
    destroy_all_contexts();
    install_library_context(nullptr);
    doc::ReleaseFontFaces();
    if (!idle_rests || !idle_still) {
        state.SkipWithError("the idle context queued an Update");
        return;
    }
    if (!modal_busy) {
        state.SkipWithError("the modal or the focused row stopped queueing Updates");
        return;
    }
    const double modal_mean = modal_total / static_cast<double>(rounds);
    state.counters["modal_us"] = modal_mean * 1e6;
    state.counters["idle_us"] = idle_mean * 1e6;
    state.counters["modal_over_idle"] = modal_mean / idle_mean;
}
BENCHMARK(BM_UiModalUpdates)->Unit(benchmark::kMicrosecond);

} // namespace
