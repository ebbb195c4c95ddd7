/*
 * Buffers the lines of a plot while it is being described and draws them together in endPlot,
 * because both axis ranges depend on the full set of lines. beginPlot picks the kept state by id
 * and resets the per-plot fields, the set-up calls and plotLine fill them in, and endPlot scales,
 * draws and closes the plot. A non-null `current` marks an open plot; without one the calls in
 * between return without effect. Legend clicks are handled after the lines are drawn, so a click
 * shows in the next frame.
 */
#include "inspector/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Glint {

namespace {

PlotContext* currentContext = nullptr;

constexpr float kDefaultHeight = 200.0f;
constexpr float kLegendWidth = 170.0f;

// Colours go by a line's position and repeat after eight: index 8 gets the colour of index 0.
ImU32 lineColor(size_t index) {
    static const ImU32 colors[] = {IM_COL32(0, 114, 189, 255),  IM_COL32(217, 83, 25, 255),
                                   IM_COL32(237, 177, 32, 255), IM_COL32(126, 47, 142, 255),
                                   IM_COL32(119, 172, 48, 255), IM_COL32(77, 190, 238, 255),
                                   IM_COL32(162, 20, 47, 255),  IM_COL32(255, 128, 200, 255)};
    return colors[index % IM_ARRAYSIZE(colors)];
}

// The Y range the plot shows: its visible lines' when it fits, else its
// limits; never an empty range.
void visibleRange(const PlotContext& c, double& low, double& high) {
    low = c.current->yMin;
    high = c.current->yMax;
    // Fitting replaces the limits with the first visible point and widens from there. If no
    // visible line has points, the limits stand.
    if (c.yFit) {
        bool any = false;
        for (const PlotContext::Line& line : c.lines) {
            if (c.current->items[line.label].hidden) {
                continue;
            }
            for (const ImVec2& p : line.points) {
                low = any ? std::min(low, double(p.y)) : p.y;
                high = any ? std::max(high, double(p.y)) : p.y;
                any = true;
            }
        }
    }
    // A flat line would make drawLines divide by zero: a constant 5 is shown as 5 to 6.
    if (!(high > low)) {
        high = low + 1.0;
    }
}

void drawLines(PlotContext& c, ImDrawList* draw, ImVec2 min, ImVec2 max, double low, double high) {
    float xLow = 0.0f;
    float xHigh = 1.0f;
    bool any = false;
    // Hidden lines count towards the X range too, so hiding one leaves the others where they were
    // horizontally.
    for (const PlotContext::Line& line : c.lines) {
        for (const ImVec2& p : line.points) {
            xLow = any ? std::min(xLow, p.x) : p.x;
            xHigh = any ? std::max(xHigh, p.x) : p.x;
            any = true;
        }
    }
    if (!(xHigh > xLow)) {
        xHigh = xLow + 1.0f;
    }
    // With fixed limits a point can map outside the frame; clipping cuts the line at the border.
    draw->PushClipRect(min, max, true);
    std::vector<ImVec2> screen;
    for (size_t i = 0; i < c.lines.size(); i++) {
        const PlotContext::Line& line = c.lines[i];
        if (c.current->items[line.label].hidden) {
            continue;
        }
        screen.clear();
        for (const ImVec2& p : line.points) {
            const float x = min.x + (p.x - xLow) / (xHigh - xLow) * (max.x - min.x);
            // Screen Y grows downwards, so the value is measured up from the bottom edge: with a
            // range of 0 to 10 and a frame from 100 to 300, the value 2.5 lands at 300 - 0.25 *
            // 200 = 250.
            const float y = max.y - float((p.y - low) / (high - low)) * (max.y - min.y);
            screen.push_back(ImVec2(x, y));
        }
        // The colour index counts hidden lines as well, which keeps it equal to the legend's.
        draw->AddPolyline(screen.data(), int(screen.size()), lineColor(i), 0, 1.0f);
    }
    draw->PopClipRect();
}

// One entry per line; a click flips the line's hidden state.
void drawLegend(PlotContext& c, ImVec2 at) {
    for (size_t i = 0; i < c.lines.size(); i++) {
        PlotItem& item = c.current->items[c.lines[i].label];
        ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + float(i) * ImGui::GetTextLineHeightWithSpacing()));
        // The index keeps the ImGui ids of equal labels apart, though such lines share one
        // PlotItem and so hide together.
        ImGui::PushID(int(i));
        ImGui::PushStyleColor(ImGuiCol_Text, item.hidden ? IM_COL32(128, 128, 128, 255) : lineColor(i));
        if (ImGui::Selectable(c.lines[i].label.c_str(), false, 0, ImVec2(kLegendWidth, 0))) {
            item.hidden = !item.hidden;
        }
        ImGui::PopStyleColor();
        ImGui::PopID();
    }
}

} // namespace

