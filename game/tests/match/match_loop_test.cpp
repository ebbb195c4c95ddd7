// The match overlay's entry and match loop over scripted pads, pause results
// and the phase machine, put on its result screen's last frame on a scripted
// frame: the opening fade, the pause owner, restart, leave and the end by the
// phase machine with the rule flags they leave, and the match music.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "front_end_fixture.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/engine/scene_records.h"
#include "game/engine/text_records.h"
#include "game/match/action_records.h"
#include "game/match/layer_records.h"
#include "game/match/match_loop.h"
#include "game/match/match_loop_records.h"
#include "game/match/participant_records.h"
#include "game/match/scene_records.h"
#include "game/rom_data.h"
#include "hud_fixture.h"
#include "match_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using brx::test::PositionValues;
using front_end::test::on_call;
using front_end::test::record_only;
using front_end::test::trace;
using front_end::test::TracedCall;
using xlate::test::regs;

constexpr uint32_t kDrawRecord = 0x80300000;
constexpr uint32_t kStart = xlate::bits(engine::PadButtons::start);
constexpr uint32_t kRuleFlags = 0x00300041;
constexpr int kFrameLimit = 1000;

constexpr uint32_t kPadRead = 0x8000544C;
constexpr uint32_t kPauseMenu = 0x8009AE40;
constexpr uint32_t kSceneFrame = 0x8009B6A8;
constexpr uint32_t kSongRequest = 0x8000E218;
// The control loop's first routine, run once in every frame of the phase
// machine.
constexpr uint32_t kPhaseMachineFrame = 0x800A1998;
// The data load's first file, the common move set, once per match.
constexpr uint32_t kFileLoad = 0x80004DDC;
constexpr uint32_t kCommonMoveFile = 221;
constexpr uint32_t kFileBases = 0x80310000;

// One frame's script: START on these ports, this pause result.
struct FrameScript {
    std::vector<uint32_t> start_ports;
    int16_t pause = 0;
};

class MatchLoop : public MatchFixture {
protected:
    void SetUp() override {
        map();
        free_effect_slots(ram);
        record_only({0x80005A58, 0x80005874, 0x8000441C, 0x80003E2C, kSongRequest, 0x8000DCBC, kPadRead, 0x800080EC,
                     0x8009B988});
        // The strike behind action 0's stub is noted, not run: these records hold no moves.
        record_only({0x800CC6D8});
        brx::test::write_player_setup(ram,
                                      {PositionValues{7, 1}, PositionValues{8, 2}, PositionValues{}, PositionValues{}});
        xlate::write(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags, kRuleFlags);
        xlate::write(ram, engine::kMatchRules.address, engine::MatchRules::song, uint8_t{5});
        xlate::write(ram, engine::kMatchRules.address, engine::MatchRules::music_volume, uint8_t{6});
        xlate::write(ram, engine::kMatchRules.address, engine::MatchRules::effects_volume, uint8_t{0xFE});
        // The scene set-up's fade rectangle: solid, drawn.
        on_call(0x8009B310, [this](uint8_t*, xlate_context*) {
            xlate::write(ram, kFadeNode, engine::SceneNode::first_record, kDrawRecord);
            xlate::write(ram, kMatchScene.address, MatchScene::fade_alpha, int16_t{255});
        });
        // The data load clears the match state; each match starts at frame 0.
        // Its files are not read.
        ram.set_u32(rom::kSelectionFileBases.address, kFileBases);
        on_call(kFileLoad, [this](uint8_t*, xlate_context* ctx) {
            if (ctx->r5 != kCommonMoveFile) {
                return;
            }
            xlate::write(ram, kMatchGlobals.address, MatchGlobals::state, uint8_t{0x21});
            rule_flags_at_set_up.push_back(
                xlate::read(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags));
            frame = 0;
        });
        on_call(kPadRead, [this](uint8_t*, xlate_context*) { read_pads(); });
        // Participants stand in action 0, whose entry's move routine is pending.
        xlate::write(ram, kActionTable.at(0), ActionEntry::function, 0x800A9858u);
        on_call(kPauseMenu, [this](uint8_t*, xlate_context* ctx) {
            owners.push_back(static_cast<int16_t>(ctx->r4));
            const auto it = script.find(frame);
            ctx->r2 = xlate::test::sx(static_cast<uint32_t>(it == script.end() ? 0 : it->second.pause));
        });
        on_call(kSceneFrame, [this](uint8_t*, xlate_context*) {
            alphas.push_back(xlate::read(ram, kMatchScene.address, MatchScene::fade_alpha));
            over.push_back((xlate::read(ram, kMatchGlobals.address, MatchGlobals::state) & 0x80) != 0);
            if (each_frame) {
                each_frame(frame);
            }
            frame++;
            not_drawn.push_back((ram.u32(kDrawRecord) & engine::kDrawRecordNotDrawn) != 0);
            // A match that does not end: both fades end from alpha 0.
            if (frame == kFrameLimit) {
                ADD_FAILURE() << "the match did not end";
                xlate::write(ram, kMatchGlobals.address, MatchGlobals::state, uint8_t{0x80});
                xlate::write(ram, kMatchScene.address, MatchScene::fade_alpha, int16_t{0});
            }
        });
    }

