// The plot layer's kept state and ring reading in a headless ImGui context:
// lines read oldest first from a ring's cursor, limits set once stay, and a
// line hidden once keeps what the legend made of it.
#include <vector>

#include <gtest/gtest.h>

#include "headless_imgui.h"
#include "inspector/plot.h"

namespace Glint::test {

namespace {

class PlotTest : public ::testing::Test {
protected:
    PlotTest() : context(createPlotContext()) { setCurrentPlotContext(context); }
    ~PlotTest() override { destroyPlotContext(context); }

    // One frame with one plot; `body` runs between its set-up and its end.
    void frame(const std::function<void()>& body) {
        imgui.frame([&] {
            ImGui::Begin("Plots");
            ASSERT_TRUE(beginPlot("Frametimes"));
            body();
            endPlot();
            ImGui::End();
        });
    }
    PlotState& state() { return context->plots.begin()->second; }

    HeadlessImGui imgui;
    PlotContext* context;
};

TEST_F(PlotTest, ALineReadsTheRingFromItsCursorAtItsStride) {
    // Two doubles a sample: the stride skips the second.
    const std::vector<double> ring = {1, -1, 2, -1, 3, -1, 4, -1};
    std::vector<float> ys;
    frame([&] {
        plotLine("Present", ring.data(), 4, 1.0, 10.0, 2, 16);
        for (const ImVec2& p : context->lines.back().points) {
            ys.push_back(p.y);
        }
        EXPECT_EQ(context->lines.back().points.front().x, 10.0f);
        EXPECT_EQ(context->lines.back().points.back().x, 13.0f);
    });
    EXPECT_EQ(ys, (std::vector<float>{3, 4, 1, 2}));
}

TEST_F(PlotTest, LimitsAndHiddenLinesSetOnceStay) {
    const double samples[2] = {1, 2};
    const auto body = [&](double low, double high) {
        setupPlotYAxis("ms", true);
        setupPlotYLimits(low, high, true);
        hideNextPlotItem(true, true);
        plotLine("Update Screen (API)", samples, 2, 1.0, 0.0, 0, sizeof(double));
        plotLine("Present", samples, 2, 1.0, 0.0, 0, sizeof(double));
    };
    frame([&] { body(0, 20); });
    EXPECT_EQ(state().yMin, 0.0);
    EXPECT_EQ(state().yMax, 20.0);
    EXPECT_TRUE(state().items["Update Screen (API)"].hidden);
    EXPECT_FALSE(state().items["Present"].hidden);

    state().items["Update Screen (API)"].hidden = false; // shown from the legend
    frame([&] { body(5, 6); });
    EXPECT_EQ(state().yMin, 0.0);
    EXPECT_EQ(state().yMax, 20.0);
    EXPECT_FALSE(state().items["Update Screen (API)"].hidden);

    frame([&] { setupPlotYLimits(5, 6, false); });
    EXPECT_EQ(state().yMin, 5.0);
}

TEST(Plot, WithoutAContextNoPlotBegins) {
    HeadlessImGui imgui;
    setCurrentPlotContext(nullptr);
    imgui.frame([] {
        EXPECT_FALSE(beginPlot("Frametimes"));
        plotLine("Present", nullptr, 0, 1.0, 0.0, 0, 8);
        endPlot();
    });
}

} // namespace

} // namespace Glint::test
