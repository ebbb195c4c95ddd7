/*
 * Runs the game's own control step and dispatcher frame by frame over a prepared pair of
 * participants, with test-written routines hooked in where the action stubs call. After SetUp, a
 * test places the pair, gives actions their routines and sets buttons before it runs frames. Each
 * frame reads the pads and then steps the participants, while the hooks add to `runs` under the
 * fixture's frame counter. A FrameRecorder reads its watched fields after a frame and numbers its
 * lines independently. TearDown removes the scripted pads, whose state lies outside the fixture.
 */
#include "move_fixture.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <utility>

#include "animation_fixture.h"
#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads.h"
#include "game/match/action_records.h"
#include "game/match/control_loop.h"
#include "game/match/random.h"
#include "game/system_library/addresses.h"
#include "geometry_fixture.h"
#include "participant_fixture.h"
#include "serial_fixture.h"
#include "testsupport/call.h"

namespace brx::match::test {

using front_end::test::on_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

namespace {

// Entry stubs and the move routine each calls (the overlay's stubs as
// action_stubs.cpp lists them). Each routine is pending or traced, so a hook
// runs in its place when the dispatcher calls it; a landed one is traced.
// No suite that runs a routine through its stub for real gives that
// routine's slot a body.
struct Slot {
    uint32_t stub, routine;
};
// Indexed by the `slot` argument of use_routine. Raising kMoveSlots without adding a pair here
// would leave a slot whose two addresses are zero.
constexpr Slot kSlotStubs[kMoveSlots] = {
    {0x800AEE48, 0x800C20E8}, {0x800AF230, 0x800DB5B0}, {0x800B0328, 0x800C227C}, {0x800ADCB0, 0x800C8BC4},
    {0x800AED08, 0x800C1030}, {0x800AD79C, 0x800C7A18}, {0x800AD7C4, 0x800C7F8C}, {0x800ADC88, 0x800C83F4},
};

constexpr uint32_t kChance = 0x800A0410;
constexpr uint32_t kMatchSeed = 10;
constexpr uint32_t kReadAll = 0x0F;

} // namespace

std::string show_float(float v) {
    char s[32];
    // Adding 0.0f turns -0 into 0 and changes no other number. to_chars writes no terminator, so
    // the string is built from the start and end pointers.
    const auto end = std::to_chars(s, s + sizeof s, v + 0.0f).ptr;
    return {s, end};
}

Watched watch_a(const char* name, FlagsA flag) {
    return {name, [flag](const uint8_t* rdram, uint32_t record) {
                return std::string{(xlate::read(rdram, record, R::flags_a) & xlate::bits(flag)) != 0 ? "1" : "0"};
            }};
}

Watched watch_b(const char* name, FlagsB flag) {
    return {name, [flag](const uint8_t* rdram, uint32_t record) {
                return std::string{(xlate::read(rdram, record, R::flags_b) & xlate::bits(flag)) != 0 ? "1" : "0"};
            }};
}

FrameRecorder::FrameRecorder(std::vector<uint32_t> participants, std::vector<Watched> fields)
    : participants_(std::move(participants)), fields_(std::move(fields)) {}

void FrameRecorder::record(const uint8_t* rdram) {
    // The number comes from the lines already stored, not from the fixture's counter: after two
    // unrecorded frames the first line says f1 where `runs` says f3.
    std::string line = "f" + std::to_string(lines_.size() + 1);
    for (uint32_t i : participants_) {
        line += " | " + std::to_string(i) + ":";
        for (const Watched& w : fields_) {
            line += " " + w.name + "=" + w.show(rdram, kParticipantRecords.at(i));
        }
    }
    lines_.push_back(line);
}

void start_scripted_pads(xlate::test::Rdram& ram) {
    // Messages still waiting are delivered with the SI event on queue 0, before the scripted
    // callbacks go in and the game's own pad functions run.
    kestrel::osSetEventMesg(kestrel::kEventSi, 0, 0);
    kestrel::deliver_external_messages(ram);
    brx::test::scripted_input() = {};
    kestrel::set_input_callbacks(brx::test::kScriptedInput);
    kestrel::reset_controller_port();
    xlate::test::call(func_800052B0, ram, regs());
    xlate::test::call(func_80005874, ram, regs(kReadAll));
}

void stop_scripted_pads(xlate::test::Rdram& ram) {
    // The game's queue is drained while the callbacks are still installed; they are cleared last,
    // after the remaining messages are delivered and the port is reset.
    brx::test::drain_game_si_queue(ram);
    kestrel::osSetEventMesg(kestrel::kEventSi, 0, 0);
    kestrel::deliver_external_messages(ram);
    kestrel::reset_controller_port();
    kestrel::set_input_callbacks({});
}

void MoveFixture::SetUp() {
    map();
    // The dispatcher's relation and arena side run on the game's geometry.
    place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
    start_scripted_pads(ram);
    // The pose update places the skeleton where the record stands, so the
    // body points follow the position from frame to frame.
    on_call(kPoseUpdate, [this](uint8_t*, xlate_context* ctx) { brx::test::pose_skeleton(ram, arg(ctx, 0) & 3); });
    seed_generator(kLibrarySeed);
}

void MoveFixture::seed_generator(uint32_t library_seed) {
    ram.set_u32(syslib::kRandomSeed, library_seed);
    xlate::test::call(func_800A02D4, ram, regs(kMatchSeed));
}

void MoveFixture::script_chances(std::initializer_list<uint32_t> results) {
    // Replaces whatever an earlier script left unused. The hook stays in place, so an empty list
    // makes the next chance fail the test.
    chances_.assign(results);
    on_call(kChance, [this](uint8_t*, xlate_context* ctx) {
        if (chances_.empty()) {
            // ADD_FAILURE does not stop the test, so the game code gets a result of 0 to run on
            // with; front() on an empty deque would be undefined.
            ADD_FAILURE() << "a chance nobody scripted, frame " << frame_;
            ctx->r2 = 0;
            return;
        }
        ctx->r2 = chances_.front();
        chances_.pop_front();
    });
}

void MoveFixture::TearDown() {
    stop_scripted_pads(ram);
}

void MoveFixture::place_pair(int16_t action) {
    brx::test::write_four_participants(ram);
    for (uint32_t i = 0; i < kParticipants; i++) {
        const uint32_t r = kParticipantRecords.at(i);
        if (i >= 2) {
            write(ram, r, R::slot_code, int16_t{-1});
        }
        write(ram, r, R::flags_a, uint32_t{0});
        write(ram, r, R::flags_b, uint32_t{0});
        // Flipping the low bit pairs neighbours: 0 and 1 name each other, as do 2 and 3.
        write(ram, r, R::opponent, static_cast<int8_t>(i ^ 1));
        write(ram, r, R::partner, static_cast<uint8_t>(i));
        write(ram, r, R::first_link, static_cast<uint8_t>(i)); // nobody acts on it yet
        write(ram, r, R::action, action);
        write(ram, r, R::step, int16_t{0});
        write(ram, r, R::step_counter, int16_t{0});
        write(ram, r, R::action_scratch, int16_t{0});
        write(ram, r, R::animation, int16_t{-1});
        write(ram, r, R::frames_left, int16_t{0});
        write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::pad_port[i], static_cast<int32_t>(i + 1));
    }
    write(ram, kMatchGlobals.address, MatchGlobals::first_stepper, uint8_t{0});
    // Posed last, because each skeleton is placed where its record stands.
    for (uint32_t i = 0; i < kParticipants; i++) {
        brx::test::pose_skeleton(ram, i);
    }
}

