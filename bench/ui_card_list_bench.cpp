// The card list's paint at dp ratio 2: 24 bordered cards in a scrolling
// list with 16 dp corners against the same list with square corners. Per
// frame: the geometry bytes handed to the render interface (20 per vertex,
// 4 per index) and the time of Context::Render over an interface that only
// counts. Counters: "bytes_round", "bytes_square" and their ratio
// "bytes_round_over_square"; "paint_round_us", "paint_square_us" and
// "paint_round_over_square".
#include <chrono>

#include <benchmark/benchmark.h>

#include "xlateui/doc/context.h"

namespace {

using namespace xlateui::doc;

// A render interface that draws nothing and adds up the size of the geometry it is handed, so a
// timed Render holds the library's own work and hardly any backend cost.
class GeometryMeter final : public RenderInterfaceCompatibility {
public:
    void RenderGeometry(Vertex*, int num_vertices, int*, int num_indices, TextureHandle, const Vector2f&) override {
        // Widened before multiplying, so large counts can't overflow int. A quad of 4 vertices and
        // 6 indices adds 80 + 24 = 104 bytes.
        bytes += static_cast<uint64_t>(num_vertices) * sizeof(Vertex) + static_cast<uint64_t>(num_indices) * 4;
    }
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(int, int, int, int) override {}
    bool LoadTexture(TextureHandle&, Vector2i&, const std::string&) override { return false; }
    bool GenerateTexture(TextureHandle& handle, const unsigned char*, const Vector2i&) override {
        // Each generated texture gets a new handle, so no two of them are taken for the same one.
        handle = next++;
        return true;
    }
    void ReleaseTexture(TextureHandle) override {}
    void SetTransform(const Matrix4f*) override {}

    uint64_t bytes = 0;
    TextureHandle next = 2;
};

// Builds the list with all cards, shows the document and scrolls it. Only the corner radius varies
// between calls, so any difference in bytes or time comes from the corners.
void BuildCardList(ElementDocument& document, float radius_dp) {
    Element* list = document.AppendChild(document.CreateElement("div"));
    // Cards of 56 dp with 8 dp margins need at least 24 x 64 = 1536 dp, far more than 360, so the
    // list has to scroll and clip.
    list->SetProperty(PropertyId::Height, Property(360, Unit::Dp));
    list->SetProperty(PropertyId::OverflowY, Property::Keyword(style::Overflow::Auto));
    for (PropertyId id :
         {PropertyId::PaddingTop, PropertyId::PaddingRight, PropertyId::PaddingBottom, PropertyId::PaddingLeft}) {
        list->SetProperty(id, Property(8, Unit::Dp));
    }
    const PropertyId widths[] = {PropertyId::BorderTopWidth, PropertyId::BorderRightWidth,
                                 PropertyId::BorderBottomWidth, PropertyId::BorderLeftWidth};
    const PropertyId colours[] = {PropertyId::BorderTopColor, PropertyId::BorderRightColor,
                                  PropertyId::BorderBottomColor, PropertyId::BorderLeftColor};
    const PropertyId radii[] = {PropertyId::BorderTopLeftRadius, PropertyId::BorderTopRightRadius,
                                PropertyId::BorderBottomRightRadius, PropertyId::BorderBottomLeftRadius};
    for (int i = 0; i < 24; i++) {
        Element* card = list->AppendChild(document.CreateElement("div"));
        card->SetProperty(PropertyId::Height, Property(56, Unit::Dp));
        card->SetProperty(PropertyId::MarginBottom, Property(8, Unit::Dp));
        card->SetProperty(PropertyId::BackgroundColor, Property::Colour({38, 43, 58, 255}));
        for (int side = 0; side < 4; side++) {
            card->SetProperty(widths[side], Property(2, Unit::Dp));
            card->SetProperty(colours[side], Property::Colour({58, 66, 88, 255}));
            card->SetProperty(radii[side], Property(radius_dp, Unit::Dp));
        }
    }
    // Half-way down, so rows are cut by the clip at both ends.
    document.Show();
    // The scroll height depends on the layout, so this pass must come before the scroll position
    // is worked out from it.
    document.UpdateLayout();
    list->SetScrollTop(list->GetScrollHeight() / 3);
}

struct Frame {
    uint64_t bytes = 0;
    double seconds = 0;
};

// Each call uses a new meter, context and document, so nothing cached for one radius can help the
// other.
Frame PaintOnce(float radius_dp) {
    GeometryMeter meter;
    // The context holds a pointer to the meter, which is declared first and so outlives it.
    Context context("main", {960, 800}, &meter);
    // At ratio 2 the 960 x 800 view is 480 x 400 dp, which leaves room for the list's 360 dp and
    // its padding.
    context.SetDensityIndependentPixelRatio(2);
    BuildCardList(*context.CreateDocument(), radius_dp);
    context.Update();
    context.Render(); // the first frame enters nothing new: no text, no pictures
    // The first render's bytes are dropped, so the count covers exactly the render that is timed.
    meter.bytes = 0;
    const auto t0 = std::chrono::steady_clock::now();
    context.Render();
    const auto t1 = std::chrono::steady_clock::now();
    return {meter.bytes, std::chrono::duration<double>(t1 - t0).count()};
}

void BM_UiCardListRoundedAgainstSquare(benchmark::State& state) {
    Frame round;
    Frame square;
    int64_t rounds = 0;
    for (auto _ : state) {
        // Both variants run in every round, so a slow spell of the machine tends to affect both
        // sums.
        const Frame r = PaintOnce(16);
        const Frame s = PaintOnce(0);
        // Bytes are overwritten, because the same scene gives the same count each round, while
        // seconds are summed and divided by the rounds below.
        round.bytes = r.bytes;
        square.bytes = s.bytes;
        round.seconds += r.seconds;
        square.seconds += s.seconds;
        rounds++;
    }
    state.counters["bytes_round"] = static_cast<double>(round.bytes);
    state.counters["bytes_square"] = static_cast<double>(square.bytes);
    state.counters["bytes_round_over_square"] = static_cast<double>(round.bytes) / static_cast<double>(square.bytes);
    state.counters["paint_round_us"] = round.seconds / rounds * 1e6;
    state.counters["paint_square_us"] = square.seconds / rounds * 1e6;
    // Both sums cover the same number of rounds, so their ratio equals the ratio of the means.
    state.counters["paint_round_over_square"] = round.seconds / square.seconds;
}
BENCHMARK(BM_UiCardListRoundedAgainstSquare)->Unit(benchmark::kMillisecond);

} // namespace
