// Whole tasks through the task runner on the "SP Task Thread" (the OS layer's
// thread is not part of these tests: each task runs on a thread given its
// name): ADPCM voices, resampled tones measured with sox, envelope ramps
// across tasks, mixing, the failure exit and the bytes kept between tasks.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/files.h"
#include "testsupport/sox_stat.h"

#include "audio_ucode_harness.h"
#include "testsupport/adpcm_encoder.h"

namespace brx::audio_ucode::test {
namespace {

using xlate::test::adpcm_encode;
using xlate::test::AdpcmEncoded;
using xlate::test::BookEntry;
using xlate::test::predictor_entry;
using xlate::test::read_bytes;
using xlate::test::read_text;
using xlate::test::sox_stat;
using xlate::test::sox_stat_value;
using xlate::test::write_file;

using xlate::test::AudioUcodeDataValues;

// Each test builds command lists and hands them to the task runner. All of a test's tasks share
// one RDRAM image, so books, samples and state records written there by one task are found by the
// next. The expected values come from an encoder, from sox, from fixed numbers or from a second
// run of the same work.
class AudioTasks : public ::testing::Test {
protected:
    TaskResult task(const std::vector<AudioCommand>& list) { return run_audio_task(ram, list); }
    // The ASSERT leaves only this helper, so a test goes on after a failed task and its later
    // checks report too.
    void run_ok(const std::vector<AudioCommand>& list) {
        const TaskResult r = task(list);
        ASSERT_TRUE(r.ok) << r.out << r.err;
    }
    // The framework builds a new fixture for each test, so no RDRAM contents pass from one test to
    // another.
    xlate::test::Rdram ram;
};

// A scratch folder for sox's files, removed with the test.
class TempDir {
public:
    TempDir() : path_(xlate::test::fresh_dir("rsp-tests")) {}
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A raw file has no header, so sox needs the same rate, width and big-endian order when it writes
// the tone and when it reads the result.
std::string raw_format() { return "-t raw -r 22050 -e signed -b 16 -c 1 -B"; }

TEST_F(AudioTasks, AdpcmVoiceDecodesBackAcrossTasks) {
    // Two tones and a decaying click, like a short instrument sample.
    constexpr int kFramesPerTask = 8;
    constexpr int kTasks = 40;
    // A frame decodes to 16 samples, so this makes 16 x 8 x 40 = 5120.
    std::vector<int16_t> pcm(16 * kFramesPerTask * kTasks);
    for (std::size_t n = 0; n < pcm.size(); n++) {
        const double t = static_cast<double>(n) / 22050.0;
        // The click lasts 200 samples, decays by a factor of e every 30 and changes sign every
        // two. The peaks add up to at most 9000 + 3000 + 6000 = 18000, which fits int16_t.
        const double click = n >= 1500 && n < 1700 ? 6000.0 * std::exp(-(n - 1500.0) / 30.0) * ((n & 2) ? 1 : -1) : 0;
        pcm[n] = static_cast<int16_t>(std::lround(9000.0 * std::sin(2 * M_PI * 440 * t) +
                                                  3000.0 * std::sin(2 * M_PI * 1250 * t + 0.3) + click));
    }
    // A pure tone obeys x[n] = 2cos(w) x[n-1] - x[n-2], so the second book entry is matched to the
    // 440 Hz part.
    const double w = 2 * M_PI * 440 / 22050;
    const std::vector<BookEntry> book = {predictor_entry(0, 0), predictor_entry(2 * std::cos(w), -1),
                                         predictor_entry(1.6, -0.7), predictor_entry(1.0, 0)};
    // The encoder takes these two constants from the microcode's own data, because its decoded
    // samples must match the decoder's bit for bit.
    const auto e4 = static_cast<int16_t>(AudioUcodeDataValues::kConstants[4]);
    const auto e5 = static_cast<int16_t>(AudioUcodeDataValues::kConstants[5]);
    const AdpcmEncoded enc = adpcm_encode(pcm, book, e4, e5);

    constexpr uint32_t kBookAddr = 0x80300000, kFrames = 0x80310000, kState = 0x80320000, kOut = 0x80330000;
    for (std::size_t e = 0; e < book.size(); e++) {
        set_rdram_samples(ram, kBookAddr + static_cast<uint32_t>(32 * e), book[e]);
    }
    ram.set_bytes(kFrames, enc.frames);
    // Eight frames take 9 x 8 = 72 bytes packed and 32 x 8 = 256 bytes decoded. 72 is a multiple
    // of 8, so every task's load starts on an 8-byte boundary.
    constexpr uint16_t kIn = 0x000, kDecoded = 0x100, kPacked = 9 * kFramesPerTask, kBytes = 32 * kFramesPerTask;
    for (uint32_t t = 0; t < kTasks; t++) {
        // The buffers are set three times because load, decode and save each need their own
        // offsets and count: 72 packed bytes in, then 256 decoded bytes. The save starts 32 bytes,
        // one decoded frame, past the decoder's output offset, since the new samples begin there.
        // Only the first task has the init flag; the others continue from the record at kState.
        run_ok({cmd_load_code_book(32 * book.size(), kBookAddr), cmd_set_buffers(kIn, 0, kPacked),
                cmd_load_buffer(kFrames + kPacked * t), cmd_set_buffers(kIn, kDecoded, kBytes),
                cmd_adpcm_decode(t == 0 ? kFlagInit : 0, kState), cmd_set_buffers(0, kDecoded + 32, kBytes),
                cmd_save_buffer(kOut + kBytes * t)});
    }
    const auto decoded = rdram_samples(ram, kOut, pcm.size());
    // Exact equality covers the decoder, including the 39 task boundaries. The noise figures below
    // therefore judge the encoder and the book.
    ASSERT_EQ(decoded, enc.decoded);
    double signal = 0, noise = 0;
    int worst = 0;
    for (std::size_t n = 0; n < pcm.size(); n++) {
        signal += static_cast<double>(pcm[n]) * pcm[n];
        noise += double(decoded[n] - pcm[n]) * (decoded[n] - pcm[n]);
        worst = std::max(worst, std::abs(decoded[n] - pcm[n]));
    }
    // 30 dB means the noise power is below a thousandth of the signal power.
    EXPECT_GT(10 * std::log10(signal / noise), 30.0);
    EXPECT_LT(worst, 1500);
}

TEST_F(AudioTasks, ResampledToneMeasuresAtItsPitch) {
    TempDir dir;
    const auto tone = dir / "tone.raw";
    const std::string make = "sox -n " + raw_format() + " '" + tone.string() + "' synth 2 sine 440 vol 0.5";
    ASSERT_EQ(std::system(make.c_str()), 0) << "sox is needed: " << make;
    const std::vector<uint8_t> bytes = read_bytes(tone);
    // Two seconds at 22050 Hz are 44100 samples of two bytes.
    ASSERT_EQ(bytes.size(), 2u * 44100);
    constexpr uint32_t kTone = 0x80300000, kState = 0x80390000, kOut = 0x803A0000;
    ram.set_bytes(kTone, bytes);

    constexpr int kTasks = 60;
    // The largest load, at pitch 0xC000, is 2 x (552 + 8) = 1120 bytes. From 0x040 it ends at
    // 0x4A0, below the resampled output at 0x4C0; a higher pitch or more outputs would need a new
    // layout.
    constexpr uint16_t kOutputs = 368, kBuffer = 0x040, kResampled = 0x4C0;
    for (uint16_t pitch : {0x4000, 0x6000, 0x8000, 0xA000, 0xC000}) {
        // Pitch 0x8000 means one input sample per output, so twice the pitch is the step in these
        // units. The sum restarts for each pitch, as does the resampler through its init flag.
        uint64_t position = 0;  // in 1/65536 input samples
        for (int t = 0; t < kTasks; t++) {
            // Load from the 8-byte line holding the next input sample and
            // point the resampler into it.
            const uint32_t first = kTone + 2 * static_cast<uint32_t>(position >> 16);
            const uint32_t line = first & ~7u;
            // At pitch 0x6000 a task consumes 2 x 0x6000 x 368 / 65536 = 276 samples.
            const uint32_t needed = ((position & 0xFFFF) + uint64_t{2} * pitch * kOutputs) >> 16;
            // Eight spare samples are added and the sum is rounded up to 8 bytes: 276 gives 2 x
            // 284 = 568. The five pitches advance by multiples of four samples, so first equals
            // line in each of these tasks; other values would bring the offset into play.
            const auto load = static_cast<uint16_t>((first - line + 2 * (needed + 8) + 7) & ~7u);
            run_ok({cmd_set_buffers(kBuffer, 0, load), cmd_load_buffer(line),
                    cmd_set_buffers(static_cast<uint16_t>(kBuffer + first - line), kResampled, 2 * kOutputs),
                    cmd_resample(t == 0 ? kFlagInit : 0, pitch, kState), cmd_set_buffers(0, kResampled, 2 * kOutputs),
                    cmd_save_buffer(kOut + 2 * kOutputs * t)});
            position += uint64_t{2} * pitch * kOutputs;
        }
        const auto out_bytes = ram.bytes(kOut, 2 * kOutputs * kTasks);
        const auto out = dir / "resampled.raw";
        write_file(out, out_bytes);
        const std::string stat = sox_stat(raw_format() + " '" + out.string() + "'", "", dir / "stat.txt");
        // The output is measured at the unchanged rate of 22050 Hz, so the pitch scales the tone:
        // 0x4000 gives 220 Hz and 0xC000 gives 660 Hz.
        const double expected = 440.0 * pitch / 0x8000;
        EXPECT_NEAR(sox_stat_value(stat, "Rough   frequency"), expected, expected * 0.01) << "pitch " << pitch;
        // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) = 0.3536. The maximum below would
        // show a jump at a task boundary that the average hides.
        EXPECT_NEAR(sox_stat_value(stat, "RMS     amplitude"), 0.3536, 0.004) << "pitch " << pitch;
        EXPECT_LT(sox_stat_value(stat, "Maximum amplitude"), 0.505) << "pitch " << pitch;
    }
}

TEST_F(AudioTasks, EnvelopeRampReachesItsTargetAndHoldsItInTheNextTask) {
    constexpr uint32_t kFull = 0x80300000, kState = 0x80310000, kOut = 0x80320000;
    ram.fill(kFull, 64, 0x7F);  // 0x7F7F samples
    // Near full-scale input with a dry gain of 0x7FFF makes the output read as the volume itself.
    for (uint32_t i = 0; i < 32; i++) {
        ram.set_u16(kFull + 2 * i, 0x7FFF);
    }
    for (int t = 0; t < 2; t++) {
        std::vector<AudioCommand> list = {cmd_clear(0x100, 32), cmd_set_buffers(0, 0, 32), cmd_load_buffer(kFull)};
        // Only the first task sets volumes, so the second can know the target only from what was
        // stored.
        if (t == 0) {
            list.insert(list.end(), {cmd_set_volume(0x06, 0x1000, 0), cmd_set_volume(0x04, 0x1000, 0),
                                     cmd_set_volume(0x02, 0x1200, 0x00011000), cmd_set_volume(0x00, 0x1200, 0x00011000),
                                     cmd_set_volume(0x08, 0x7FFF, 0)});
        }
        list.insert(list.end(), {cmd_set_buffers(0, 0x100, 32), cmd_set_aux_buffers(0x200, 0x300, 0x340),
                                 cmd_envelope_mixer(t == 0 ? (kFlagInit | kFlagAux) : kFlagAux, kState),
                                 cmd_save_buffer(kOut + 32 * t)});
        run_ok(list);
    }
    const auto out = rdram_samples(ram, kOut, 32);
    // Rate 0x11000 is 1.0625 for each group of eight samples. From 4096 the first group heads for
    // 4352, in steps of 32.
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 8),
              (std::vector<int16_t>{4128, 4160, 4192, 4224, 4256, 4288, 4320, 4351}));
    // The second group multiplies each lane by 1.0625. Lane 6 goes from 4320 to 4590, still short;
    // lane 7 would pass 4608 and is held there. Samples 16 to 31 come from the second task.
    EXPECT_LT(out[14], 4608);
    for (int i = 15; i < 32; i++) {
        EXPECT_EQ(out[i], 4608) << i;
    }
}

TEST_F(AudioTasks, MixingInPlaceAgreesWithMixingFromACopy) {
    constexpr uint32_t kVoice = 0x80300000, kOut = 0x80310000;
    // The values run from -31000 to 25700, so both signs and large magnitudes are mixed.
    for (uint32_t i = 0; i < 64; i++) {
        ram.set_u16(kVoice + 2 * i, static_cast<uint16_t>(900 * i - 31000 + 17 * (i % 3)));
    }
    const std::vector<AudioCommand> from_copy = {cmd_set_buffers(0x000, 0, 128), cmd_load_buffer(kVoice),
                                                 cmd_dmem_move(0x000, 0x100, 128), cmd_mix(0x5A82, 0x100, 0x000),
                                                 cmd_set_buffers(0, 0x000, 128), cmd_save_buffer(kOut)};
    run_ok(from_copy);
    const auto expected = ram.bytes(kOut, 128);
    // Clearing the output keeps the first run's bytes from passing for the second's if the save
    // did nothing.
    ram.fill(kOut, 128, 0);
    // Source and destination are the same offset, so each input must be read before its sum is
    // written over it.
    const std::vector<AudioCommand> in_place = {cmd_set_buffers(0x000, 0, 128), cmd_load_buffer(kVoice),
                                                cmd_mix(0x5A82, 0x000, 0x000), cmd_set_buffers(0, 0x000, 128),
                                                cmd_save_buffer(kOut)};
    run_ok(in_place);
    EXPECT_EQ(ram.bytes(kOut, 128), expected);
}

TEST_F(AudioTasks, BadJumpTableValueFailsTheTaskWithTheDump) {
    // The change goes into a copy, so other tests keep the intact data.
    std::vector<uint8_t> image(xlate::test::audio_ucode_data().begin(), xlate::test::audio_ucode_data().end());
    image[kJumpTable + 2 * 9] = 0x81;  // set volume's entry becomes 0x8123
    image[kJumpTable + 2 * 9 + 1] = 0x23;
    const AudioCommand bad = cmd_set_volume(0x06, 0x4321, 0x00ABCDEF);
    const TaskResult r = run_audio_task(ram, std::vector<AudioCommand>{cmd_set_buffers(0, 0, 16),
                                                                       cmd_load_buffer(0x80300000), bad},
                                        image);
    EXPECT_FALSE(r.ok);
    char expected[1024];
    // r25 and r26 hold the two words of the failing command. It is the last of three, so r28 and
    // r29 point 24 bytes into the list and the command buffer, while r27 and r30 are 0.
    std::snprintf(expected, sizeof expected,
                  "Unhandled jump target 0xFFFF8123 in microcode brx_audio_ucode, coming from [rsp/brx_audio:112]\n"
                  "Register dump: r0  = 00000000 r1  = FFFF8123 r2  = 00000000 r3  = 00000000 r4  = 00000000 "
                  "r5  = 00000000 r6  = 00000000 r7  = 00000000\n"
                  "               r8  = 00000000 r9  = 00000000 r10 = 00000000 r11 = 00000000 r12 = 00000000 "
                  "r13 = 00000000 r14 = 00000000 r15 = 00000000\n"
                  "               r16 = 00000000 r17 = 00000000 r18 = 00000000 r19 = 00000000 r20 = 00000000 "
                  "r21 = 00000000 r22 = 00000000 r23 = 00000F90\n"
                  "               r24 = 00000360 r25 = %08X r26 = %08X r27 = 00000000 r28 = %08X r29 = 00000398 "
                  "r30 = 00000000 r31 = 00001240\n",
                  bad.w1, bad.w0, kListAddress + 24);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "RSP ucode 2 exited unexpectedly. exit_reason: 3\n");
}