// The dispatcher takes the stub's address from the action table, the stub calls the routine's
// address, and the hook there runs the test's routine. `slot` must be below kMoveSlots and
// `action` not negative, since both are used as table indexes. Actions on the same slot share one
// hooked address, so each different routine needs its own slot.
void MoveFixture::use_routine(int16_t action, uint32_t slot, MoveRoutine routine) {
    const Slot& s = kSlotStubs[slot];
    write(ram, kActionTable.at(static_cast<uint32_t>(action)), ActionEntry::function, s.stub);
    on_call(s.routine, [this, routine = std::move(routine)](uint8_t* rdram, xlate_context* ctx) {
        const uint32_t current = read(rdram, kCurrentWords.address, CurrentWords::current);
        char run[32];
        std::snprintf(run, sizeof run, "f%d %d:0x%02X", frame_, read(rdram, current, R::index),
                      static_cast<unsigned>(read(rdram, current, R::action)));
        // Noted before the routine runs, so the entry keeps the dispatched action even when the
        // routine changes it.
        runs.emplace_back(run);
        routine(rdram, ctx);
    });
}

void MoveFixture::hold(uint32_t port, uint16_t buttons) {
    // The mask replaces the port's earlier buttons and stays until the next call; a mask of 0
    // releases them.
    brx::test::scripted_input().ports[port].buttons = buttons;
}

void MoveFixture::frame() {
    // Counted first, so the first frame is 1. The pads are read before the control step, so
    // buttons set by hold count in this same frame.
    frame_++;
    xlate::test::call(func_8000544C, ram, regs());
    xlate::test::call(func_800B4178, ram, regs());
}

void MoveFixture::frames(int count, FrameRecorder* recorder) {
    for (int f = 0; f < count; f++) {
        frame();
        if (recorder != nullptr) {
            recorder->record(ram);
        }
    }
}

void MoveFixture::animation(int16_t id, int16_t frames) {
    brx::test::AnimationFile file;
    file.frames = frames;
    brx::test::place_animation(ram, id, file);
}

} // namespace brx::match::test
