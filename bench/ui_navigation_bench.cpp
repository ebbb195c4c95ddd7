// One arrow-key move resolved by the root Document (the navigation lists
// rebuilt from the whole element tree, the target search, the descent)
// against a plain walk over the same element tree that only reads each
// element's visibility. The counter "move_over_walk" is the ratio of the two
// mean times: on a 24 x 2 grid (down between rows) and on a spatial container
// of 200 absolutely placed elements (right, picked by geometry).
#include <chrono>
#include <functional>

#include <benchmark/benchmark.h>

#include "xlateui/doc/context.h"
#include "xlateui/document.h"
#include "xlateui/element.h"
#include "xlateui/program_config.h"
#include "xlateui/ui_context.h"

namespace {

using namespace xlateui;

// Converts to floating-point seconds, so the fraction survives: 1500 microseconds come back as
// 0.0015.
double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The fixed 30 x 10 px size matters because the element has no content to give it one, and the
// spatial case picks its target by geometry.
Element* Button(ContextId context, Element* parent) {
    Element* b = context.create_element<Element>(parent, 0u, std::string("div"), false);
    b->enable_focus();
    b->set_width(30, Unit::Px);
    b->set_height(10, Unit::Px);
    return b;
}

Element* Container(ContextId context, Element* parent, NavContainerType type) {
    Element* c = context.create_element<Element>(parent, 0u, std::string("div"), false);
    // Only the rows of the grid get flex display here; the vertical grid and the spatial area keep
    // the display they were created with.
    if (type == NavContainerType::HorizontalGrid) {
        c->set_display(Display::Flex);
    }
    c->set_as_navigation_container(type);
    return c;
}

// Returns the origin and fills the request.
using Builder = std::function<Element*(ContextId, Document*, NavigationRequest&)>;

Element* BuildGrid(ContextId context, Document* root, NavigationRequest& request) {
    Element* grid = Container(context, root, NavContainerType::VerticalGrid);
    Element* origin = nullptr;
    for (int r = 0; r < 24; r++) {
        Element* row = Container(context, grid, NavContainerType::HorizontalGrid);
        for (int c = 0; c < 2; c++) {
            Element* b = Button(context, row);
            // Indices are zero-based, so the origin is the right-hand button of the twelfth row,
            // with 11 rows above it and 12 below for the Down move.
            if (r == 11 && c == 1) {
                origin = b;
            }
        }
    }
    request = {origin, +1, 2, NavDirection::Down};
    return origin;
}

Element* BuildSpatial(ContextId context, Document* root, NavigationRequest& request) {
    Element* area = Container(context, root, NavContainerType::Spatial);
    area->set_position(Position::Relative);
    // Absolutely placed children add nothing to their parent's height, so the area needs one of
    // its own.
    area->set_height(400, Unit::Px);
    Element* origin = nullptr;
    for (int i = 0; i < 200; i++) {
        Element* b = Button(context, area);
        b->set_position(Position::Absolute);
        // 20 columns 40 px apart and 10 rows 20 px apart, leaving 10 px between buttons both ways.
        // Button 109 is in column 9, row 5, at (360, 100); button 110, to its right, is at (400,
        // 100).
        b->set_left(static_cast<float>((i % 20) * 40), Unit::Px);
        b->set_top(static_cast<float>((i / 20) * 20), Unit::Px);
        if (i == 109) {
            origin = b;
        }
    }
    request = {origin, +1, 3, NavDirection::Right};
    return origin;
}

// Counts visible descendants, leaving out the element passed in. One without a base counts as not
// visible, and the walk still goes down into the children of hidden elements.
int PlainWalk(const Element* element) {
    int visible = 0;
    for (const Element* child : element->get_children()) {
        visible += child->get_base() && child->get_base()->IsVisible();
        visible += PlainWalk(child);
    }
    return visible;
}

void RunMove(benchmark::State& state, const Builder& build) {
    program_config::set_program_name("UI navigation bench");
    doc::Context library("main", {1280, 960});
    install_library_context(&library);
    const ContextId context = create_context();
    context.get_rml_document()->Show(doc::ModalFlag::None, doc::FocusFlag::Document);
    context.open();
    Document* root = context.get_root_element();
    NavigationRequest request;
    Element* origin = build(context, root, request);
    // The updates run before the timed loop, so building the tree and its first layout are not
    // charged to the first move.
    context.process_updates();
    library.Update();
    origin->focus();
    double move_total = 0;
    double walk_total = 0;
    int64_t rounds = 0;
    bool moved = true;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // The same request is resolved each round and the loop does not focus the target, so every
        // round asks for the move from the same origin.
        Element* target = root->resolve_navigation(request);
        const auto t1 = std::chrono::steady_clock::now();
        // The count is not used otherwise; DoNotOptimize keeps the compiler from dropping the
        // walk.
        benchmark::DoNotOptimize(PlainWalk(root));
        const auto t2 = std::chrono::steady_clock::now();
        // Stays false after one bad round: a null target, the origin itself or the root fails the
        // whole run.
        moved = moved && target && target != origin && target != root;
        move_total += Seconds(t1 - t0);
        walk_total += Seconds(t2 - t1);
        rounds++;
    }
    context.close();
    destroy_all_contexts();
    // The library context is a local of this function, so it is uninstalled before it goes out of
    // scope, on the error path too.
    install_library_context(nullptr);
    if (!moved) {
        state.SkipWithError("the move did not reach another element");
        return;
    }
    state.counters["move_us"] = move_total / rounds * 1e6;
    state.counters["walk_us"] = walk_total / rounds * 1e6;
    // Both totals cover the same rounds, so their ratio equals that of the means: 600 us against
    // 200 us over 100 rounds gives 6, 2 and 3.
    state.counters["move_over_walk"] = move_total / walk_total;
}

void BM_UiNavigationGrid(benchmark::State& state) {
    RunMove(state, BuildGrid);
}
BENCHMARK(BM_UiNavigationGrid)->Unit(benchmark::kMicrosecond);

void BM_UiNavigationSpatial(benchmark::State& state) {
    RunMove(state, BuildSpatial);
}
BENCHMARK(BM_UiNavigationSpatial)->Unit(benchmark::kMicrosecond);

} // namespace
