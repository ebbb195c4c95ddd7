// A 500-element document: the first update and paint (layout runs) against
// an update and paint in which nothing changed (no layout). The counter
// "unchanged_over_first" is the ratio of the two mean times.
#include <chrono>

#include <benchmark/benchmark.h>

#include "xlateui/doc/context.h"
#include "xlateui/doc/cpu_render_interface.h"

namespace {

using namespace xlateui::doc;

// 50 rows of 10 cells: 500 elements below the document.
ElementDocument* BuildDocument(Context& context) {
    ElementDocument* document = context.CreateDocument();
    for (int r = 0; r < 50; r++) {
        Element* row = document->AppendChild(document->CreateElement("div"));
        row->SetProperty(PropertyId::PaddingTop, Property(2, Unit::Px));
        for (int c = 0; c < 9; c++) {
            Element* cell = row->AppendChild(document->CreateElement("div"));
            cell->SetProperty(PropertyId::Width, Property(10, Unit::Percent));
            cell->SetProperty(PropertyId::Height, Property(1, Unit::Px));
            cell->SetProperty(PropertyId::BackgroundColor, Property::Colour({40, 80, 120, 255}));
        }
    }
    document->Show();
    return document;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_UiDocumentUnchangedUpdate(benchmark::State& state) {
    // Paint goes to a small target so the time is the layer's, not the fill.
    CpuRenderInterface raster(64, 64);
    double first_total = 0;
    double unchanged_total = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        Context context("main", {64, 64}, &raster);
        ElementDocument* document = BuildDocument(context);
        const auto t0 = std::chrono::steady_clock::now();
        context.Update();
        context.Render();
        const auto t1 = std::chrono::steady_clock::now();
        context.Update();
        context.Render();
        const auto t2 = std::chrono::steady_clock::now();
        if (document->GetLayoutCount() != 1) {
            state.SkipWithError("the unchanged update laid the document out again");
            return;
        }
        first_total += Seconds(t1 - t0);
        unchanged_total += Seconds(t2 - t1);
        rounds++;
    }
    state.counters["first_us"] = first_total / rounds * 1e6;
    state.counters["unchanged_us"] = unchanged_total / rounds * 1e6;
    state.counters["unchanged_over_first"] = unchanged_total / first_total;
}
BENCHMARK(BM_UiDocumentUnchangedUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
