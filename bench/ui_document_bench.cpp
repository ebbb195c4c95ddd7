// A 500-element document: the first update and paint (layout runs) against
// an update and paint in which nothing changed (no layout). The counter
// "unchanged_over_first" is the ratio of the two mean times. Then the same
// document styled by a sheet: one class change on a leaf (restyle of that
// leaf and a relayout) against a full cascade and layout, the ratio in
// "class_change_over_full".
#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>

#include "xlateui/doc/context.h"
#include "xlateui/doc/cpu_render_interface.h"
#include "xlateui/doc/style_sheet.h"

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

constexpr const char* kSheet = R"(
* { box-sizing: border-box; }
body { width: 100%; height: 100%; }
div { display: block; }
body > div { display: flex; padding: 2px; gap: 1px; }
div > div { flex: 1 1 auto; height: 1px; background-color: #285078; }
div > div.wide { flex-grow: 2; }
div > div:hover { background-color: #3c64a0; }
)";

void BM_UiDocumentClassChange(benchmark::State& state) {
    auto sheet = std::make_shared<StyleSheetContainer>();
    if (!sheet->LoadStyleSheet(kSheet, "bench.rcss").empty()) {
        state.SkipWithError("the bench sheet has reports");
        return;
    }
    double full_total = 0;
    double change_total = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        Context context("main", {64, 64});
        ElementDocument* document = BuildDocument(context);
        document->SetStyleSheetContainer(sheet);
        Element* leaf = document->GetLastChild()->GetLastChild();
        const auto t0 = std::chrono::steady_clock::now();
        context.Update();
        const auto t1 = std::chrono::steady_clock::now();
        const uint64_t restyled = document->GetRestyleCount();
        leaf->SetClass("wide", true);
        context.Update();
        const auto t2 = std::chrono::steady_clock::now();
        if (document->GetRestyleCount() != restyled + 1 || document->GetLayoutCount() != 2) {
            state.SkipWithError("the class change restyled more than its leaf or did not lay out again");
            return;
        }
        full_total += Seconds(t1 - t0);
        change_total += Seconds(t2 - t1);
        rounds++;
    }
    state.counters["full_us"] = full_total / rounds * 1e6;
    state.counters["class_change_us"] = change_total / rounds * 1e6;
    state.counters["class_change_over_full"] = change_total / full_total;
}
BENCHMARK(BM_UiDocumentClassChange)->Unit(benchmark::kMicrosecond);

} // namespace
