// Room in the command list the audio frame builds. The audio manager's lists
// hold engine::kAudioCommandListSize bytes; the game's pulls write whatever a
// frame asks for and run past that when many voices change often. Ours keep
// the room the frame's commands beside the voices need, and the aux bus
// leaves out a voice whose most commands would not fit before it. Each bound
// lives beside the pull whose commands it counts.
#pragma once

#include <cstdint>

namespace brx::audiolib {

inline constexpr uint32_t kCommandBytes = 8;

// The list the running frame builds; end 0 outside a frame (a pull made on
// its own checks nothing).
struct ListRoom {
    uint32_t end = 0;
    uint32_t voice_limit = 0; // a voice's commands end at or before this
    bool left_out = false;    // a voice was left out in this frame
    bool said = false;        // the line for this run of full frames is out
};
// The calling thread's, which is the one building the frame.
ListRoom& list_room();
// Notes that the frame leaves commands out; the first time after a frame
// that kept them all, one line says so.
void leave_out(ListRoom& room);

// Whether the voice whose mixer the aux bus pulls next fits in the room left
// for voices (leave_out when not).
bool voice_fits(const uint8_t* rdram, uint32_t mixer, int32_t samples, int32_t offset, uint32_t at);

// The most commands a pull writes: the frame's own and the fixed drivers'
// per chunk (drivers.cpp), the effects unit's (effects_unit.cpp), a voice's
// for one mixer pull (envelope_mixer.cpp), and its loader's for `pulls`
// pulls of `samples` in all with loops of `shortest_loop` samples or more
// (loader.cpp).
uint32_t chunk_commands_bound(const uint8_t* rdram, uint32_t synth);
uint32_t effects_unit_commands_bound(const uint8_t* rdram, uint32_t unit);
uint32_t voice_commands_bound(const uint8_t* rdram, uint32_t mixer, int32_t samples, int32_t offset);
uint32_t loader_commands_bound(const uint8_t* rdram, uint32_t loader, uint32_t samples, uint32_t pulls,
                               uint32_t shortest_loop);
// The samples of a wave table's loop as a loader would take it; 0 = none.
uint32_t table_loop_samples(const uint8_t* rdram, uint32_t table);

} // namespace brx::audiolib