PlotContext* createPlotContext() {
    auto* context = new PlotContext();
    // The first context becomes current by itself; a later one needs setCurrentPlotContext.
    if (currentContext == nullptr) {
        currentContext = context;
    }
    return context;
}

void destroyPlotContext(PlotContext* context) {
    // Clearing the pointer makes a later beginPlot return false instead of using freed memory.
    if (currentContext == context) {
        currentContext = nullptr;
    }
    delete context;
}

PlotContext* currentPlotContext() {
    return currentContext;
}

void setCurrentPlotContext(PlotContext* context) {
    currentContext = context;
}

bool beginPlot(const char* title, ImVec2 size) {
    PlotContext* c = currentContext;
    if (c == nullptr) {
        return false;
    }
    // GetID mixes in the caller's id stack, so the same title in two scopes keeps two states. The
    // pointer stays valid while other plots are added, as std::map does not move its elements.
    c->current = &c->plots[ImGui::GetID(title)];
    c->lines.clear();
    c->yLabel.clear();
    c->yFit = false;
    c->hideNextPending = false;
    c->size = ImVec2(size.x > 0 ? size.x : ImGui::GetContentRegionAvail().x, size.y > 0 ? size.y : kDefaultHeight);
    ImGui::TextUnformatted(title);
    return true;
}

void setupPlotYAxis(const char* label, bool fitToData) {
    if (PlotContext* c = currentContext; c != nullptr && c->current != nullptr) {
        c->yLabel = label;
        c->yFit = fitToData;
    }
}

void setupPlotYLimits(double min, double max, bool once) {
    PlotContext* c = currentContext;
    // A call without `once` marks the limits as set too, so a later one with `once` changes
    // nothing.
    if (c == nullptr || c->current == nullptr || (once && c->current->limitsSet)) {
        return;
    }
    c->current->yMin = min;
    c->current->yMax = max;
    c->current->limitsSet = true;
}

void hideNextPlotItem(bool hidden, bool once) {
    if (PlotContext* c = currentContext; c != nullptr && c->current != nullptr) {
        c->hideNext = hidden;
        c->hideNextOnce = once;
        c->hideNextPending = true;
    }
}

void plotLine(const char* label, const double* values, int count, double xScale, double xStart, int offset,
              int stride) {
    PlotContext* c = currentContext;
    if (c == nullptr || c->current == nullptr || values == nullptr || count <= 0 || stride <= 0) {
        return;
    }
    PlotItem& item = c->current->items[label];
    // After the first application `hiddenSet` is true, so a repeated `once` request leaves the
    // user's legend clicks alone; without `once` the request overrides them every time.
    if (c->hideNextPending && (!c->hideNextOnce || !item.hiddenSet)) {
        item.hidden = c->hideNext;
        item.hiddenSet = true;
    }
    c->hideNextPending = false;
    PlotContext::Line line{label, {}};
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    // Brings an offset of either sign into 0 to count - 1: with a count of 4, -1 becomes 3, and
    // the samples are read in the order 3, 0, 1, 2.
    const int start = ((offset % count) + count) % count;
    for (int i = 0; i < count; i++) {
        double value = 0.0;
        // The stride is in bytes and need not keep doubles aligned, hence the copy instead of a
        // dereference.
        std::memcpy(&value, bytes + size_t((start + i) % count) * size_t(stride), sizeof(value));
        line.points.push_back(ImVec2(float(xStart + i * xScale), float(value)));
    }
    c->lines.push_back(std::move(line));
}

void endPlot() {
    PlotContext* c = currentContext;
    if (c == nullptr || c->current == nullptr) {
        return;
    }
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The legend's width comes out of the plot's: 600 leaves 430 for the lines. The lower bound
    // keeps the frame's width positive in a narrow window.
    const float plotWidth = std::max(c->size.x - kLegendWidth, 10.0f);
    const ImVec2 min(origin.x, origin.y);
    const ImVec2 max(origin.x + plotWidth, origin.y + c->size.y);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, max, IM_COL32(20, 20, 20, 255));
    draw->AddRect(min, max, IM_COL32(110, 110, 128, 255));
    double low = 0.0;
    double high = 1.0;
    visibleRange(*c, low, high);
    drawLines(*c, draw, min, max, low, high);
    char limits[64];
    std::snprintf(limits, sizeof(limits), "%s %.3g to %.3g", c->yLabel.c_str(), low, high);
    draw->AddText(ImVec2(min.x + 4, min.y + 2), IM_COL32(200, 200, 200, 255), limits);
    drawLegend(*c, ImVec2(max.x + 8, min.y));
    // The legend moved the cursor, so it goes back to the corner and one item of the full size is
    // laid out, which puts the next widget below the plot.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(c->size);
    c->current = nullptr;
}

} // namespace Glint
