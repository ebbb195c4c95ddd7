// The match overlay's entry runs matches while a restart asks for another.
// One match: the set-up, frames until the closing fade after bit 7 of the
// match state has completed, the release. A frame reads the pads, steps the
// fades and the phase machine while no menu is up, runs the pause menu, the
// restart or leave countdown and the START scan, the scene and the music.
#include "game/match/match_loop.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads.h"
#include "game/engine/pads_records.h"
#include "game/engine/sound_effects.h"
#include "game/engine/sound_requests.h"
#include "game/match/fades_clocks.h"
#include "game/match/layers.h"
#include "game/match/match_loop_records.h"
#include "game/match/match_scene.h"
#include "game/match/match_setup.h"
#include "game/match/no_participant.h"
#include "game/match/participant_records.h"
#include "game/match/pause_menu.h"
#include "game/match/phases.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::kPlayerSetup;
using engine::PlayerSetup;

namespace {

constexpr uint32_t kAllPorts = 15;
constexpr uint32_t kWhite = 255;
constexpr int16_t kCountdown = 60;
constexpr int16_t kStartFadeSteps = 30;
constexpr int16_t kClosingSong = 9;
constexpr int16_t kClosingFadeSteps = 8;
constexpr int16_t kFourParticipantSongs = 14;
constexpr uint32_t kSoundsStopped = 3;
constexpr int32_t kPorts = 4;

// The state of one match, reset when it starts.
struct Match {
    int16_t menu = 0;
    int16_t owner = 0; // port + 1 of the pad that asked for the pause, 0 nobody
    int16_t countdown = 0;
    bool leaving = false;
    bool fade_in = true;
    bool music_started = false;
    int16_t song = 0;
    int16_t fade_steps = kStartFadeSteps;
};

uint8_t match_state(const uint8_t* rdram) {
    return xlate::read(rdram, kMatchGlobals.address, MatchGlobals::state);
}

bool match_over(const uint8_t* rdram) {
    return (match_state(rdram) & xlate::bits(MatchState::results_shown)) != 0;
}

int16_t hud_flag(const uint8_t* rdram, auto field) {
    return xlate::read(rdram, kHudFlags.address, field);
}

int32_t selection(const uint8_t* rdram, uint32_t slot) {
    return xlate::read(rdram, kPlayerSetup.address, PlayerSetup::selection[slot]);
}

bool start_pressed(const uint8_t* rdram, int32_t port) {
    const uint16_t pressed =
        xlate::read(rdram, engine::kPadRecordBlock.at(static_cast<uint32_t>(port)), engine::PadRecord::pressed);
    return (pressed & xlate::bits(engine::PadButtons::start)) != 0;
}

uint32_t level(const uint8_t* rdram, auto field) {
    return widened(static_cast<int8_t>(xlate::read(rdram, engine::kMatchRules.address, field)));
}

void set_up(uint8_t* rdram, xlate_context* ctx) {
    call(func_80005A58, rdram, ctx, 0);
    call(func_80005874, rdram, ctx, kAllPorts);
    func_800B07C0(rdram, ctx);
    func_8009B310(rdram, ctx);
    func_8009A900(rdram, ctx);
    call(func_8000441C, rdram, ctx, level(rdram, engine::MatchRules::effects_volume));
}

// Fades and the phase machine, on frames without a menu. The phase machine
// also runs on the closing fade's frames until the fade has completed.
void step_play(uint8_t* rdram, xlate_context* ctx, Match& m) {
    if (m.fade_in) {
        m.fade_in = call(func_8009DDF0, rdram, ctx, kWhite, kWhite, kWhite) != 0;
    }
    if (match_over(rdram) && call(func_8009DD58, rdram, ctx, kWhite, kWhite, kWhite) == 0) {
        m.leaving = true;
        return;
    }
    func_800B099C(rdram, ctx);
}

void take_pause_result(uint8_t* rdram, Match& m, int16_t r) {
    if (r >= static_cast<int16_t>(PauseResult::resume)) {
        m.owner = 0;
    }
    if (r == static_cast<int16_t>(PauseResult::restart)) {
        xlate::write(rdram, kMatchRequest.address, MatchRequest::rematch, int16_t{1});
        m.countdown = kCountdown;
    }
    if (r >= static_cast<int16_t>(PauseResult::leave)) {
        m.countdown = kCountdown;
    }
}

// The pause owner from this frame's START presses. The controller words of
// player slots 3, 2 and 1 are taken in that order, so the lowest slot wins,
// and pad 0 wins over them. A word outside 1..4 (an empty slot holds -1)
// names no pad.
void scan_start(const uint8_t* rdram, Match& m) {
    if (m.owner != 0) {
        if (start_pressed(rdram, m.owner - 1)) {
            m.owner = 0;
        }
        return;
    }
    for (uint32_t slot = 3; slot >= 1; slot--) {
        const int32_t w = xlate::read(rdram, kPlayerSetup.address, PlayerSetup::pad_port[slot]);
        if (w >= 1 && w <= kPorts && start_pressed(rdram, w - 1)) {
            m.owner = static_cast<int16_t>(w);
        }
    }
    if (start_pressed(rdram, 0)) {
        m.owner = 1;
    }
}

void count_down_or_scan(uint8_t* rdram, Match& m) {
    if (m.countdown > 1) {
        m.countdown--;
    } else if (m.countdown == 1) {
        const uint8_t state = match_state(rdram) | xlate::bits(MatchState::results_shown);
        xlate::write(rdram, kMatchGlobals.address, MatchGlobals::state, state);
    } else if (!m.fade_in && !match_over(rdram) && hud_flag(rdram, HudFlags::opening) == 0) {
        scan_start(rdram, m);
    }
}

void keep_music(uint8_t* rdram, xlate_context* ctx, Match& m) {
    if (m.music_started) {
        if (hud_flag(rdram, HudFlags::closing) != 0) {
            m.song = kClosingSong;
            m.fade_steps = kClosingFadeSteps;
        }
    } else if (hud_flag(rdram, HudFlags::opening) == 0) {
        m.music_started = true;
        m.song = xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::song);
        if (selection(rdram, 3) != -1) {
            m.song = static_cast<int16_t>(m.song + kFourParticipantSongs);
        }
        call(func_80003E2C, rdram, ctx, level(rdram, engine::MatchRules::music_volume));
    }
    call(func_8000E218, rdram, ctx, widened(m.song), widened(m.fade_steps));
}

