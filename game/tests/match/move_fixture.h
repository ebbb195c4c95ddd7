// The move routines' test kit: the match overlay mapped, participants in
// their records, action ids naming entry stubs whose routines a test
// writes, scripted pads read by the game's own pad reading, the real control
// step and dispatcher one call per game frame, animations in the engine's
// tables with skeletons posed where the records stand, the direction code
// of the pad's bits, the match's own generator seeded as a match seeds it
// (scripted chances where a test needs a forced roll), and a recorder of the
// fields a test names, per participant per frame, compared with a trace
// written by hand.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "game/match/participant_records.h"
#include "match_fixture.h"
#include "xlate/record.h"
#include "xlate/xlate_context.h"

namespace brx::match::test {

// A float as the traces show it: the shortest form that reads back exactly
// ("2", "-0.5", "0.1", "-2.875"), -0 as 0.
std::string show_float(float v);

// A move routine written by a test, in the translated form: no arguments,
// the participants through the current-participant words.
using MoveRoutine = std::function<void(uint8_t* rdram, xlate_context* ctx)>;

// One watched value of one participant: a name for the trace and how it
// reads.
struct Watched {
    std::string name;
    std::function<std::string(const uint8_t* rdram, uint32_t record)> show;
};
template <typename T, uint32_t Offset>
Watched watch(const char* name, xlate::Field<T, Offset> field) {
    return {name, [field](const uint8_t* rdram, uint32_t record) {
                if constexpr (std::is_floating_point_v<T>) {
                    return show_float(xlate::read(rdram, record, field));
                } else {
                    return std::to_string(int64_t{xlate::read(rdram, record, field)});
                }
            }};
}
// A flag bit of flags A or B, shown as 0 or 1.
Watched watch_a(const char* name, FlagsA flag);
Watched watch_b(const char* name, FlagsB flag);

// The values of every watched field of the recorded participants after each
// frame, one line a frame: "f3 | 0: a=10 s=1 | 1: a=11 s=0".
class FrameRecorder {
public:
    FrameRecorder(std::vector<uint32_t> participants, std::vector<Watched> fields);
    void record(const uint8_t* rdram);
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<uint32_t> participants_;
    std::vector<Watched> fields_;
    std::vector<std::string> lines_;
};

// The game's pad reading over scripted controllers on all four ports, from
// a quiet SI queue; stopped, nothing of it reaches the next test.
void start_scripted_pads(xlate::test::Rdram& ram);
void stop_scripted_pads(xlate::test::Rdram& ram);

// The kit's routine slots: entries of the kit's own in the function lookup,
// each running the test's routine when the dispatcher reaches it.
inline constexpr uint32_t kMoveSlots = 8;

class MoveFixture : public MatchFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Two participants 0 and 1 facing each other, opponents of each other,
    // players on ports 1 and 2, in action `action` at step 0, flags clear,
    // +0x341 their own index; records 2 and 3 empty.
    void place_pair(int16_t action);
    // Action `action` runs `routine` through the stub of slot `slot`.
    void use_routine(int16_t action, uint32_t slot, MoveRoutine routine);
    // Animation `id` lasts `frames` frames (the engine's tables).
    void animation(int16_t id, int16_t frames);
    // The library's seed word set to `library_seed`, then the match's
    // generator seeded with 10 as the match's set-up does; SetUp seeds it
    // from kLibrarySeed, so a test states the draws it relies on.
    void seed_generator(uint32_t library_seed);
    static constexpr uint32_t kLibrarySeed = 174325;
    // From now on the chance answers these in order in place of the
    // generator, and fails the test when a call finds none left.
    void script_chances(std::initializer_list<uint32_t> results);
    // The buttons port `port` holds from the next frame on.
    static void hold(uint32_t port, uint16_t buttons);
    // One game frame: the pad reading, then the control step of every
    // participant (the dispatcher among it).
    void frame();
    // Frames until then, recording each into `recorder` when given.
    void frames(int count, FrameRecorder* recorder = nullptr);

    // Calls of action routines in frame order: "f2 0:0x0A" (frame, index, action).
    std::vector<std::string> runs;

private:
    std::deque<uint32_t> chances_;
    int frame_ = 0;
};

} // namespace brx::match::test