    // The pads of this frame: START where the script says, nothing elsewhere.
    void read_pads() {
        // The match is ended here: its phase machine reaches the result
        // screen's last frame and raises bit 7 in this frame.
        if (frame == phase_ends_at) {
            xlate::write(ram, kMatchGlobals.address, MatchGlobals::phase, uint8_t{7});
            xlate::write(ram, kMatchGlobals.address, MatchGlobals::result_frames, 899);
        }
        const auto it = script.find(frame);
        for (uint32_t port = 0; port < 4; port++) {
            xlate::write(ram, engine::kPadRecordBlock.at(port), engine::PadRecord::pressed, uint16_t{0});
        }
        if (it == script.end()) {
            return;
        }
        for (uint32_t port : it->second.start_ports) {
            xlate::write(ram, engine::kPadRecordBlock.at(port), engine::PadRecord::pressed,
                         static_cast<uint16_t>(kStart));
        }
    }

    void run_entry() { xlate::test::call(func_80090000_s3, ram, regs()); }
    // A fresh start for the next case of a table.
    void start_again() {
        front_end::test::reset_trace();
        script.clear();
        each_frame = nullptr;
        owners.clear();
        alphas.clear();
        over.clear();
        not_drawn.clear();
        rule_flags_at_set_up.clear();
        SetUp();
    }

    // Counts the matches' data loads; the second match ends on frame 35.
    void end_the_rematch_early(int& matches) {
        on_call(kFileLoad, [this, &matches](uint8_t*, xlate_context* ctx) {
            if (ctx->r5 != kCommonMoveFile) {
                return;
            }
            rule_flags_at_set_up.push_back(rule_flags());
            frame = 0;
            if (++matches == 2) {
                script.clear();
                phase_ends_at = 35;
            }
        });
    }
    std::size_t data_loads() const {
        return std::ranges::count_if(calls_of(kFileLoad), [](const TracedCall& c) { return c.a1 == kCommonMoveFile; });
    }
    int first_frame_over() const {
        for (std::size_t f = 0; f < over.size(); f++) {
            if (over[f]) {
                return static_cast<int>(f);
            }
        }
        return -1;
    }
    uint32_t rule_flags() const {
        return xlate::read(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags);
    }

    static constexpr uint32_t kFadeNode = MatchScene::fade_node.at(kMatchScene.address);
    std::map<int, FrameScript> script;
    std::function<void(int)> each_frame;
    int frame = 0;
    int phase_ends_at = 100;
    std::vector<int16_t> owners;
    std::vector<int16_t> alphas;
    std::vector<bool> over;
    std::vector<bool> not_drawn;
    std::vector<uint32_t> rule_flags_at_set_up;
};

