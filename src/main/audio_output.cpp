/*
 * Turns the game's 16-bit stereo buffers into sound by swapping each pair, scaling it by the main
 * volume and queueing the result on an SDL device. Each buffer also goes through the statistics,
 * which hand back a finished window about once a second for the optional log line. The device, its
 * rate, the scratch buffer and the statistics share one static record. The driver must be chosen
 * before start-up initialises SDL audio, and a frequency change closes the device and opens
 * another.
 */
#include "audio_output.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "xlateui/general_settings.h"

namespace brx {

namespace {

// A device of 0 means none is open. The rate changes only on a successful open, so after a failed
// one it still holds the earlier value.
struct AudioOutput {
    SDL_AudioDeviceID device = 0;
    uint32_t rate = kStartupAudioRate;
    // Kept for the whole run so a buffer is allocated only when it grows.
    std::vector<int16_t> converted;
    AudioStatistics stats;
};

AudioOutput& output() {
    static AudioOutput state;
    return state;
}

// The variable is looked up once, at the first call, so setting it later in the run has no effect.
bool log_enabled() {
    static const bool enabled = SDL_getenv("BRX_AUDIO_LOG") != nullptr;
    return enabled;
}

uint32_t queued_frames(SDL_AudioDeviceID device) {
    return device == 0 ? 0 : SDL_GetQueuedAudioSize(device) / kAudioBytesPerFrame;
}

// The sample at the user's main volume, a gain from 0 to 1.
int16_t at_volume(int16_t sample, double gain) {
    // Rounds to the nearest value, halves away from zero: 101 at gain 0.5 gives 51. A gain above 1
    // could leave the 16-bit range.
    return static_cast<int16_t>(std::lround(sample * gain));
}

int peak_magnitude(std::span<const int16_t> samples) {
    int peak = 0;
    for (const int16_t s : samples) {
        // The magnitude is kept as an int because that of -32768 is 32768, one more than int16_t
        // holds.
        const int magnitude = s < 0 ? -int{s} : int{s};
        peak = magnitude > peak ? magnitude : peak;
    }
    return peak;
}

} // namespace

void select_audio_driver() {
#if defined(SDL_AUDIO_DRIVER_WASAPI)
    // The final 1 overwrites a value the user's environment already had.
    SDL_setenv("SDL_AUDIODRIVER", "wasapi", 1);
#endif
}

void start_audio_output() {
    // A failure here surfaces as the open's own message.
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    open_audio_device(kStartupAudioRate);
}

void close_audio_device() {
    AudioOutput& out = output();
    if (out.device != 0) {
        SDL_CloseAudioDevice(out.device);
        out.device = 0;
    }
}

bool open_audio_device(uint32_t rate) {
    // Closing comes first, so an unusable rate also ends the sound that was playing.
    close_audio_device();
    AudioOutput& out = output();
    // SDL takes the rate as an int and picks a rate of its own for 0; the
    // game asking for either gets no device rather than a wrong pitch.
    if (rate == 0 || rate > INT_MAX) {
        // Stored as SDL's own error so that this failure prints in the same form as a failed open.
        SDL_SetError("unusable output rate %u Hz", rate);
        std::fprintf(stderr, "SDL_OpenAudioDevice failed: %s\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = kAudioDeviceSamples;
    want.callback = nullptr; // queue mode
    SDL_AudioSpec have{};
    // The final 0 allows no changes to the format: SDL converts to what the hardware needs, and
    // the game's samples can be queued as they are.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::fprintf(stderr, "SDL_OpenAudioDevice failed: %s\n", SDL_GetError());
        return false;
    }
    out.device = device;
    out.rate = static_cast<uint32_t>(have.freq);
    // SDL opens a device paused; without this call the queue would fill and never play.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void queue_samples(int16_t* samples, std::size_t count) {
    AudioOutput& out = output();
    out.converted.resize(count);
    int16_t* converted = out.converted.data();
    const double gain = xlateui::config::get_main_volume();
    // Comparing i + 1 with count, not i with count - 1, keeps a count of 0 from wrapping. At gain
    // 0.5 the pair {100, 200} becomes {100, 50}.
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        converted[i] = at_volume(samples[i + 1], gain);
        converted[i + 1] = at_volume(samples[i], gain);
    }

    // Read before the new batch is queued, otherwise an empty queue would go unnoticed. Without a
    // device the level is 0, so each batch then counts as an underrun.
    const uint32_t level = queued_frames(out.device);
    if (out.device != 0) {
        // A buffer too large for SDL's 32-bit length cannot come from the
        // game's 32-bit size; cap it rather than wrap.
        const std::size_t bytes = count * sizeof(int16_t);
        SDL_QueueAudio(out.device, converted, bytes > UINT32_MAX ? UINT32_MAX : static_cast<Uint32>(bytes));
    }

    const uint64_t now = SDL_GetTicks64();
    const std::optional<AudioWindow> ended = out.stats.add_batch(now, level, {samples, count});
    if (ended && log_enabled()) {
        std::fputs(format_audio_report(now, *ended, out.rate).c_str(), stderr);
    }
}

std::size_t get_frames_remaining() {
    return queued_frames(output().device);
}

void set_frequency(uint32_t hz) {
    open_audio_device(hz);
}

SDL_AudioDeviceID audio_output_device() {
    return output().device;
}

uint32_t audio_output_rate() {
    return output().rate;
}

const AudioStatistics& audio_output_statistics() {
    return output().stats;
}

std::optional<AudioWindow> AudioStatistics::add_batch(uint64_t now_ms, uint32_t level,
                                                      std::span<const int16_t> samples) {
    // The first batch has no predecessor and so no gap. The time of the last batch outlives a
    // window, so a gap across a boundary is still measured.
    if (has_last_call_ && now_ms - last_call_ms_ > window_.max_gap_ms) {
        window_.max_gap_ms = now_ms - last_call_ms_;
    }
    has_last_call_ = true;
    last_call_ms_ = now_ms;
    if (level == 0) {
        window_.underruns++;
        total_underruns_++;
    }
    if (level < window_.min_level) {
        window_.min_level = level;
    }
    window_.batches++;
    total_batches_++;
    const int peak = peak_magnitude(samples);
    window_.peak = peak > window_.peak ? peak : window_.peak;

    // The batch that passes the second belongs to the window it ends. After a report at 1000 ms, a
    // batch at 1990 stays in the window and one at 2010 ends it.
    if (now_ms - last_report_ms_ < 1000) {
        return std::nullopt;
    }
    const AudioWindow ended = window_;
    last_report_ms_ = now_ms;
    window_ = AudioWindow{};
    return ended;
}

std::string format_audio_report(uint64_t now_ms, const AudioWindow& window, uint32_t rate) {
    char line[192];
    std::snprintf(line, sizeof line, "[audio] t=%llus batches=%u minlvl=%u underruns=%u maxgap=%llums peak=%d rate=%u\n",
                  static_cast<unsigned long long>(now_ms / 1000), window.batches, window.min_level, window.underruns,
                  static_cast<unsigned long long>(window.max_gap_ms), window.peak, rate);
    return line;
}

} // namespace brx
