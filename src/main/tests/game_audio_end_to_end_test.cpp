// The game's sound from end to end: a synthetic ROM booted under the
// runtime, whose main thread (a stand-in for the game's, which would run its
// overlays) makes the audio set-up, starts a song and plays, re-sets and
// releases a sound effect through the voice records. The audio manager
// thread builds a frame each retrace through the scheduler, the "SP Task
// Thread" runs the audio microcode the program picks, and the buffers reach
// SDL's disk driver through the OS layer and the program's audio callbacks;
// sox then measures the file. The recording renderer is the one stand-in: the
// VI Thread that paces the retraces runs only with a renderer factory.
//
// The run needs a process of its own (the runtime starts once per process):
// this binary again with the disabled test below, which prints its facts.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio_library_named_routines.h"
#include "audio_library_scene.h"
#include "audio_output.h"
#include "callbacks.h"
#include "game/audio_library/addresses.h"
#include "game/audio_library/sequence_records.h"
#include "game/audio_library/sound_player_records.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/audio_manager.h"
#include "game/engine/audio_records.h"
#include "game/engine/main_thread_records.h"
#include "game/engine/scheduler.h"
#include "game/engine/scheduler_records.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sound_requests_records.h"
#include "game/functions.h"
#include "game/rom_data.h"
#include "game_registration.h"
#include "kestrel/messages.h"
#include "kestrel/threads.h"
#include "platform/platform.h"
#include "testsupport/audio_ucode_fixture.h"
#include "testsupport/bank_builder.h"
#include "testsupport/compact_song.h"
#include "testsupport/files.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/recording_renderer.h"
#include "testsupport/rom_builder.h"
#include "testsupport/sox_stat.h"
#include "xlate/function_lookup.h"
#include "xlate/os_wrappers.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"
#include "xlate/record.h"
#include "xlate/rom_check.h"
#include "xlate/runtime.h"

namespace brx::test {

namespace {

using namespace std::chrono_literals;

constexpr const char* kFolderVariable = "BRX_GAME_AUDIO_FOLDER";
constexpr const char* kAudioGameId = "test.game.audio";
constexpr const char* kInternalName = "GAME AUDIO TEST";
constexpr uint32_t kRate = 22050;

// ---- The ROM ----------------------------------------------------------------

constexpr uint32_t kSoundBankRom = 0x7C7070;
constexpr uint32_t kSoundSamplesRom = 0x7CFD20;
constexpr uint32_t kMusicBankRom = 0x8E8C60;
constexpr uint32_t kMusicSamplesRom = 0x8EEB60;
constexpr uint32_t kSongTableRom = 0xA092D0;
constexpr uint32_t kSongOffset = 0x10; // behind the one-song table
constexpr std::size_t kRomSize = 0xA10000;
// The sizes the audio manager reads of each bank file.
constexpr uint32_t kSoundBankBytes = 36016;
constexpr uint32_t kMusicBankBytes = 24320;

// The main segment's initial data that the boot copies to RDRAM, from the
// sound tables to the end of the microcode data image (the BSS follows).
constexpr uint32_t kDataStart = 0x8002D000;
constexpr uint32_t kDataEnd = 0x80038000;
constexpr uint32_t kUcodeDataImage = rom::kAudioUcodeData.address;
// The music volume and the music and sound-effect levels.
constexpr uint32_t kMusicVolume = 0x8002D2D0;
constexpr uint32_t kMusicLevel = 0x8002D2D4;
constexpr uint32_t kEffectLevel = 0x8002D2D8;
constexpr int16_t kInitialMusicVolume = 25600;
constexpr uint8_t kInitialLevel = 127;

constexpr uint32_t rom_offset_of(uint32_t address) {
    return address - engine::kEntryAddress + code::kEntrySegmentRom;
}

// Sines of whole periods at the output rate, looped.
std::vector<int16_t> sine(double period, int periods) {
    const int lead = 160;
    std::vector<int16_t> out(static_cast<std::size_t>(lead + periods * period));
    for (std::size_t n = 0; n < out.size(); n++) {
        out[n] = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * M_PI * static_cast<double>(n) / period)));
    }
    return out;
}
xlate::test::BankWave looped_sine(double period) {
    xlate::test::BankWave wave = xlate::test::raw_wave(sine(period, 32));
    wave.looped = true;
    wave.loop = {.start = 160, .end = static_cast<uint32_t>(160 + 32 * period), .count = -1};
    return wave;
}

