// The program's sound output: one SDL audio device in queue mode, fed by the
// game's audio interface through the OS layer's audio callbacks, with
// statistics that BRX_AUDIO_LOG prints once a second.
//
// The device is opened on the main thread at start-up and reopened on the
// Game Start Thread at preparation; afterwards game threads call in one at a
// time, so the state here has no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <SDL.h>

namespace brx {

inline constexpr uint32_t kStartupAudioRate = 32000;
// Signed 16-bit stereo: one frame is a left-right pair.
inline constexpr uint32_t kAudioBytesPerFrame = 4;
inline constexpr uint16_t kAudioDeviceSamples = 512;

// Asks SDL for its WASAPI back end where SDL was built with one (Windows);
// elsewhere SDL keeps its own choice. Must run before the audio subsystem
// is initialised.
void select_audio_driver();
// Initialises SDL's audio subsystem and opens the device at 32,000 Hz. A
// failure is reported by open_audio_device; start-up goes on without sound.
void start_audio_output();

// Closes any open device and opens the default output device at `rate`,
// then starts playback. On failure prints "SDL_OpenAudioDevice failed: ..."
// and leaves no device open, so later calls queue nothing.
bool open_audio_device(uint32_t rate);
// Closes the device; what it still held is dropped.
void close_audio_device();

// The audio callbacks. queue_samples takes the game's buffer as it lies in
// RDRAM, each pair right then left, and queues it left then right at the
// sound page's main volume (the statistics see the game's own samples).
void queue_samples(int16_t* samples, std::size_t count);
// Frames still queued on the device; 0 without one.
std::size_t get_frames_remaining();
// Reopens the device at the game's rate; queued audio is dropped.
void set_frequency(uint32_t hz);

// 0 when no device is open.
SDL_AudioDeviceID audio_output_device();
// The rate the device was last opened with, as SDL obtained it.
uint32_t audio_output_rate();

// One reporting window of the statistics.
struct AudioWindow {
    uint32_t batches = 0;
    uint32_t min_level = 0xFFFFFFFF; // frames queued when a batch arrived
    uint32_t underruns = 0;          // batches that found nothing queued
    uint64_t max_gap_ms = 0;         // largest time between two batches
    int peak = 0;                    // largest sample magnitude
};

class AudioStatistics {
public:
    // Records one batch arriving at `now_ms` with `level` frames queued.
    // When at least a second has passed since the last report, the window
    // ends: it is returned and a new one starts.
    std::optional<AudioWindow> add_batch(uint64_t now_ms, uint32_t level, std::span<const int16_t> samples);

    const AudioWindow& window() const { return window_; }
    // Over the whole run, across windows.
    uint64_t total_batches() const { return total_batches_; }
    uint64_t total_underruns() const { return total_underruns_; }

private:
    AudioWindow window_;
    bool has_last_call_ = false;
    uint64_t last_call_ms_ = 0;
    uint64_t last_report_ms_ = 0;
    uint64_t total_batches_ = 0;
    uint64_t total_underruns_ = 0;
};

// The line BRX_AUDIO_LOG prints for a window that ended at `now_ms`.
std::string format_audio_report(uint64_t now_ms, const AudioWindow& window, uint32_t rate);

// The statistics queue_samples keeps.
const AudioStatistics& audio_output_statistics();

} // namespace brx