TEST_F(MatchLoop, TheOpeningFadeDrawsThirtyTimesAndHoldsWhilePaused) {
    for (int f = 10; f < 14; f++) {
        script[f].pause = 1;
    }
    script[14].pause = 2;
    // START during the fade-in is not taken.
    script[20].start_ports = {0};
    run_entry();
    // Frames 11 to 15 follow a frame with the menu up: neither fade moves.
    for (int f = 0; f < 35; f++) {
        const int drawn = f < 11 ? f + 1 : f < 16 ? 11 : f - 4;
        SCOPED_TRACE(f);
        EXPECT_EQ(alphas[static_cast<std::size_t>(f)], drawn <= 30 ? 255 - 8 * drawn : 15);
    }
    EXPECT_FALSE(not_drawn[29]);
    EXPECT_TRUE(not_drawn[35]);
    EXPECT_EQ(owners[21], 0);
    // The phase machine stood still on the paused frames.
    EXPECT_EQ(calls_of(kPhaseMachineFrame).size(), alphas.size() - 5 - 1);
    // The phase machine's end: the closing fade from 15 runs 30 frames.
    EXPECT_EQ(first_frame_over(), 100);
    EXPECT_EQ(alphas.size(), 101u + 31u);
    EXPECT_EQ(alphas.back(), 255);
    EXPECT_FALSE(not_drawn.back());
    EXPECT_EQ(rule_flags(), kRuleFlags);
    EXPECT_EQ(data_loads(), 1u);
}

struct OwnerCase {
    const char* name;
    std::array<int32_t, 4> controllers; // port + 1, -1 empty
    std::vector<uint32_t> start_ports;
    int16_t owner;
};

TEST_F(MatchLoop, StartFromThePadsGivesThePauseOwner) {
    const OwnerCase cases[] = {
        {"pad 0 over every slot", {1, 2, 3, 4}, {0, 1, 2, 3}, 1},
        {"the lowest of slots 1 to 3", {1, 2, 3, 4}, {1, 2, 3}, 2},
        {"slot 2 over slot 3", {1, 2, 3, 4}, {2, 3}, 3},
        {"a pad no slot names", {1, 2, 0, 0}, {2}, 0},
        {"slot 0's word is not taken", {4, 0, 0, 0}, {3}, 0},
        {"pad 0 with slot 0 computer-controlled", {0, 2, -1, -1}, {0}, 1},
        {"slot 3 alone", {1, 0, 0, 2}, {1}, 2},
    };
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        start_again();
        for (uint32_t slot = 0; slot < 4; slot++) {
            xlate::write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::pad_port[slot], c.controllers[slot]);
        }
        script[40].start_ports = c.start_ports;
        phase_ends_at = 45;
        run_entry();
        EXPECT_EQ(owners[40], 0);
        EXPECT_EQ(owners[41], c.owner);
    }
}

// An empty slot's controller word is -1: its pad would be the record two
// before pad 0, whose pressed halfword lies at 0x80047B0E. Pad 3, which no
// slot names, presses START as well.
TEST_F(MatchLoop, AnEmptySlotsWordNamesNoPad) {
    constexpr uint32_t kBeforePad0 = 0x80047B0E;
    static_assert(engine::kPadRecordBlock.address - 2 * engine::PadRecord::size + engine::PadRecord::pressed.offset ==
                  kBeforePad0);
    for (uint32_t slot = 1; slot < 4; slot++) {
        xlate::write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::pad_port[slot], -1);
    }
    for (int f = 30; f < 60; f++) {
        script[f].start_ports = {3};
    }
    on_call(kPadRead, [this](uint8_t*, xlate_context*) {
        read_pads();
        ram.set_u16(kBeforePad0, static_cast<uint16_t>(kStart));
    });
    phase_ends_at = 60;
    run_entry();
    for (int16_t owner : owners) {
        ASSERT_EQ(owner, 0);
    }
}