// The music: 441 Hz at key 60; the song plays keys 60, 67 and 72 half a
// second apart (96 ticks of 5,208 us at the default tempo).
constexpr double kMusicPeriod = 50.0;
constexpr uint32_t kDivision = 96;
constexpr int32_t kTickUs = 5208;
constexpr uint8_t kSongKeys[] = {60, 67, 72};
constexpr uint32_t kNoteTicks = 96;
constexpr uint32_t kNoteLength = 90;
// The sound effect: 551.25 Hz at pitch 1, played full left, released over
// 150 ms scaled by its pitch.
constexpr double kEffectPeriod = 40.0;
constexpr float kEffectPitch = 1.0f;
constexpr float kResetPitch = 1.5f;
constexpr int32_t kEffectRelease = 150000;

std::vector<uint8_t> song() {
    xlate::test::CompactSongWriter w(kDivision);
    xlate::test::CompactTrack& t = w.track(0);
    for (std::size_t i = 0; i < std::size(kSongKeys); i++) {
        t.note(i == 0 ? 0 : kNoteTicks, 0, kSongKeys[i], 127, kNoteLength);
    }
    t.end(kNoteTicks);
    return w.bytes();
}

void place_music_bank(xlate::test::RomBuilder& rom) {
    xlate::test::BankBuilder b;
    const int wave = b.wave(looped_sine(kMusicPeriod));
    const int envelope = b.envelope({.attack_time = 0, .decay_time = -1, .release_time = 20000});
    const int map = b.key_map({});
    const int tone = b.instrument({.sounds = {b.sound({.envelope = envelope, .key_map = map, .wave = wave})}});
    const int drums = b.instrument({.sounds = {b.sound({.envelope = envelope, .key_map = map, .wave = wave})}});
    b.bank({.percussion = drums, .instruments = {tone, drums}});
    EXPECT_LE(b.file().size(), kMusicBankBytes);
    rom.data(kMusicBankRom, b.file()).data(kMusicSamplesRom, b.samples());
}

void place_sound_bank(xlate::test::RomBuilder& rom) {
    xlate::test::BankBuilder b;
    const int wave = b.wave(looped_sine(kEffectPeriod));
    const int envelope = b.envelope({.attack_time = 5000, .decay_time = -1, .release_time = kEffectRelease});
    const int map = b.key_map({});
    b.bank(
        {.instruments = {b.instrument({.sounds = {b.sound({.envelope = envelope, .key_map = map, .wave = wave})}})}});
    EXPECT_LE(b.file().size(), kSoundBankBytes);
    rom.data(kSoundBankRom, b.file()).data(kSoundSamplesRom, b.samples());
}

void place_song_table(xlate::test::RomBuilder& rom) {
    const std::vector<uint8_t> data = song();
    rom.word(kSongTableRom, 0x00000001) // revision 0, one song
        .word(kSongTableRom + 4, kSongOffset)
        .word(kSongTableRom + 8, static_cast<uint32_t>(data.size()))
        .data(kSongTableRom + kSongOffset, data);
}