void run_frame(uint8_t* rdram, xlate_context* ctx, Match& m) {
    call(func_8000544C, rdram, ctx, 0);
    if (m.menu == 0) {
        step_play(rdram, ctx, m);
    }
    const auto r = static_cast<int16_t>(call(func_8009AE40, rdram, ctx, widened(m.owner)));
    m.menu = r;
    take_pause_result(rdram, m, r);
    count_down_or_scan(rdram, m);
    call(func_8009B6A8, rdram, ctx, widened(r));
    keep_music(rdram, ctx, m);
}

void release(uint8_t* rdram, xlate_context* ctx, const Match& m) {
    if (m.countdown != 0) {
        xlate::write(rdram, engine::kMatchRules.address, engine::MatchRules::rule_flags, 0u);
    }
    call(func_80005A58, rdram, ctx, 1);
    call(func_8000544C, rdram, ctx, 0);
    for (uint32_t i = 0; i < kSoundsStopped; i++) {
        call(func_8000DCBC, rdram, ctx, 0);
    }
    func_8009AD78(rdram, ctx);
    func_8009B988(rdram, ctx);
}

bool no_participant(const uint8_t* rdram) {
    for (uint32_t slot = 0; slot < engine::kPositions; slot++) {
        if (selection(rdram, slot) >= 0) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" void func_80090000_s3(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    if (no_participant(rdram)) {
        func_800903D8(rdram, ctx);
        return;
    }
    do {
        xlate::write(rdram, kMatchRequest.address, MatchRequest::rematch, int16_t{0});
        func_8009007C(rdram, ctx);
    } while (xlate::read(rdram, kMatchRequest.address, MatchRequest::rematch) != 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80090000, 0x7C, func_80090000_s3);

extern "C" void func_8009007C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    Match m;
    set_up(rdram, ctx);
    while (!m.leaving) {
        run_frame(rdram, ctx, m);
    }
    release(rdram, ctx, m);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009007C, 0x35C, func_8009007C);
