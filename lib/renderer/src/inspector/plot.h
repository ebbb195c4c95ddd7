// A small line-plot layer over ImGui's draw lists for the inspector's
// timing plots: one plot at a time between beginPlot and endPlot, a Y axis
// with a label that fits itself to the visible lines or keeps its limits,
// lines read from a ring (offset and stride in bytes), and a legend whose
// entries hide and show their lines on a click. What a plot keeps between
// frames (limits, hidden lines) lives in the context, by the plot's id.
// Used only inside an inspector frame, on the thread that builds it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <imgui.h>

namespace Glint {

struct PlotItem {
    bool hidden = false;
    bool hiddenSet = false; // by hideNextPlotItem with `once`
};

struct PlotState {
    double yMin = 0.0;
    double yMax = 1.0;
    bool limitsSet = false;
    std::map<std::string, PlotItem> items;
};

struct PlotContext {
    std::map<ImGuiID, PlotState> plots;
    // The plot being built.
    struct Line {
        std::string label;
        std::vector<ImVec2> points; // x, y in data units
    };
    PlotState* current = nullptr;
    std::string yLabel;
    bool yFit = false;
    ImVec2 size;
    std::vector<Line> lines;
    bool hideNext = false;
    bool hideNextOnce = false;
    bool hideNextPending = false;
};

PlotContext* createPlotContext();
void destroyPlotContext(PlotContext* context);
// The context plots draw into; null outside an open inspector.
PlotContext* currentPlotContext();
void setCurrentPlotContext(PlotContext* context);

// A width or height of 0 or less takes the available width and a default
// height. False when there is no context.
bool beginPlot(const char* title, ImVec2 size = ImVec2(-1, 0));
void setupPlotYAxis(const char* label, bool fitToData);
// With `once`, only the first call for this plot sets them.
void setupPlotYLimits(double min, double max, bool once);
// Hides the next line; with `once`, only when it has no state yet.
void hideNextPlotItem(bool hidden, bool once);
// `count` samples of stride bytes from `values`, starting at sample `offset`
// (wrapping), at x = xStart + i * xScale.
void plotLine(const char* label, const double* values, int count, double xScale, double xStart, int offset, int stride);
void endPlot();

} // namespace Glint