TEST_F(AudioTasks, StateScratchSurvivesFromOneTaskToTheNext) {
    // The resampler writes back its record's unused bytes and, on init, its
    // carry fields from whatever the scratch holds.
    constexpr uint32_t kFirst = 0x80300000, kSecond = 0x80300100;
    // Bytes 12 to 15 are the marker to be found again in the second record.
    ram.set_bytes(kFirst + 10, std::vector<uint8_t>{0x00, 0x06, 0xDE, 0xAD, 0x51, 0x7E});
    for (uint8_t i = 0; i < 16; i++) {
        ram.set_u8(kFirst + 16 + i, static_cast<uint8_t>(0x40 + 5 * i));
    }
    // Without the init flag the resampler reads the record at kFirst, which brings the marker into
    // the scratch.
    run_ok({cmd_set_buffers(0x100, 0x200, 16), cmd_resample(0, 0x8000, kFirst)});
    run_ok({cmd_set_buffers(0x100, 0x200, 16), cmd_resample(kFlagInit, 0x8000, kSecond)});
    // Nothing here writes the marker to kSecond, so it can only have come through the scratch kept
    // in DMEM.
    EXPECT_EQ(ram.bytes(kSecond + 12, 4), (std::vector<uint8_t>{0xDE, 0xAD, 0x51, 0x7E}));
    // The first task also rewrites its own record, so the carry bytes are compared with what is
    // there now and not with the 0x00, 0x06 put in.
    EXPECT_EQ(ram.bytes(kSecond + 10, 2), ram.bytes(kFirst + 10, 2));
}

} // namespace
} // namespace brx::audio_ucode::test