TEST_F(MatchLoop, TheOwnersStartClosesThePauseAndOtherPadsDoNot) {
    script[40].start_ports = {1};
    script[41].pause = 1;
    script[42] = {{0}, 1};
    script[43] = {{1}, 1};
    script[44].pause = 1;
    phase_ends_at = 50;
    run_entry();
    EXPECT_EQ(owners[41], 2);
    EXPECT_EQ(owners[43], 2);
    EXPECT_EQ(owners[44], 0);
}

TEST_F(MatchLoop, StartIsIgnoredWhileTheHudOpensDuringACountdownAndAfterTheEnd) {
    each_frame = [this](int f) {
        xlate::write(ram, kHudFlags.address, HudFlags::opening, static_cast<int16_t>(f >= 30 && f < 50 ? 1 : 0));
    };
    script[40].start_ports = {0};
    script[60].pause = 4;
    script[70].start_ports = {0};
    script[150].start_ports = {0};
    phase_ends_at = 140;
    run_entry();
    EXPECT_EQ(owners[41], 0);
    EXPECT_EQ(owners[71], 0);
    for (int16_t owner : owners) {
        ASSERT_EQ(owner, 0);
    }
}

TEST_F(MatchLoop, RestartRaisesTheEndOnTheSixtiethFrameAndStartsAMatchWithTheRuleFlagsCleared) {
    script[40].pause = 3;
    phase_ends_at = 500;
    int matches = 0;
    end_the_rematch_early(matches);
    run_entry();
    ASSERT_EQ(matches, 2);
    // Frame 40 is the first of 60: bit 7 from frame 99 on.
    EXPECT_FALSE(over[98]);
    for (std::size_t f = 99; f < 99 + 31; f++) {
        EXPECT_TRUE(over[f]) << f;
    }
    EXPECT_EQ(rule_flags_at_set_up, (std::vector<uint32_t>{kRuleFlags, 0}));
    EXPECT_EQ(xlate::read(ram, kMatchRequest.address, MatchRequest::rematch), 0);
}

TEST_F(MatchLoop, LeaveReturnsWithTheRuleFlagsClearedAndAPhaseMachineEndLeavesThem) {
    script[40].pause = 4;
    phase_ends_at = 500;
    run_entry();
    EXPECT_EQ(data_loads(), 1u);
    EXPECT_EQ(first_frame_over(), 99);
    EXPECT_EQ(rule_flags(), 0u);
    // The release's order.
    std::vector<uint32_t> tail;
    for (std::size_t i = trace().size() - 8; i < trace().size(); i++) {
        tail.push_back(trace()[i].address);
    }
    EXPECT_EQ(tail, (std::vector<uint32_t>{kSongRequest, 0x80005A58, kPadRead, 0x8000DCBC, 0x8000DCBC, 0x8000DCBC,
                                           0x8009AD78, 0x8009B988}));
}

TEST_F(MatchLoop, TheSetUpRunsInItsOrder) {
    phase_ends_at = 40;
    run_entry();
    // The data load reads the common set and two slots' four files.
    std::vector<uint32_t> head;
    for (std::size_t i = 0; i < 14; i++) {
        head.push_back(trace()[i].address);
    }
    std::vector<uint32_t> want = {0x80005A58, 0x80005874};
    want.insert(want.end(), 9, kFileLoad);
    want.insert(want.end(), {0x8009B310, 0x8009A900, 0x8000441C});
    EXPECT_EQ(head, want);
    EXPECT_EQ(trace()[0].a0, 0u);
    EXPECT_EQ(trace()[1].a0, 15u);
    EXPECT_EQ(trace()[2].a1, kCommonMoveFile);
    EXPECT_EQ(trace()[13].a0, 0xFFFFFFFEu);
}

