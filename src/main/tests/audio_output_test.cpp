// The sound output end to end on SDL's disk driver, which writes whatever the
// device plays into a file: the game's buffers through the audio interface
// calls, pair order, rate changes, the level the game is told, failures and
// the once-a-second statistics.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio_output.h"
#include "kestrel/audio.h"
#include "kestrel/callbacks.h"
#include "testsupport/call.h"
#include "testsupport/files.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/os_wrappers.h"
#include "xlate/runtime.h"
#include "xlateui/general_settings.h"
#include "xlateui/settings_modal.h"

namespace brx::test {

namespace {

using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::sx;

// The log switch is read once per process, at the first batch: switch it on
// before any test runs.
const bool kAudioLogOn = SDL_setenv("BRX_AUDIO_LOG", "1", 1) == 0;

constexpr uint32_t kBuffer = 0x80200000;

class AudioOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(kAudioLogOn);
        SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
        // One device buffer per millisecond: quick, yet an idle device does
        // not flood the folder with silence.
        SDL_setenv("SDL_DISKAUDIODELAY", "1", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        kestrel::set_audio_callbacks({
            .queue_samples = brx::queue_samples,
            .get_frames_remaining = brx::get_frames_remaining,
            .set_frequency = brx::set_frequency,
        });
    }
    static void TearDownTestSuite() {
        brx::close_audio_device();
        kestrel::set_audio_callbacks({});
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void TearDown() override {
        brx::close_audio_device();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // The next open writes into a fresh file of this test's folder.
    std::filesystem::path play_into(const std::string& name) {
        const std::filesystem::path file = dir_ / (name + ".raw");
        SDL_setenv("SDL_DISKAUDIOFILE", file.string().c_str(), 1);
        return file;
    }

    // Held paused, the device keeps everything queued, so the file shows the
    // batches back to back.
    static void hold() { SDL_PauseAudioDevice(brx::audio_output_device(), 1); }

    // Lets the device play all it holds, closes it (which finishes the file)
    // and returns the samples from the first one that is not silence.
    static std::vector<int16_t> played(const std::filesystem::path& file) {
        SDL_PauseAudioDevice(brx::audio_output_device(), 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (brx::get_frames_remaining() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(brx::get_frames_remaining(), 0u) << "the device never drained";
        brx::close_audio_device();
        const std::vector<uint8_t> bytes = xlate::test::read_bytes(file);
        std::vector<int16_t> samples;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto lo = static_cast<uint8_t>(bytes[i]);
            const auto hi = static_cast<uint8_t>(bytes[i + 1]);
            samples.push_back(static_cast<int16_t>(lo | (hi << 8)));
        }
        std::size_t first = 0;
        while (first < samples.size() && samples[first] == 0) {
            first++;
        }
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(first));
        return samples;
    }

    static std::vector<int16_t> prefix(const std::vector<int16_t>& samples, std::size_t n) {
        return {samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(std::min(n, samples.size()))};
    }

    const std::filesystem::path dir_ = xlate::test::fresh_dir("audio-output");
};

TEST_F(AudioOutput, GameBuffersArriveInTheirOwnOrderAtTheRateTheGameSet) {
    xlate::test::Rdram rdram;
    const std::filesystem::path file = play_into("game");
    xlate::test::call(xlate::os::osAiSetFrequency, rdram, regs(22050));
    ASSERT_NE(brx::audio_output_device(), 0u);
    EXPECT_EQ(brx::audio_output_rate(), 22050u);
    EXPECT_EQ(kestrel::current_audio_frequency(), 22050u);
    hold();

    // Two buffers as the game's audio code leaves them: halfwords in N64
    // order, left then right; the extremes must survive untouched.
    std::vector<int16_t> game;
    uint32_t at = kBuffer;
    for (int buffer = 0; buffer < 2; buffer++) {
        const uint32_t start = at;
        const int frames = buffer == 0 ? 1024 : 3;
        for (int f = 0; f < frames; f++) {
            const auto left = static_cast<int16_t>(f == 0 ? -32768 : 1 + f + 1000 * buffer);
            const auto right = static_cast<int16_t>(f == 0 ? 32767 : -1 - f - 1000 * buffer);
            rdram.set_u16(at, static_cast<uint16_t>(left));
            rdram.set_u16(at + 2, static_cast<uint16_t>(right));
            game.push_back(left);
            game.push_back(right);
            at += 4;
        }
        xlate::test::call(xlate::os::osAiSetNextBuffer, rdram, regs(sx(start), at - start));
        if (buffer == 0) {
            EXPECT_EQ(brx::get_frames_remaining(), 1024u) << "a held device consumes nothing";
        }
    }

    EXPECT_EQ(prefix(played(file), game.size()), game);
}

TEST_F(AudioOutput, EachPairIsSwappedAndAnOddLastSampleIsNotTakenFromTheInput) {
    const std::filesystem::path file = play_into("pairs");
    ASSERT_TRUE(brx::open_audio_device(32000));
    hold();
    // Host samples as the OS layer hands them over. The odd tail keeps
    // whatever the conversion buffer held there: the earlier value when the
    // buffer shrank, 0 when it grew.
    struct Batch {
        std::vector<int16_t> in;
        std::vector<int16_t> out;
    };
    const Batch batches[] = {
        {{1, 2, 3, 4}, {2, 1, 4, 3}},
        {{5, 6, 7}, {6, 5, 4}},
        {{8, 9, 10, 11, 12}, {9, 8, 11, 10, 0}},
        {{-32768, 32767}, {32767, -32768}},
    };
    std::vector<int16_t> expected;
    for (const Batch& b : batches) {
        std::vector<int16_t> in = b.in;
        brx::queue_samples(in.data(), in.size());
        expected.insert(expected.end(), b.out.begin(), b.out.end());
    }
    EXPECT_EQ(prefix(played(file), expected.size()), expected);
}

TEST_F(AudioOutput, WhatTheDevicePlaysFollowsTheSoundPagesMainVolume) {
    // The group forgotten at the end, failed or not: the volume is full again.
    struct Forget {
        ~Forget() { xlateui::config::reset_settings(); }
    } forget;
    xlate::register_config_path(dir_);
    xlate::test::write_text(dir_ / "sound.json", R"({"main_volume": 50})");
    xlate::config::Config& group = xlateui::config::create_sound_tab("Sound");
    ASSERT_TRUE(group.load());
    // Each step: the slider moved to a value (none: the file's), then what
    // a batch of extremes plays as. Empty means silence.
    struct Step {
        const char* what;
        std::optional<double> slider;
        std::vector<int16_t> played;
    };
    const Step steps[] = {
        {"the stored half", std::nullopt, {-1000, 500, -16384, 16384}},
        {"a quarter", 25.0, {-500, 250, -8192, 8192}},
        {"muted", 0.0, {}},
        {"full", 100.0, {-2000, 1000, -32768, 32767}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.slider) {
            group.set_option_value("main_volume", *step.slider);
        }
        const std::filesystem::path file = play_into(step.what);
        ASSERT_TRUE(brx::open_audio_device(32000));
        hold();
        // Right then left, as the game leaves each pair.
        std::vector<int16_t> samples{1000, -2000, 32767, -32768};
        brx::queue_samples(samples.data(), samples.size());
        const std::vector<int16_t> got = played(file);
        if (step.played.empty()) {
            EXPECT_TRUE(got.empty()) << "the device played sound";
        } else {
            EXPECT_EQ(prefix(got, step.played.size()), step.played);
        }
    }
}

TEST_F(AudioOutput, RateChangeReopensTheDeviceAndDropsWhatTheOldOneHeld) {
    play_into("startup");
    ASSERT_TRUE(brx::open_audio_device(brx::kStartupAudioRate));
    EXPECT_EQ(brx::audio_output_rate(), 32000u);
    hold();
    std::vector<int16_t> samples(2048, 7);
    brx::queue_samples(samples.data(), samples.size());
    EXPECT_EQ(brx::get_frames_remaining(), 1024u);

    // Preparation sets 48,000 Hz through the callback.
    play_into("prepared");
    kestrel::init_audio();
    EXPECT_NE(brx::audio_output_device(), 0u);
    EXPECT_EQ(brx::audio_output_rate(), 48000u);
    EXPECT_EQ(brx::get_frames_remaining(), 0u);

    // On a playing device the level only falls from what was queued.
    brx::queue_samples(samples.data(), samples.size());
    EXPECT_LE(brx::get_frames_remaining(), 1024u);
}

TEST_F(AudioOutput, StatisticsLineNamesTheRateTheDeviceTook) {
    play_into("log");
    ASSERT_TRUE(brx::open_audio_device(44100));
    std::vector<int16_t> samples{-300, 200};
    testing::internal::CaptureStderr();
    // The window ends at the first batch a second after the last report.
    const uint64_t batches_before = brx::audio_output_statistics().total_batches();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        brx::queue_samples(samples.data(), samples.size());
        if (brx::audio_output_statistics().window().batches == 0 || std::chrono::steady_clock::now() > deadline) {
            break; // a window just ended, or none ever will
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_GT(brx::audio_output_statistics().total_batches(), batches_before);
    const std::regex line(R"(\[audio\] t=\d+s batches=\d+ minlvl=\d+ underruns=\d+ maxgap=\d+ms peak=\d+ rate=44100
)");
    EXPECT_TRUE(std::regex_search(text, line)) << text;
}

TEST_F(AudioOutput, WithoutADeviceNothingIsQueuedAndNothingIsReported) {
    // A file in a folder that does not exist: the disk driver refuses.
    const std::filesystem::path file = dir_ / "missing" / "out.raw";
    SDL_setenv("SDL_DISKAUDIOFILE", file.string().c_str(), 1);
    const struct {
        uint32_t rate;
        const char* why;
    } cases[] = {{32000, "device refused"}, {0, "no rate"}, {0x80000000u, "rate beyond SDL's range"}};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(brx::open_audio_device(c.rate)) << c.why;
        const std::string text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(text.rfind("SDL_OpenAudioDevice failed: ", 0), 0u) << c.why << ": " << text;
        EXPECT_GT(text.size(), std::string("SDL_OpenAudioDevice failed: \n").size()) << "SDL's reason is missing";
        EXPECT_EQ(brx::audio_output_device(), 0u) << c.why;

        const uint64_t underruns = brx::audio_output_statistics().total_underruns();
        std::vector<int16_t> samples{1, 2, 3, 4};
        brx::queue_samples(samples.data(), samples.size());
        EXPECT_EQ(brx::get_frames_remaining(), 0u) << c.why;
        EXPECT_EQ(brx::audio_output_statistics().total_underruns(), underruns + 1) << "no device means nothing queued";
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST(AudioStatistics, WindowsCollectBatchesAndEndEverySecond) {
    // One batch each: arrival time, frames queued, its samples; then what the
    // window holds afterwards, or the window that ended with it.
    struct Step {
        uint64_t now;
        uint32_t level;
        std::vector<int16_t> samples;
        bool ends;
        brx::AudioWindow window;
    };
    const Step steps[] = {
        // The first batch has no gap to measure; an empty queue is an underrun.
        {500, 0, {5, -32768}, false, {1, 0, 1, 0, 32768}},
        {700, 300, {10, 20}, false, {2, 0, 1, 200, 32768}},
        {1000, 120, {-7, 7}, true, {3, 0, 1, 300, 32768}},
        // The gap reaches back over the report into the new window.
        {1500, 50, {6, -7}, false, {1, 50, 0, 500, 7}},
        {1999, 80, {1, 1}, false, {2, 50, 0, 500, 7}},
        {2000, 90, {}, true, {3, 50, 0, 500, 7}},
        // A long silence: the window ends at once and holds the gap.
        {9000, 0, {3, 3}, true, {1, 0, 1, 7000, 3}},
    };
    brx::AudioStatistics stats;
    for (const Step& s : steps) {
        const std::optional<brx::AudioWindow> ended = stats.add_batch(s.now, s.level, s.samples);
        ASSERT_EQ(ended.has_value(), s.ends) << "at " << s.now;
        const brx::AudioWindow& w = ended ? *ended : stats.window();
        EXPECT_EQ(w.batches, s.window.batches) << "at " << s.now;
        EXPECT_EQ(w.min_level, s.window.min_level) << "at " << s.now;
        EXPECT_EQ(w.underruns, s.window.underruns) << "at " << s.now;
        EXPECT_EQ(w.max_gap_ms, s.window.max_gap_ms) << "at " << s.now;
        EXPECT_EQ(w.peak, s.window.peak) << "at " << s.now;
        if (ended) {
            // Printed or not, the next window starts empty.
            EXPECT_EQ(stats.window().batches, 0u);
            EXPECT_EQ(stats.window().min_level, 0xFFFFFFFFu);
            EXPECT_EQ(stats.window().underruns, 0u);
            EXPECT_EQ(stats.window().max_gap_ms, 0u);
            EXPECT_EQ(stats.window().peak, 0);
        }
    }
    EXPECT_EQ(stats.total_batches(), 7u);
    EXPECT_EQ(stats.total_underruns(), 2u);
}

TEST(AudioStatistics, ReportLineCarriesTheWindowAndTheRate) {
    EXPECT_EQ(brx::format_audio_report(2999, {3, 50, 1, 500, 32768}, 48000),
              "[audio] t=2s batches=3 minlvl=50 underruns=1 maxgap=500ms peak=32768 rate=48000\n");
    EXPECT_EQ(brx::format_audio_report(61000, {1, 0xFFFFFFFF, 0, 0, 0}, 22050),
              "[audio] t=61s batches=1 minlvl=4294967295 underruns=0 maxgap=0ms peak=0 rate=22050\n");
}

} // namespace

} // namespace brx::test