// The game constants the library reads and the microcode data image, laid
// out in a scratch RDRAM as the boot will leave them, then copied into the
// main segment's image.
void place_initial_data(xlate::test::RomBuilder& rom) {
    xlate::test::Rdram image;
    plant_audio_constants(image);
    image.set_f64(rom::kFrameMicrosecondsPerSecond.address, 1000000.0);
    image.set_f64(rom::kVoiceMicrosecondsPerSecond.address, 1000000.0);
    image.set_f64(rom::kSequenceTicksScale.address, 1000000.0);
    image.set_f64(rom::kSequenceSecondsScale.address, 1000000.0);
    image.set_f64(rom::kSoundLargestDelay.address, 5.0e7);
    image.set_f64(rom::kSoundPitchFloor.address, 0.0001);
    image.set_f32(rom::kSoundPitchReplacement.address, 0.0001f);
    image.set_f64(rom::kMidiTicksScale.address, 1000000.0);
    image.set_f64(rom::kMidiSecondsScale.address, 1000000.0);
    image.set_f32(rom::kMidiDefaultTempo.address, 500000.0f);
    // The audio manager asks for effect type 1: one section fed back by half.
    const uint32_t echo[] = {1, 2400, 0, 1100, 0x4000, 0, 0x7FFF, 0, 0, 0};
    for (uint32_t i = 0; i < std::size(echo); i++) {
        image.set_u32(rom::kEffectList1.address + 4 * i, echo[i]);
    }
    image.set_f64(rom::kEffectDepthScale.address, 1000.0);
    image.set_f64(rom::kEffectParameterDepthScale.address, 1000.0);
    image.set_u16(kMusicVolume, static_cast<uint16_t>(kInitialMusicVolume));
    image.set_u8(kMusicLevel, kInitialLevel);
    image.set_u8(kEffectLevel, kInitialLevel);
    xlate::test::put_audio_ucode_data(image, kUcodeDataImage);
    rom.data(rom_offset_of(kDataStart), image.bytes(kDataStart, kDataEnd - kDataStart));
}

xlate::test::RomBuilder game_rom() {
    xlate::test::RomBuilder rom(kRomSize);
    rom.internal_name(kInternalName);
    place_initial_data(rom);
    place_music_bank(rom);
    place_sound_bank(rom);
    place_song_table(rom);
    return rom;
}

// ---- The stand-in main thread -----------------------------------------------

// Its own records, above the audio heap.
constexpr uint32_t kRetraceQueue = 0x80600000;
constexpr uint32_t kRetraceSlots = 0x80600020;
constexpr uint32_t kRetraceMessage = 0x80600040;
constexpr uint32_t kClient = 0x80600048;
constexpr uint32_t kVoice = 0x80600060;

// Retraces between the steps of the scene.
constexpr int kWarmUp = 30;
constexpr int kSongToEffect = 100; // the song's last note has ended
constexpr int kEffectToReset = 30;
constexpr int kResetToRelease = 30;
constexpr int kReleaseToEnd = 40;

// What the run saw; written by the main thread, read after the runtime ended.
struct RunFacts {
    std::map<std::string, int64_t> values;
    std::vector<uint32_t> unresolved; // engine-named routines get_function gives otherwise
};
RunFacts g_facts;
std::atomic<bool> g_scene_done{false};

void wait_retraces(uint8_t* rdram, xlate_context* ctx, int count) {
    while (count > 0) {
        call_with(xlate::os::osRecvMesg, rdram, ctx, kRetraceQueue, kRetraceMessage, kestrel::kMesgBlock);
        const uint32_t message = xlate::rd_u32(rdram, kRetraceMessage);
        if (xlate::read(rdram, message, engine::SchedulerMessage::type) == engine::SchedulerMessageType::retrace) {
            count--;
        }
    }
}

int64_t samples_made(const uint8_t* rdram) {
    return xlate::read(rdram, xlate::rd_u32(rdram, audiolib::kSynthesizerWord), audiolib::Synthesizer::sample_count);
}

void note(const uint8_t* rdram, const std::string& name) {
    g_facts.values[name] = samples_made(rdram);
}

