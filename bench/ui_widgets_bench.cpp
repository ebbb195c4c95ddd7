// One UI frame (the context's updates, the library's update and a paint
// through the CPU rasteriser) of a column of widgets while a Toggle's knob
// slides and a focused Slider's knob pulses, against the same document at
// rest, where no element queues an Update. The clock is a manual one moved
// 16 ms per frame. Counters: "animating_us", "rest_us" and
// "animating_over_rest", the ratio of the two mean frame times.
#include <chrono>

#include <benchmark/benchmark.h>

#include "testsupport/manual_clock.h"
#include "ui_bench_start.h"
#include "xlateui/doc/context.h"
#include "xlateui/doc/cpu_render_interface.h"
#include "xlateui/doc/font.h"
#include "xlateui/document.h"
#include "xlateui/label.h"
#include "xlateui/radio.h"
#include "xlateui/slider.h"
#include "xlateui/text_input.h"
#include "xlateui/toggle.h"
#include "xlateui/ui_context.h"

namespace {

using namespace std::chrono_literals;
using namespace xlateui;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

bool AnyUpdateQueued(ContextId context, const Element* element) {
    for (const Element* child : element->get_children()) {
        if (context.is_update_queued(child->get_resource_id()) || AnyUpdateQueued(context, child)) {
            return true;
        }
    }
    return false;
}

void BM_UiWidgetsFrame(benchmark::State& state) {
    xlate::test::ManualClock clock;
    if (!start_ui_with_font(state, "UI widgets bench")) {
        return;
    }
    doc::CpuRenderInterface raster(640, 360);
    doc::Context library("main", {640, 360}, &raster);
    install_library_context(&library);
    const ContextId context = create_context();
    context.get_rml_document()->Show(doc::ModalFlag::None, doc::FocusFlag::Document);
    context.open();
    Document* root = context.get_root_element();
    root->set_font_family("Inter Variable");
    root->set_color(ThemeColor::Text);
    root->set_padding(8, Unit::Dp);
    auto* toggle = context.create_element<Toggle>(root, true);
    auto* slider = context.create_element<Slider>(root, SliderType::Percent);
    slider->set_step_value(5);
    auto* radio = context.create_element<Radio>(root);
    for (const char* name : {"Low", "Medium", "High"}) {
        radio->add_option(name);
    }
    context.create_element<TextInput>(root, true)->set_text("Player one");
    context.create_element<Label>(root, "A label under the widgets", LabelStyle::Normal);

    const auto frame = [&] {
        clock.advance(16ms);
        context.process_updates();
        library.Update();
        library.Render();
    };
    frame();
    frame();
    context.close();
    slider->focus();
    context.open();

    double animating_total = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        // A landed knob sets off again, so every frame has one moving.
        if (!context.is_update_queued(toggle->get_resource_id())) {
            toggle->process_event({EventType::Click, EventClick{}});
        }
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        animating_total += Seconds(std::chrono::steady_clock::now() - t0);
        rounds++;
    }

    // At rest: the knob lands, the slider loses focus, and the frames after
    // that queue nothing.
    context.close();
    root->get_base()->Focus(false);
    context.open();
    for (int i = 0; i < 20; i++) {
        frame();
    }
    const bool rests = !AnyUpdateQueued(context, root);
    double rest_total = 0;
    for (int64_t i = 0; i < rounds; i++) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        rest_total += Seconds(std::chrono::steady_clock::now() - t0);
    }
    const bool still = !AnyUpdateQueued(context, root);
    context.close();
    destroy_all_contexts();
    install_library_context(nullptr);
    doc::ReleaseFontFaces();
    if (!rests || !still) {
        state.SkipWithError("an element queued an Update at rest");
        return;
    }
    state.counters["animating_us"] = animating_total / rounds * 1e6;
    state.counters["rest_us"] = rest_total / rounds * 1e6;
    state.counters["animating_over_rest"] = animating_total / rest_total;
}
BENCHMARK(BM_UiWidgetsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