TEST_F(MatchLoop, TheSongStartsOnceTheHudHasOpenedAndBecomesNineWhenItCloses) {
    struct Case {
        int32_t slot_3;
        int16_t song;
    };
    for (const Case c : {Case{-1, 5}, Case{9, 19}}) {
        SCOPED_TRACE(c.slot_3);
        start_again();
        xlate::write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::selection[3], c.slot_3);
        each_frame = [this](int f) {
            // Written by the frame's HUD drawing, read by its music step.
            xlate::write(ram, kHudFlags.address, HudFlags::opening, static_cast<int16_t>(f < 10 ? 1 : 0));
            xlate::write(ram, kHudFlags.address, HudFlags::closing, static_cast<int16_t>(f >= 20 ? 1 : 0));
        };
        phase_ends_at = 30;
        run_entry();
        const auto songs = calls_of(kSongRequest);
        ASSERT_EQ(songs.size(), alphas.size());
        EXPECT_EQ(songs[9].a0, 0u);
        EXPECT_EQ(songs[9].a1, 30u);
        EXPECT_EQ(songs[10].a0, static_cast<uint32_t>(c.song));
        EXPECT_EQ(songs[19].a0, static_cast<uint32_t>(c.song));
        EXPECT_EQ(songs[19].a1, 30u);
        EXPECT_EQ(songs[20].a0, 9u);
        EXPECT_EQ(songs[20].a1, 8u);
        const auto levels = calls_of(0x80003E2C);
        ASSERT_EQ(levels.size(), 1u);
        EXPECT_EQ(levels[0].a0, 6u);
    }
}

TEST_F(MatchLoop, WithNoParticipantTheSequenceRunsOnceAndNoMatch) {
    brx::test::write_player_setup(ram, {PositionValues{}, PositionValues{}, PositionValues{}, PositionValues{}});
    // A rematch asked for before does not start a match after the sequence.
    xlate::write(ram, kMatchRequest.address, MatchRequest::rematch, int16_t{1});
    record_only({0x8000DB2C, 0x8000CD08, 0x8000CE84, 0x800033E8});
    on_call(0x80009678, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 30; });
    // A button held on frame 3 starts the fade to white from 231.
    on_call(kPadRead, [this](uint8_t*, xlate_context*) {
        xlate::write(ram, engine::kPadRecordBlock.at(1), engine::PadRecord::held,
                     static_cast<uint16_t>(frame == 3 ? kStart : 0));
    });
    run_entry();
    EXPECT_EQ(frame, 7);
    EXPECT_EQ(calls_of(0x8009B310).size(), 1u);
    EXPECT_EQ(calls_of(0x8009B988).size(), 1u);
    EXPECT_EQ(data_loads(), 0u);
    EXPECT_TRUE(owners.empty());
    EXPECT_TRUE(calls_of(0x8009A900).empty());
    EXPECT_EQ(calls_of(kPoseUpdate).size(), 14u);
    EXPECT_EQ(alphas, (std::vector<int16_t>{247, 239, 231, 239, 247, 255, 255}));
    EXPECT_EQ(xlate::read(ram, engine::kPlayerSetup.address, engine::PlayerSetup::record[0]), 0x103);
}

// The real pause menu over its layer, each of its texts one 16 x 8 box; the
// pad of port 0 takes the next buttons of a queue on each frame the panel
// is open.
class RealPause : public MatchLoop {
protected:
    static constexpr uint32_t kBox = 0x80320000;
    static constexpr uint16_t kA = xlate::bits(engine::PadButtons::a);
    static constexpr uint16_t kDown = xlate::bits(engine::PadButtons::down);
    static constexpr uint16_t kUp = xlate::bits(engine::PadButtons::up);

