// Text in the document layer. First the glyph atlas: laying out and
// painting the four label rows and the prompt glyphs with an empty atlas
// and shaped-run cache, at ratio 960/1080 and at 2.0 ("at_2_over_at_0_89"
// is the ratio of the two). Then a page of 60 labels once everything is
// cached: a frame that lays the page out again and paints it, against the
// same page whose labels are empty boxes of the same sizes, so text
// measurement and glyph quads are left out ("text_over_stub").
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "testsupport/build_path.h"
#include "xlateui/doc/context.h"
#include "xlateui/doc/font.h"

namespace {

using namespace xlateui::doc;

// Takes the draws and uploads and keeps nothing, so the time is the layer's.
class NullRender final : public RenderInterfaceCompatibility {
public:
    void RenderGeometry(Vertex*, int, int*, int, TextureHandle, const Vector2f&) override {}
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(int, int, int, int) override {}
    bool LoadTexture(TextureHandle&, Vector2i&, const std::string&) override { return false; }
    bool GenerateTexture(TextureHandle& handle, const unsigned char*, const Vector2i&) override {
        handle = next_++;
        return true;
    }
    void ReleaseTexture(TextureHandle) override {}
    void SetTransform(const Matrix4f*) override {}

private:
    TextureHandle next_ = 2;
};

struct Row {
    float size, line_height, letter_spacing;
    int weight;
};
constexpr Row kRows[] = {{18, 18, 2.52f, 400}, {20, 20, 0, 400}, {28, 28, 3.08f, 700}, {36, 36, 2.52f, 700}};

const char* kSample = "The quick brown fox jumps over the lazy dog. 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char* kPromptGlyphs = "\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xB3\xEF\xBC\x91\xE2\x91\xA0\xE2\x91\xAB\xE2\x90\xAB"
                            "\xE2\x90\xAE\xE2\x90\xAF\xE2\x90\xBA\xE2\x8F\xB4\xE2\x8F\xB7\xE2\x86\xA7\xE2\x86\xA6"
                            "\xE2\x86\xA4\xE2\x86\xA5\xE2\x87\xBA\xE2\x87\xBB\xE2\x86\x98\xE2\x86\x99\xE2\x86\x9F"
                            "\xE2\x87\x80\xE2\x86\xBC\xE2\x86\x96\xE2\x86\x97";

bool LoadFonts() {
    const std::string dir = xlate::test::build_path("XLATEUI_FONT_DIR");
    ReleaseFontFaces();
    return LoadFontFace(dir + "/NotoEmoji-Regular.ttf", true) == FontError::None &&
           LoadFontFace(dir + "/promptfont/promptfont.ttf") == FontError::None &&
           LoadFontFace(dir + "/InterVariable.ttf", false, kFontWeightAuto, "Inter Variable") == FontError::None;
}

Element* AddLabel(ElementDocument& document, const Row& row, const std::string& text, const char* family) {
    Element* label = document.AppendChild(document.CreateElement("div"));
    label->SetProperty(PropertyId::FontFamily, Property::String(family));
    label->SetProperty(PropertyId::FontSize, Property(row.size, Unit::Dp));
    label->SetProperty(PropertyId::LineHeight, Property(row.line_height, Unit::Dp));
    label->SetProperty(PropertyId::LetterSpacing, Property(row.letter_spacing, Unit::Dp));
    label->SetProperty(PropertyId::FontWeight, Property::Keyword(row.weight));
    label->SetInnerRML(text);
    return label;
}

double AtlasBuildSeconds(float ratio, benchmark::State& state) {
    state.PauseTiming();
    if (!LoadFonts()) {
        state.SkipWithError("the UI fonts did not load");
        return 0;
    }
    NullRender render;
    Context context("bench", {1920, 1080}, &render);
    context.SetDensityIndependentPixelRatio(ratio);
    ElementDocument* document = context.CreateDocument();
    for (const Row& row : kRows) {
        AddLabel(*document, row, kSample, "Inter Variable");
    }
    AddLabel(*document, {32, 32, 0, 400}, kPromptGlyphs, "promptfont");
    document->Show();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    context.Update();
    context.Render();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_UiTextAtlasBuild(benchmark::State& state) {
    double small_total = 0;
    double large_total = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        small_total += AtlasBuildSeconds(960.0f / 1080.0f, state);
        large_total += AtlasBuildSeconds(2.0f, state);
        rounds++;
    }
    state.counters["at_0_89_us"] = small_total / rounds * 1e6;
    state.counters["at_2_us"] = large_total / rounds * 1e6;
    state.counters["at_2_over_at_0_89"] = large_total / small_total;
    ReleaseFontFaces();
}
BENCHMARK(BM_UiTextAtlasBuild)->Unit(benchmark::kMicrosecond);

// 60 labels of the four rows; with `stub` each is an empty box of the
// size its text had.
struct Page {
    NullRender render;
    Context context{"bench", {1920, 1080}, &render};
    ElementDocument* document = context.CreateDocument();

    explicit Page(const std::vector<Vector2f>* stub_sizes) {
        context.SetDensityIndependentPixelRatio(960.0f / 1080.0f);
        for (int i = 0; i < 60; i++) {
            const Row& row = kRows[i % 4];
            Element* label =
                AddLabel(*document, row, stub_sizes ? "" : "Label number " + std::to_string(i), "Inter Variable");
            if (stub_sizes) {
                label->SetProperty(PropertyId::Width, Property((*stub_sizes)[i].x, Unit::Px));
                label->SetProperty(PropertyId::Height, Property((*stub_sizes)[i].y, Unit::Px));
            }
        }
        document->Show();
        context.Update();
        context.Render();
    }

    // A new layout (the width changes by one pixel) and a paint.
    double Frame(int n) {
        const auto t0 = std::chrono::steady_clock::now();
        context.SetDimensions({1920 - (n & 1), 1080});
        context.Update();
        context.Render();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
};

void BM_UiTextSteadyPage(benchmark::State& state) {
    if (!LoadFonts()) {
        state.SkipWithError("the UI fonts did not load");
        return;
    }
    Page text(nullptr);
    std::vector<Vector2f> sizes;
    for (int i = 0; i < text.document->GetNumChildren(); i++) {
        Element* label = text.document->GetChild(i);
        // Block labels fill the width; the stub keeps the text's own width.
        sizes.push_back({label->GetChild(0)->GetOffsetWidth(), label->GetOffsetHeight()});
    }
    Page stub(&sizes);
    double text_total = 0;
    double stub_total = 0;
    int n = 0;
    for (auto _ : state) {
        text_total += text.Frame(n);
        stub_total += stub.Frame(n);
        n++;
    }
    state.counters["text_frame_us"] = text_total / n * 1e6;
    state.counters["stub_frame_us"] = stub_total / n * 1e6;
    state.counters["text_over_stub"] = text_total / stub_total;
    ReleaseFontFaces();
}
BENCHMARK(BM_UiTextSteadyPage)->Unit(benchmark::kMicrosecond);

} // namespace