void stand_in_main_thread(uint8_t* rdram, xlate_context* ctx) {
    func_80003700(rdram, ctx);
    call_with(xlate::os::osCreateMesgQueue, rdram, ctx, kRetraceQueue, kRetraceSlots, 8);
    call_with(func_800005C0, rdram, ctx, kClient, kRetraceQueue);
    for (const NamedAudioRoutine& r : kEngineNamedAudioRoutines) {
        if (xlate::get_function(r.address) != r.func) {
            g_facts.unresolved.push_back(r.address);
        }
    }
    wait_retraces(rdram, ctx, kWarmUp);

    g_facts.values["underruns_at_song"] = static_cast<int64_t>(brx::audio_output_statistics().total_underruns());
    g_facts.values["song"] = static_cast<int32_t>(call_with(func_80003D00, rdram, ctx, 0));
    note(rdram, "song_at");
    wait_retraces(rdram, ctx, kSongToEffect);

    call_with(func_800041B4, rdram, ctx, kVoice);
    xlate::write(rdram, kVoice, engine::Voice::pitch, kEffectPitch);
    xlate::write(rdram, kVoice, engine::Voice::pan, uint8_t{0});
    xlate::write(rdram, kVoice, engine::Voice::priority, uint8_t{5});
    call_with(func_800041E4, rdram, ctx, kVoice, 0);
    g_facts.values["handle"] = xlate::read(rdram, kVoice, engine::Voice::handle);
    call_with(func_80004348, rdram, ctx, kVoice);
    note(rdram, "play_at");
    wait_retraces(rdram, ctx, kEffectToReset);

    xlate::write(rdram, kVoice, engine::Voice::pitch, kResetPitch);
    call_with(func_80004290, rdram, ctx, kVoice);
    note(rdram, "reset_at");
    wait_retraces(rdram, ctx, kResetToRelease);

    call_with(func_80004248, rdram, ctx, kVoice);
    note(rdram, "release_at");
    g_facts.values["handle_after_release"] = xlate::read(rdram, kVoice, engine::Voice::handle);
    wait_retraces(rdram, ctx, kReleaseToEnd);

    g_facts.values["underruns_at_end"] = static_cast<int64_t>(brx::audio_output_statistics().total_underruns());
    g_facts.values["batches"] = static_cast<int64_t>(brx::audio_output_statistics().total_batches());
    g_scene_done = true;
    // Keeps the CPU, so no game thread touches RDRAM while the runtime ends.
    for (;;) {
        kestrel::wait_for_resumed(rdram, kestrel::this_thread_context());
    }
}

void install_stand_in(uint8_t*, xlate_context*) {
    xlate::overlays::add_loaded_function(engine::kMainThreadEntry, stand_in_main_thread);
}

void drive_the_run(kestrel::gfx_callbacks::gfx_data_t) {
    static bool started = false;
    static const auto deadline = std::chrono::steady_clock::now() + 60s;
    if (!started) {
        started = true;
        xlate::start_game(kAudioGameId, "");
        return;
    }
    if (g_scene_done) {
        xlate::quit();
        return;
    }
    if (std::chrono::steady_clock::now() > deadline) {
        std::printf("the scene did not reach its end\n");
        std::fflush(stdout);
        std::_Exit(99);
    }
}

TEST(GameAudioEndToEnd, DISABLED_Run) {
    const char* folder_text = std::getenv(kFolderVariable);
    ASSERT_NE(folder_text, nullptr) << "run by the end-to-end test below";
    const std::filesystem::path folder = folder_text;
    // The parent reads standard output only; the audio log and the traces go
    // to standard error.
    dup2(STDOUT_FILENO, STDERR_FILENO);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (folder / "played.raw").c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY"); // the driver's own: one device buffer's playing time
    setenv("BRX_AUDIO_LOG", "1", 1);
    brx::start_audio_output();

    xlate::register_config_path(folder);
    const xlate::test::RomBuilder rom = game_rom();
    xlate::GameEntry game = make_game_entry();
    game.rom_hash = rom.hash();
    game.internal_name = kInternalName;
    game.game_id = kAudioGameId;
    game.start_hook = install_stand_in;
    xlate::register_game(game);
    const std::filesystem::path rom_file = folder / "game.z64";
    xlate::test::write_file(rom_file, rom.big_endian());
    ASSERT_EQ(xlate::select_rom(rom_file, kAudioGameId), xlate::RomResult::Accepted);
    code::register_code_tables();

    const CallbackRecords records = make_callback_records();
    kestrel::renderer::callbacks renderer{};
    renderer.create_render_context = xlate::test::recording_factory;
    kestrel::gfx_callbacks gfx{};
    gfx.update_gfx = drive_the_run;
    xlate::start(project_version(), {reinterpret_cast<void*>(1), 7}, records.rsp, renderer, records.audio, {}, gfx, {},
                 {}, records.threads);

    // What the device still holds plays out before the file is finished.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (brx::get_frames_remaining() > 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    g_facts.values["rate"] = brx::audio_output_rate();
    brx::close_audio_device();
    for (const auto& [name, value] : g_facts.values) {
        std::printf("fact %s %lld\n", name.c_str(), static_cast<long long>(value));
    }
    for (const uint32_t address : g_facts.unresolved) {
        std::printf("unresolved 0x%08X\n", address);
    }
    std::printf("run ended\n");
    std::fflush(stdout);
    std::_Exit(0);
}

