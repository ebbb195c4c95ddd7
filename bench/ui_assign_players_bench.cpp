// The per-frame update of the player-assignment dialog (the context's
// Updates, then the library's style and layout pass) open over an assignment
// of 13 players: 6 assigned, two of them popping after a press, the next one
// spinning with the keyboard pill, against the same dialog closed, where no
// Update arrives and its hidden document is skipped. The paint is left out:
// the program draws on the GPU, and the CPU rasteriser would swamp both. The
// clock is a manual one moved 16 ms per frame. Counters: "open_us",
// "closed_us" and "open_over_closed", the ratio of the two mean frame times.
#include <chrono>

#include <benchmark/benchmark.h>

#include "kestrel/clock.h"
#include "testsupport/manual_clock.h"
#include "ui_bench_start.h"
#include "xlateui/assign_players_modal.h"
#include "xlateui/doc/context.h"
#include "xlateui/doc/element_document.h"
#include "xlateui/doc/font.h"
#include "xlateui/document.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/player_card.h"
#include "xlateui/ui_context.h"

namespace {

using namespace std::chrono_literals;
using namespace xlateui;

constexpr int kPlayers = 13;
constexpr int kAssigned = 6;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_UiAssignPlayersFrame(benchmark::State& state) {
    xlate::test::ManualClock clock;
    if (!start_ui_with_font(state, "UI assign players bench")) {
        return;
    }
    doc::Context library("main", {1280, 720});
    install_library_context(&library);
    xlateinput::set_up_default_profiles();
    xlateinput::set_single_player_mode(false);
    xlateinput::set_player_count_limits(1, kPlayers);
    xlateinput::start_player_assignment();
    for (int i = 0; i < kAssigned; i++) {
        xlateinput::assign_keyboard_player();
    }

    init_assign_players_modal();
    const ContextId context = get_assign_players_context();
    AssignPlayersModal* modal = get_assign_players_modal();
    open_assign_players_modal();
    context.get_rml_document()->Show(doc::ModalFlag::None, doc::FocusFlag::Document);
    context.open();
    context.get_root_element()->set_font_family("Inter Variable");

    const auto frame = [&] {
        clock.advance(16ms);
        context.process_updates();
        library.Update();
    };
    frame();
    frame();

    double open_total = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        // Two players press again every few frames, so pops run throughout.
        if (rounds % 8 == 0) {
            for (int player : {1, 4}) {
                xlateinput::get_player_slot(player, true).assigned_time = kestrel::time_since_start();
            }
        }
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        open_total += Seconds(std::chrono::steady_clock::now() - t0);
        rounds++;
    }
    const bool animated = modal->is_open() && modal->get_cards().size() == kPlayers &&
                          modal->get_cards()[kAssigned]->get_add_keyboard_pill() != nullptr;

    // Closed as the input layer closes it: hidden, its context no longer
    // drawn, its last queued Update ignored.
    modal->set_display(Display::None);
    modal->close_dialog();
    context.get_rml_document()->Hide();
    frame();
    double closed_total = 0;
    for (int64_t i = 0; i < rounds; i++) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        closed_total += Seconds(std::chrono::steady_clock::now() - t0);
    }
    const bool still = !context.is_update_queued(modal->get_resource_id());
    context.close();
    destroy_all_contexts();
    install_library_context(nullptr);
    doc::ReleaseFontFaces();
    xlateinput::reset_players();
    if (!animated || !still) {
        state.SkipWithError("the dialog did not animate while open or kept updating while closed");
        return;
    }
    state.counters["open_us"] = open_total / rounds * 1e6;
    state.counters["closed_us"] = closed_total / rounds * 1e6;
    state.counters["open_over_closed"] = open_total / closed_total;
}
BENCHMARK(BM_UiAssignPlayersFrame)->Unit(benchmark::kMicrosecond);

} // namespace