    void SetUp() override {
        MatchLoop::SetUp();
        start_record_pool(ram);
        xlate::write(ram, kBox, engine::TextBox::image, kBox + 0x100);
        xlate::write(ram, kBox, engine::TextBox::width, uint16_t{16});
        xlate::write(ram, kBox, engine::TextBox::height, uint16_t{8});
        xlate::write(ram, kBox, engine::TextBox::text_width, uint16_t{11});
        for (uint32_t s = 0; s < rom::kStylePalettes.count; s++) {
            ram.set_u32(rom::kStylePalettes.address + 4 * s, kBox + 0x200);
        }
        ram.set_u16(rom::kPauseMasks.address, kA);
        xlate::write(ram, kPauseStarted, uint8_t{1});
        on_call(0x80028E90, [](uint8_t*, xlate_context* ctx) { ctx->r2 = kBox; });
        record_only({0x80028FCC});
        on_call(0x80003E60, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 6; });
        for (const uint32_t layer : {0x8009A900u, 0x8009AD78u}) {
            on_call(layer, [layer](uint8_t* rdram, xlate_context* ctx) { xlate::get_function(layer)(rdram, ctx); });
        }
        on_call(kPauseMenu, [this](uint8_t* rdram, xlate_context* ctx) {
            xlate::get_function(kPauseMenu)(rdram, ctx);
            results.push_back(static_cast<int16_t>(ctx->r2));
        });
        on_call(kPadRead, [this](uint8_t*, xlate_context*) {
            read_pads();
            if (xlate::read(ram, kPausePanelStep) == 6 && !buttons.empty() && !hidden(ram, kPauseLayerNode.address)) {
                xlate::write(ram, engine::kPadRecordBlock.at(0), engine::PadRecord::pressed, buttons.front());
                buttons.erase(buttons.begin());
            }
        });
        script[40].start_ports = {0};
        phase_ends_at = 300;
    }
    std::size_t results_of(int16_t r) const { return std::ranges::count(results, r); }
    std::vector<uint32_t> levels() const {
        std::vector<uint32_t> out;
        for (const TracedCall& c : calls_of(0x80003E2C)) {
            out.push_back(c.a0);
        }
        return out;
    }

    std::vector<uint16_t> buttons;
    std::vector<int16_t> results;
};

TEST_F(RealPause, OpenMoveAndResumeThenTheMatchGoesOn) {
    buttons = {kDown, kUp, kA};
    run_entry();
    EXPECT_TRUE(buttons.empty());
    EXPECT_EQ(results_of(2), 1u);
    EXPECT_EQ(results_of(3) + results_of(4), 0u);
    // Six opening frames, the two moves, six closing, all 1; then 0 with
    // the panel hidden.
    EXPECT_EQ(results_of(1), 6u + 2u + 6u);
    EXPECT_EQ(results.back(), 0);
    EXPECT_EQ(levels(), (std::vector<uint32_t>{6, 3, 6}));
    EXPECT_EQ(data_loads(), 1u);
    EXPECT_NE(rule_flags(), 0u);
}

TEST_F(RealPause, RestartAskedAndConfirmedStartsTheRematch) {
    buttons = {kDown, kA, kUp, kA};
    int matches = 0;
    end_the_rematch_early(matches);
    run_entry();
    EXPECT_EQ(results_of(3), 1u);
    EXPECT_EQ(matches, 2);
    EXPECT_EQ(rule_flags_at_set_up, (std::vector<uint32_t>{kRuleFlags, 0}));
    EXPECT_EQ(calls_of(0x800B2158).size(), 1u);
    EXPECT_EQ(std::ranges::count(levels(), 3u), 1);
}

TEST_F(RealPause, LeaveAskedAndConfirmedEndsWithTheRuleFlagsCleared) {
    buttons = {kDown, kDown, kA, kUp, kA};
    run_entry();
    EXPECT_EQ(results_of(4), 1u);
    EXPECT_EQ(data_loads(), 1u);
    EXPECT_EQ(rule_flags(), 0u);
    EXPECT_EQ(calls_of(0x800B2158).size(), 1u);
    const auto l = levels();
    EXPECT_EQ(std::ranges::count(l, 3u), 1);
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[l.size() - 1], 6u);
}

} // namespace
} // namespace brx::match::test