// ---- The measurements -------------------------------------------------------

struct Played {
    std::vector<int16_t> samples; // interleaved left, right
    std::filesystem::path file;
    std::filesystem::path folder;

    std::size_t frames() const { return samples.size() / 2; }
    int16_t left(std::size_t n) const { return samples[2 * n]; }
    int16_t right(std::size_t n) const { return samples[2 * n + 1]; }

    // The first frame from `from` on where either channel passes `level`.
    int64_t onset(int64_t from, int level = 600) const {
        for (auto n = static_cast<std::size_t>(std::max<int64_t>(from, 0)); n < frames(); n++) {
            if (std::abs(left(n)) > level || std::abs(right(n)) > level) {
                return static_cast<int64_t>(n);
            }
        }
        return -1;
    }
    // sox's report of `count` frames from `from`; channel 1 left, 2 right,
    // 0 both mixed.
    struct Stat {
        double rms = 0, frequency = 0;
    };
    Stat stat(int64_t from, int64_t count, int channel = 0) const {
        const std::string remix = channel == 0 ? "remix 1,2" : "remix " + std::to_string(channel);
        const std::string s = xlate::test::sox_stat(
            "-t raw -r " + std::to_string(kRate) + " -e signed-integer -b 16 -c 2 -L '" + file.string() + "'",
            "trim " + std::to_string(std::max<int64_t>(from, 0)) + "s " + std::to_string(count) + "s " + remix,
            folder / "stat.txt");
        return {xlate::test::sox_stat_value(s, "RMS     amplitude"),
                xlate::test::sox_stat_value(s, "Rough   frequency")};
    }
    // The left channel's RMS (a fraction of full scale) and largest size
    // over the block of kBlock frames from `from`.
    static constexpr int64_t kBlock = 128;
    double block_rms(int64_t from) const {
        double sum = 0;
        for (int64_t n = from; n < from + kBlock && n < static_cast<int64_t>(frames()); n++) {
            const double s = left(static_cast<std::size_t>(n)) / 32768.0;
            sum += s * s;
        }
        return std::sqrt(sum / kBlock);
    }
    int block_peak(int64_t from) const {
        int peak = 0;
        for (int64_t n = from; n < from + kBlock && n < static_cast<int64_t>(frames()); n++) {
            peak = std::max(peak, std::abs(int{left(static_cast<std::size_t>(n))}));
        }
        return peak;
    }
};

int64_t frames_of_us(int64_t microseconds) {
    return microseconds * kRate / 1000000;
}

// One run of the scene in a process of its own: its facts, the engine-named
// routines it left unresolved and each [audio] line's underruns and rate.
struct SceneRun {
    platform::ProgramRun run;
    std::map<std::string, int64_t> fact;
    std::vector<std::string> unresolved;
    std::vector<std::pair<uint32_t, uint32_t>> windows;

    // True when a window after the first at the game's rate underran: the
    // machine (or the pipeline) did not keep the device fed.
    bool starved() const {
        const auto song = fact.find("underruns_at_song");
        const auto end = fact.find("underruns_at_end");
        if (song != fact.end() && end != fact.end() && song->second != end->second) {
            return true;
        }
        std::size_t counted = 0;
        for (const auto& [underruns, rate] : windows) {
            if (rate == kRate && counted++ > 0 && underruns != 0) {
                return true;
            }
        }
        return false;
    }
    std::size_t windows_at_game_rate() const {
        return static_cast<std::size_t>(
            std::count_if(windows.begin(), windows.end(), [](const auto& w) { return w.second == kRate; }));
    }
};

