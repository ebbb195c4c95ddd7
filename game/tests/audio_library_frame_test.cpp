// The audio frame over a synthesizer built with the library's voice drivers:
// the client pass, the chunks' command words, and the list run through the
// audio microcode on the "SP Task Thread".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "audio_library_scene.h"
#include "audio_library_sine_voices.h"
#include "game/audio_library/addresses.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/synthesizer.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/calling.h"
#include "game/engine/audio_records.h"
#include "kestrel/os_task.h"
#include "platform/platform.h"
#include "rsp/audio_command.h"
#include "rsp/audio_ucode.h"
#include "testsupport/audio_ucode_fixture.h"
#include "testsupport/call.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"
#include "xlate/record.h"
#include "xlate/rsp_dispatch.h"

namespace brx::test {
namespace {

using namespace brx::audiolib;
using namespace brx::engine;
using xlate::read;
using xlate::test::call;
using xlate::test::regs;

// Passed to scene.frame as the place for the commands, eight bytes each. The call returns the
// address just past the last command, so the tests take the words from kList up to that end as the
// frame's list, and an end equal to kList as an empty one.
constexpr uint32_t kList = 0x80300000;
constexpr uint32_t kListBytes = 0x1000;
constexpr uint32_t kOutput = 0x00340000; // physical, as the audio manager passes it
// Differs from zero, so an untouched byte can be told from one that a clear or silent output has
// written.
constexpr uint8_t kPattern = 0xA5;

struct Words {
    uint32_t w0, w1;
    friend bool operator==(const Words&, const Words&) = default;
};
std::ostream& operator<<(std::ostream& out, const Words& w) {
    return out << std::hex << "{0x" << w.w0 << ", 0x" << w.w1 << "}";
}

std::vector<Words> list_words(const SynthScene& scene, uint32_t from, uint32_t to) {
    std::vector<Words> out;
    for (uint32_t at = from; at < to; at += 8) {
        out.push_back({scene.ram.u32(at), scene.ram.u32(at + 4)});
    }
    return out;
}

void fill(SynthScene& scene, uint32_t addr, uint32_t count, uint8_t value) {
    for (uint32_t i = 0; i < count; i++) {
        scene.ram.set_u8(addr + i, value);
    }
}

// One chunk of n samples saved at `out`, with no voice playing: the words
// as the command table encodes them.
std::vector<Words> chunk_words(uint32_t n, uint32_t out) {
    // A mono sample takes 2 bytes, so 160 samples make 320 bytes, 0x140. That is exactly the
    // distance between the buffers at 0x440, 0x580, 0x6C0 and 0x800, so a full chunk fills each
    // one up to the start of the next. The interleaved stereo chunk takes 4n bytes, here 640.
    const uint32_t mono = 2 * n;
    return {
        {0x07000000, 0x00000000}, // segment 0 = 0
        {0x02000440, mono},       // main bus: clear dry left
        {0x02000580, mono},       //           clear dry right
        {0x020006C0, mono},       // aux bus: clear wet left
        {0x02000800, mono},       //          clear wet right
        {0x08000000, mono},       // main bus: set buffer, count 2n
        {0x0C007FFF, 0x06C00440}, //           mix wet left into dry left
        {0x0C007FFF, 0x08000580}, //           mix wet right into dry right
        {0x08000000, mono},       // output: set buffer, count 2n
        {0x0D000000, 0x04400580}, //         interleave dry left and right
        {0x08000000, 4 * n},      //         set buffer, count 4n
        {0x06000000, out},        //         save
    };
}

TEST(AudioFrame, NoClientWritesNothingAndReturnsTheListStart) {
    SynthScene scene;
    fill(scene, kList, 64, kPattern);
    scene.ram.set_u32(0x80201FF0, 0xDEADBEEF);
    EXPECT_EQ(scene.frame(kList, kOutput, 368), kList);
    EXPECT_EQ(scene.frame_count(), 0);
    EXPECT_EQ(scene.sample_count(), 0u) << "no time passes";
    EXPECT_EQ(scene.ram.bytes(kList, 64), std::vector<uint8_t>(64, kPattern));
}

TEST(AudioFrame, NoSamplesStillRunsTheDueClientsAndWritesNothing) {
    SynthScene scene;
    // Starting at 500 puts the two clients on either side of the limit. A frame of 0 samples also
    // ends at 500, and a client must lie strictly before the end to run: 499 does, 500 does not.
    xlate::write(scene.ram, scene.synth(), Synthesizer::sample_count, 500);
    std::vector<std::string> runs;
    scene.add_client(0, 499, [&](uint32_t) {
        runs.push_back("late");
        return 1000000;
    });
    scene.add_client(1, 500, [&](uint32_t) {
        runs.push_back("now");
        return 1000000;
    });
    fill(scene, kList, 64, kPattern);
    EXPECT_EQ(scene.frame(kList, kOutput, 0), kList);
    EXPECT_EQ(runs, (std::vector<std::string>{"late"})) << "only the client already behind the count";
    EXPECT_EQ(scene.frame_count(), 0);
    EXPECT_EQ(scene.ram.bytes(kList, 64), std::vector<uint8_t>(64, kPattern));
}

// A client added later goes to the front, so "head", added second, runs before "tail" when both
// are due at 0. Each handler returns the microseconds until its next run, and the frame runs the
// client again if that time still falls inside its 368 samples.
TEST(AudioFrame, ClientsDueTogetherRunHeadFirstAtTheFramesStart) {
    SynthScene scene;
    std::vector<std::string> runs;
    std::vector<int32_t> times;
    const auto note = [&](const char* who) {
        runs.push_back(who);
        times.push_back(read(scene.ram, scene.synth(), Synthesizer::parameter_time));
    };
    // 16,000 us at 22,050 Hz: 352.8 + 0.5 samples, so 353.
    scene.add_client(0, 0, [&](uint32_t) {
        note("tail");
        return 16000;
    });
    scene.add_client(1, 0, [&](uint32_t) {
        note("head");
        return 16000;
    });
    scene.frame(kList, kOutput, 368);
    // Both run at 0 and again at 353, which is below 368. The third time, 706, lies beyond the
    // frame, so the pass stops after two rounds.
    EXPECT_EQ(runs, (std::vector<std::string>{"head", "tail", "head", "tail"}));
    EXPECT_EQ(times, (std::vector<int32_t>{0, 0, 352, 352})) << "sample 353 takes effect at 352";
    EXPECT_EQ(read(scene.ram, SynthScene::kClients + 0x20, SynthClient::sample_time), 706);
    // The parameter time is the client's sample time rounded down to a multiple of 16: 353 becomes
    // 352 and 706 becomes 704. It already stands at the next run's time, though no handler has
    // been called for it yet.
    EXPECT_EQ(read(scene.ram, scene.synth(), Synthesizer::parameter_time), 704);
}

TEST(AudioFrame, ChunksOf160And48WriteTheTablesWordsAndAdvanceTheOutput) {
    SynthScene scene;
    scene.add_client(0, 0, [](uint32_t) { return 1000000; });
    const uint32_t end = scene.frame(kList, kOutput, 368);

    std::vector<Words> expected;
    // 368 splits into 160 + 160 + 48. A stereo sample takes 4 bytes, so the output address moves
    // on by 640 after each full chunk and stands at 1,280 for the last.
    for (const auto& [n, out] : {std::pair{160u, kOutput}, {160u, kOutput + 640}, {48u, kOutput + 1280}}) {
        const std::vector<Words> chunk = chunk_words(n, out);
        expected.insert(expected.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(list_words(scene, kList, end), expected);
    EXPECT_EQ(scene.frame_count(), static_cast<int32_t>((end - kList) >> 3));
    EXPECT_EQ(scene.frame_count(), 36);
    EXPECT_EQ(scene.sample_count(), 368u);
    EXPECT_EQ(read(scene.ram, read(scene.ram, scene.synth(), Synthesizer::output), OutputDriver::output),
              kOutput + 1280)
        << "the last chunk's output address";

    // The next frame goes on from the count: 16 samples, one chunk.
    const uint32_t next_end = scene.frame(kList, kOutput, 16);
    EXPECT_EQ(list_words(scene, kList, next_end), chunk_words(16, kOutput));
    EXPECT_EQ(scene.sample_count(), 384u);
}

// A mixer pull that notes its arguments and leaves one no-op naming itself.
struct MixerPull {
    uint32_t mixer, outp;
    int32_t samples, offset;
    uint16_t cursor;
};
// Global because the replacement pull is registered as a plain function and cannot capture a
// test's locals. It outlives the test, so the test that uses it clears it first.
std::vector<MixerPull> g_mixer_pulls;
void noting_mixer_pull(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t mixer = brx::arg(ctx, 0);
    const uint32_t outp = brx::arg(ctx, 1);
    g_mixer_pulls.push_back({mixer, outp, static_cast<int32_t>(brx::arg(ctx, 2)),
                             static_cast<int32_t>(brx::arg(ctx, 3)), xlate::rd_u16(rdram, outp)});
    // The fifth argument lies on the stack and is the address for the next command. The pull
    // writes two words there, 0 and its mixer, and returns the address 8 bytes on in r2, so that
    // what follows is written behind it. Returning it unchanged would let the next command
    // overwrite this one.
    const uint32_t at = brx::stack_word(rdram, ctx, 0);
    xlate::wr_u32(rdram, at, 0);
    xlate::wr_u32(rdram, at + 4, mixer);
    ctx->r2 = xlate::n64_reg(at + 8);
}

TEST(AudioFrame, TheAuxBusPullsEveryMixerInVoiceOrderWithTheChunksArguments) {
    SynthScene scene({.voices = 3});
    g_mixer_pulls.clear();
    xlate::overlays::add_loaded_function(kMixerPull, noting_mixer_pull);
    scene.add_client(0, 0, [](uint32_t) { return 1000000; });
    // Starting at 1000 tells the running count from a position inside the frame: the chunks must
    // report 1000 and 1160, not 0 and 160. The client's time is moved along with it, so the client
    // is due exactly at the frame's start.
    xlate::write(scene.ram, scene.synth(), Synthesizer::sample_count, 1000);
    xlate::write(scene.ram, SynthScene::kClients, SynthClient::sample_time, 1000);
    const uint32_t end = scene.frame(kList, kOutput, 208);

    const uint32_t aux = read(scene.ram, scene.synth(), Synthesizer::aux_buses);
    const uint32_t slots = read(scene.ram, aux, MixBus::sources);
    std::vector<uint32_t> mixers;
    for (uint32_t i = 0; i < 3; i++) {
        mixers.push_back(scene.ram.u32(slots + 4 * i));
    }
    ASSERT_EQ(g_mixer_pulls.size(), 6u);
    for (std::size_t k = 0; k < g_mixer_pulls.size(); k++) {
        const MixerPull& p = g_mixer_pulls[k];
        SCOPED_TRACE(testing::Message() << "pull " << k);
        EXPECT_EQ(p.mixer, mixers[k % 3]) << "voice creation order";
        EXPECT_EQ(p.samples, k < 3 ? 160 : 48);
        EXPECT_EQ(p.offset, k < 3 ? 1000 : 1160) << "the count at the chunk's start";
        EXPECT_EQ(p.outp, g_mixer_pulls[0].outp) << "the frame's one cursor, passed on unchanged";
        EXPECT_EQ(p.cursor, 0);
    }
    // Each chunk: segment, four clears, the three voices, then the buses' mixes and the output.
    const std::vector<Words> words = list_words(scene, kList, end);
    // The 12 commands of chunk_words plus one for each of the three voices make 15. The voices
    // stand at indices 5 to 7, behind the segment and the four clears, because a clear run after
    // them would wipe what they had put into the buffers.
    ASSERT_EQ(words.size(), 2u * 15);
    for (uint32_t chunk = 0; chunk < 2; chunk++) {
        for (uint32_t v = 0; v < 3; v++) {
            EXPECT_EQ(words[15 * chunk + 5 + v], (Words{0, mixers[v]}));
        }
        EXPECT_EQ(words[15 * chunk + 8].w0, 0x08000000u) << "the main bus's set buffer follows the voices";
    }
}

TEST(AudioFrame, AClientNeverDueAndAChunkSizeOfZeroEndTheirLoops) {
    SynthScene scene;
    int calls = 0;
    scene.add_client(0, 0x7FFFFFFF, [&](uint32_t) {
        calls++;
        return 1000000;
    });
    const uint32_t end = scene.frame(kList, kOutput, 160);
    EXPECT_EQ(calls, 0) << "2^31 - 1 samples away is never due";
    EXPECT_EQ(list_words(scene, kList, end), chunk_words(160, kOutput));

    // With a chunk size of 0 the samples left would never shrink, so a loop that only counted them
    // down would not end. The expected result is an empty list and a sample count that stays at
    // 160.
    xlate::write(scene.ram, scene.synth(), Synthesizer::chunk_samples, 0);
    EXPECT_EQ(scene.frame(kList, kOutput, 160), kList);
    EXPECT_EQ(scene.frame_count(), 0);
    EXPECT_EQ(scene.sample_count(), 160u) << "only the first frame's samples";
}

TEST(AudioFrame, AVoiceGivenUpInTheClientPassIsFreeInTheNextFrame) {
    SynthScene scene({.voices = 4});
    const uint32_t synth = scene.synth();
    const uint32_t free_head = Synthesizer::free_voices.at(synth);
    const uint32_t lame_head = Synthesizer::lame_voices.at(synth);
    const uint32_t allocated_head = Synthesizer::allocated_voices.at(synth);
    // A player took the voice earlier; its handler gives it up.
    const uint32_t voice = scene.voices_on(free_head).back();
    // The unlink has to come first: linking the voice behind the allocated head overwrites its own
    // links, which the unlink needs to close the gap in the free list.
    call(func_80013F00, scene.ram, scene.ctx, regs(voice));
    call(func_80013F30, scene.ram, scene.ctx, regs(voice, allocated_head));
    ASSERT_EQ(scene.voices_on(allocated_head), std::vector<uint32_t>{voice});

    std::vector<uint32_t> lame_during;
    int calls = 0;
    scene.add_client(0, 0, [&](uint32_t) {
        if (calls++ == 0) {
            // The handler runs in the middle of the frame call, so it makes its own call with a
            // separate context and stack top. Sharing the frame's registers would change them
            // under it.
            xlate_context inner = xlate::test::make_context(0x807F0000);
            call(func_80016C60, scene.ram, inner, regs(synth, voice));
            // Noted inside the handler because the lame list is empty again once the frame
            // returns. The voice goes from the allocated list to the lame list here, and from
            // there to the front of the free list before the call ends.
            lame_during = scene.voices_on(lame_head);
        }
        return 1000000;
    });
    scene.frame(kList, kOutput, 160);
    EXPECT_EQ(lame_during, std::vector<uint32_t>{voice});
    EXPECT_TRUE(scene.voices_on(lame_head).empty());
    EXPECT_TRUE(scene.voices_on(allocated_head).empty());
    EXPECT_EQ(scene.voices_on(free_head).front(), voice) << "first on the free list for the next frame";
}

TEST(AudioFrame, TheListRunThroughTheMicrocodeWritesExactlyTheFramesZeroSamples) {
    SynthScene scene;
    scene.add_client(0, 0, [](uint32_t) { return 1000000; });
    constexpr int32_t kSamples = 368;
    constexpr uint32_t kGuard = 256;
    const uint32_t output_virtual = 0x80000000 | kOutput;
    // The output is 4 x 368 = 1,472 bytes, with 256 guard bytes on either side. All of it starts
    // as the pattern, so zeros show that the microcode wrote the output, and intact guards show
    // that it did not spill into them.
    fill(scene, output_virtual - kGuard, 4 * kSamples + 2 * kGuard, kPattern);
    const uint32_t end = scene.frame(kList, kOutput, kSamples);
    ASSERT_LE(end - kList, kListBytes);

    constexpr uint32_t kUcodeData = 0x80380000;
    xlate::test::put_audio_ucode_data(scene.ram, kUcodeData);
    kestrel::OSTask task{};
    task.type = kestrel::kTaskTypeAudio;
    task.ucode_data = kUcodeData;
    task.ucode_data_size = static_cast<uint32_t>(xlate::test::audio_ucode_data().size());
    task.data_ptr = kList;
    task.data_size = (end - kList) & ~7u;
    xlate::rsp::set_callbacks({[](const kestrel::OSTask* t) -> xlate::rsp::RspUcodeFunc* {
        return t->type == kestrel::kTaskTypeAudio ? brx_audio_ucode : nullptr;
    }});
    bool ok = false;
    std::thread sp_task([&] {
        platform::set_current_thread_name("SP Task Thread");
        ok = xlate::rsp::run_task(scene.ram, &task);
    });
    sp_task.join();
    // Cleared before the ASSERT below, which leaves the test at once on failure and would
    // otherwise keep the callback set for later tests.
    xlate::rsp::set_callbacks({});

    ASSERT_TRUE(ok);
    const std::vector<uint8_t> written = scene.ram.bytes(output_virtual, 4 * kSamples);
    EXPECT_EQ(written, std::vector<uint8_t>(4 * kSamples, 0)) << "4N zero bytes";
    EXPECT_EQ(scene.ram.bytes(output_virtual + 4 * kSamples, kGuard), std::vector<uint8_t>(kGuard, kPattern))
        << "nothing beyond them";
    EXPECT_EQ(scene.ram.bytes(output_virtual - kGuard, kGuard), std::vector<uint8_t>(kGuard, kPattern))
        << "nor before them";
}

// The commands of one kind in a list.
uint32_t count_of(const SynthScene& scene, uint32_t from, uint32_t to, audio_ucode::AudioOp op) {
    uint32_t n = 0;
    for (const Words& w : list_words(scene, from, to)) {
        n += (w.w0 >> 24) == static_cast<uint32_t>(op) ? 1 : 0;
    }
    return n;
}

// 36 sounding voices with volume changes ask for more than the audio
// manager's 16,384 bytes: the list ends inside them, close to their end, and
// runs through the microcode. The line comes once per run of full frames.
TEST(AudioFrame, TheListStaysInsideItsBufferAndLeavesOutVoices) {
    // The cases share one SineVoices and depend on their order. The message comes for the first
    // full frame after one that kept every voice, so the third case stays silent although voices
    // are left out, the fourth ends the run of full frames, and the fifth brings the message
    // again.
    struct Case {
        const char* name;
        int changes;
        bool every_voice;
        bool line;
    };
    const Case cases[] = {
        {"no changes: every voice fits", 0, true, false},
        {"one change each: voices left out", 1, false, true},
        {"two changes each, the next frame: no second line", 2, false, false},
        {"no changes again", 0, true, false},
        {"two changes after a frame that kept every voice", 2, false, true},
    };
    constexpr int32_t kSamples = 544;
    constexpr uint32_t kFullList = 0x80300000;
    constexpr uint32_t kBufferEnd = kFullList + kAudioCommandListSize;
    constexpr uint32_t kUcodeData = 0x803A0000;
    SineVoices s;
    ASSERT_EQ(s.failure, nullptr) << s.failure;
    for (int f = 0; f < 4; f++) {
        s.frame(kFullList, kOutput, kSamples); // the starts applied, the cache filled
    }
    xlate::test::put_audio_ucode_data(s.scene.ram, kUcodeData);
    xlate::rsp::set_callbacks({[](const kestrel::OSTask*) -> xlate::rsp::RspUcodeFunc* { return brx_audio_ucode; }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(s.scene, kBufferEnd, 256, kPattern);
        s.change_volumes(c.changes, kSamples);
        testing::internal::CaptureStderr();
        const uint32_t end = s.frame(kFullList, kOutput, kSamples);
        const std::string said = testing::internal::GetCapturedStderr();

        EXPECT_LE(end, kBufferEnd);
        EXPECT_EQ(s.scene.ram.bytes(kBufferEnd, 256), std::vector<uint8_t>(256, kPattern)) << "past the buffer";
        const uint32_t mixes = count_of(s.scene, kFullList, end, audio_ucode::AudioOp::EnvelopeMixer);
        if (c.every_voice) {
            EXPECT_GE(mixes, 4u * SineVoices::kVoices) << "every voice in each of the four chunks";
        } else {
            // Fewer than 1,024 bytes, or 128 commands, may be left free. This catches a list that
            // gives up on voices far too early, which the checks against the buffer's end would
            // let pass.
            EXPECT_GT(end, kBufferEnd - 1024) << "the room is used up to the last voice that fits";
        }
        EXPECT_EQ(said.empty(), !c.line) << said;
        if (c.line) {
            EXPECT_NE(said.find("[brx] audio: the command list ending at 0x80304000 is full"), std::string::npos);
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
        }

        kestrel::OSTask task{};
        task.type = kestrel::kTaskTypeAudio;
        task.ucode_data = kUcodeData;
        task.ucode_data_size = static_cast<uint32_t>(xlate::test::audio_ucode_data().size());
        task.data_ptr = kFullList;
        task.data_size = end - kFullList;
        EXPECT_TRUE(xlate::rsp::run_task(s.scene.ram, &task));
    }
    xlate::rsp::set_callbacks({});
}

} // namespace
} // namespace brx::test