SceneRun run_scene(const std::filesystem::path& folder) {
    SceneRun scene;
    std::filesystem::remove(folder / "played.raw");
    setenv(kFolderVariable, folder.c_str(), 1);
    scene.run = platform::run_program(
        std::filesystem::read_symlink("/proc/self/exe"),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=GameAudioEndToEnd.DISABLED_Run"}, 1 << 22);
    unsetenv(kFolderVariable);
    std::istringstream lines(scene.run.output);
    const std::regex audio_line(R"(\[audio\] t=\d+s batches=\d+ minlvl=\d+ underruns=(\d+) .* rate=(\d+))");
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind, name;
        int64_t value = 0;
        std::smatch m;
        if (line.starts_with("fact ") && (words >> kind >> name >> value)) {
            scene.fact[name] = value;
        } else if (line.starts_with("unresolved ")) {
            scene.unresolved.push_back(line);
        } else if (std::regex_search(line, m, audio_line)) {
            scene.windows.emplace_back(std::stoul(m[1]), std::stoul(m[2]));
        }
    }
    return scene;
}

TEST(GameAudioEndToEnd, TheBootedGamesSongAndSoundEffectReachTheAudioDevice) {
    if (!xlate::test::sox_present()) {
        if (std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true") {
            FAIL() << "sox is needed (scripts/install-deps installs it)";
        }
        GTEST_SKIP() << "sox is not installed";
    }
    const std::filesystem::path folder = xlate::test::fresh_dir("game-audio-end-to-end");
    // The checks below measure a recording made in real time, so they read
    // a run the device never starved in. A loaded machine can starve one;
    // a pipeline that makes too little sound starves every run.
    constexpr int kRuns = 3;
    SceneRun scene;
    for (int i = 0; i < kRuns; i++) {
        scene = run_scene(folder);
        ASSERT_TRUE(scene.run.started) << scene.run.error;
        ASSERT_EQ(scene.run.exit_status, 0) << scene.run.output;
        ASSERT_NE(scene.run.output.find("run ended"), std::string::npos) << scene.run.output;
        if (!scene.starved()) {
            break;
        }
    }
    const std::string& output = scene.run.output;
    std::map<std::string, int64_t>& fact = scene.fact;
    ASSERT_FALSE(scene.starved()) << "the device underran in each of " << kRuns << " runs:\n" << output;
    EXPECT_TRUE(scene.unresolved.empty()) << "engine-named routines that are not the library's own:\n" << output;
    EXPECT_EQ(fact["rate"], kRate) << "the game's osAiSetFrequency reopened the device";
    EXPECT_NE(output.find("[rsp] task type=2 ucode=0x80029C50 ucode_data=0x80037530"), std::string::npos)
        << "the audio tasks went through the program's microcode choice";
    EXPECT_EQ(fact["song"], 0);
    EXPECT_GE(fact["handle"], 0);
    EXPECT_EQ(fact["handle_after_release"], engine::kNoSoundHandle);
    EXPECT_GT(fact["batches"], 200);
    EXPECT_GE(scene.windows_at_game_rate(), 3u) << output;

    Played p;
    p.folder = folder;
    p.file = folder / "played.raw";
    {
        std::ifstream in(p.file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        p.samples.resize(bytes.size() / 2);
        for (std::size_t i = 0; i < p.samples.size(); i++) {
            p.samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                                (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
        }
    }
    // Synthesizer samples map onto the file from the song's first note on.
    const int64_t first = p.onset(0);
    ASSERT_GT(first, 0) << "nothing sounded";
    const auto at = [&](const std::string& name) { return first + fact[name] - fact["song_at"]; };

    for (std::size_t i = 0; i < std::size(kSongKeys); i++) {
        SCOPED_TRACE(testing::Message() << "note " << i);
        const int64_t due = first + frames_of_us(static_cast<int64_t>(i * kNoteTicks) * kTickUs);
        const int64_t heard = p.onset(due - 300);
        EXPECT_LE(std::abs(heard - due), 32) << "heard at " << heard << ", due at " << due;
        const double expected = kRate / kMusicPeriod * std::pow(2.0, (kSongKeys[i] - 60) / 12.0);
        const auto s = p.stat(heard + 300, 4000);
        EXPECT_NEAR(s.frequency, expected, expected * 0.02);
        EXPECT_GT(s.rms, 0.02);
    }
    const int64_t song_end = first + frames_of_us((2 * kNoteTicks + kNoteLength) * kTickUs + 40000);
    EXPECT_LT(p.stat(song_end, at("play_at") - song_end - 1000).rms, 0.001) << "silence after the last note";

    // The sound effect sounds after its request, on the left only, at its
    // pitch and then at the new one. Each player takes a request at its next
    // handler call, at most a keep-alive period later: the song's first note
    // and the effect each lag their request by up to that much, and the
    // effect's attack adds its own.
    const int64_t music_lag = frames_of_us(audiolib::kKeepAlivePeriod);
    const int64_t effect_lag = frames_of_us(audiolib::kSoundKeepAlivePeriod);
    const int64_t played = p.onset(at("play_at") - 2000);
    EXPECT_GE(played, at("play_at") - music_lag - 16) << "asked for at " << at("play_at");
    EXPECT_LE(played, at("play_at") + effect_lag + frames_of_us(5000) + 16) << "asked for at " << at("play_at");
    const double effect = kRate / kEffectPeriod;
    const auto before = p.stat(played + 500, at("reset_at") - played - 1000, 1);
    EXPECT_NEAR(before.frequency, effect * kEffectPitch, effect * 0.02);
    EXPECT_GT(before.rms, 0.02);
    EXPECT_LT(p.stat(played + 500, at("reset_at") - played - 1000, 2).rms, 0.001) << "the right channel";
    const auto after = p.stat(at("reset_at") + 1500, at("release_at") - at("reset_at") - 2500, 1);
    EXPECT_NEAR(after.frequency, effect * kResetPitch, effect * kResetPitch * 0.02);

    // The voice's volume is the music volume scaled by the sound-effect
    // level, squared by the mixer: 12000 x (20320 / 32767)^2.
    const int expected_peak =
        static_cast<int>(std::lround(12000.0 * std::pow(kInitialMusicVolume * kInitialLevel / 160 / 32767.0, 2.0)));
    EXPECT_NEAR(p.block_peak(at("release_at") - 1000), expected_peak, expected_peak * 0.02);

    // The release fades it out over the release time at the new pitch.
    const double held = p.block_rms(at("release_at") - 1000);
    ASSERT_GT(held, 0.02);
    int64_t fade_start = -1, fade_end = -1;
    for (int64_t n = at("release_at") - 1000; n < at("release_at") + 10000; n += Played::kBlock) {
        if (fade_start < 0 && p.block_rms(n) < held * 0.9) {
            fade_start = n;
        }
        if (fade_start >= 0 && p.block_peak(n) <= 1) {
            fade_end = n;
            break;
        }
    }
    ASSERT_GE(fade_start, 0);
    ASSERT_GE(fade_end, 0);
    EXPECT_GE(fade_start, at("release_at") - music_lag - Played::kBlock) << "asked for at " << at("release_at");
    EXPECT_LE(fade_start, at("release_at") + effect_lag + Played::kBlock) << "asked for at " << at("release_at");
    const int64_t release = frames_of_us(static_cast<int64_t>(kEffectRelease / kResetPitch));
    EXPECT_NEAR(static_cast<double>(fade_end - fade_start), static_cast<double>(release), release * 0.2);
    for (int64_t n = fade_start + Played::kBlock; n < fade_end && p.block_rms(n - Played::kBlock) > 0.002;
         n += Played::kBlock) {
        EXPECT_LE(p.block_rms(n), p.block_rms(n - Played::kBlock)) << "fading at " << n;
    }
    EXPECT_LT(p.stat(fade_end + 1000, 4000).rms, 0.001) << "and silent after";
    std::filesystem::remove_all(folder);
}

} // namespace

} // namespace brx::test
