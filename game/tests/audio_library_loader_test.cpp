// The sample loader's command words over the audio manager's real sample
// cache: fetches, clears, ADPCM chunks and loop restarts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio_library_voice_rig.h"
#include "game/audio_library/driver_records.h"
#include "game/audio_library/voice_driver_records.h"
#include "rsp/audio_command.h"
#include "xlate/record.h"

namespace brx::audiolib::test {

namespace {

using audio_ucode::AudioCommand;
using audio_ucode::AudioOp;
using brx::test::op;
using brx::test::VoiceRig;
using brx::test::Wave;
namespace cmd = audio_ucode;

// Codes for rig.parameter: kWave gives the loader a sample to play, and kReset takes it back to
// that sample's start. rig.pull then asks for a number of samples at an output offset and returns
// the commands written; the tests check those and the loader's fields in memory.
constexpr auto kWave = static_cast<uint32_t>(ParamCode::set_wave_table);
constexpr auto kReset = static_cast<uint32_t>(ParamCode::reset);

int count_of(const std::vector<AudioCommand>& list, AudioOp o) {
    int n = 0;
    for (const AudioCommand& c : list) {
        n += op(c) == o ? 1 : 0;
    }
    return n;
}
bool has_loop_decode(const std::vector<AudioCommand>& list) {
    for (const AudioCommand& c : list) {
        if (op(c) == AudioOp::AdpcmDecode && ((c.w0 >> 16) & cmd::kFlagLoop) != 0) {
            return true;
        }
    }
    return false;
}

TEST(SampleLoader, ARawSampleShorterThanTheRequestIsFetchedOnceAndClearedFromTheRequestStart) {
    VoiceRig rig;
    // Odd base: the cache line starts on the even byte below, so the data
    // begins one byte into the aligned load.
    rig.parameter(rig.loader(), kWave, rig.wave(0, {.base = 0x1003, .length = 20}));
    const auto list = rig.pull(rig.loader(), 16, 0x100);

    const uint32_t address = rig.cached(0x1003);
    const uint32_t align = address & 7;
    ASSERT_EQ(list.size(), 3u);
    // The load is rounded to whole 8-byte units: with align 1 it takes ((20 + 1) & ~7) + 8 = 24
    // bytes, enough for the 20 data bytes and the one before them. The samples then begin at
    // 0x101, which the cursor reports, and the clear covers the 12 bytes from 0x115.
    EXPECT_EQ(list[0], cmd::cmd_set_buffers(0x100, 0, static_cast<uint16_t>(((20 + align) & ~7u) + 8)));
    EXPECT_EQ(list[1], cmd::cmd_load_buffer(address - align));
    EXPECT_EQ(rig.cursor(), 0x100 + align);
    EXPECT_EQ(list[2], cmd::cmd_clear(static_cast<uint16_t>(0x100 + align + 20), 12)) << "32 bytes asked, 20 there";
    // Position and source advance by the whole request of 16 samples, not by the 10 that were
    // there, so both end up past the data.
    EXPECT_EQ(read(rig.ram, rig.loader(), SampleLoader::position), 16);
    EXPECT_EQ(read(rig.ram, rig.loader(), SampleLoader::source), 0x1003u + 32);
}

TEST(SampleLoader, ARawLoopLoadsAlignedUnitsAndMovesTheRestIntoPlace) {
    VoiceRig rig;
    rig.parameter(
        rig.loader(), kWave,
        rig.wave(0,
                 {.base = 0x4000, .length = 2000, .looped = true, .loop_start = 3, .loop_end = 50, .loop_count = -1}));
    const auto list = rig.pull(rig.loader(), 100, 0);

    // Loop start 3 lies 6 bytes into the data, which is not a multiple of 8. Each loop piece is
    // therefore loaded from the boundary below it into a spot past the data so far, then moved
    // down into place. 100 bytes of data put the piece at 104, and 194 bytes put it at 200.
    const uint32_t loop_data = rig.cached(0x4000 + 6);
    const uint32_t align = loop_data & 7;
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0], cmd::cmd_set_buffers(0, 0, 104));
    // 50 to the end, 47 of the loop into 100 + 4 and moved to 100, 3 more
    // into 194 + 6 and moved to 194.
    EXPECT_EQ(list[2], cmd::cmd_set_buffers(104, 0, static_cast<uint16_t>(((94 + align) & ~7u) + 8)));
    EXPECT_EQ(list[4], cmd::cmd_dmem_move(static_cast<uint16_t>(104 + align), 100, 94));
    EXPECT_EQ(list[5], cmd::cmd_set_buffers(200, 0, static_cast<uint16_t>(((6 + align) & ~7u) + 8)));
    EXPECT_EQ(list[7], cmd::cmd_dmem_move(static_cast<uint16_t>(200 + align), 194, 6));
    for (const AudioCommand& c : list) {
        if (op(c) == AudioOp::LoadBuffer) {
            EXPECT_EQ(c.w1 & 7, 0u);
        }
    }
    // Three samples past the loop start at 3. The request was met by 50 + 47 + 3 samples with two
    // wraps, and neither wrap changed the count of -1.
    EXPECT_EQ(read(rig.ram, rig.loader(), SampleLoader::position), 6);
    EXPECT_EQ(read(rig.ram, rig.loader(), SampleLoader::loop_count), -1);
}

TEST(SampleLoader, AdpcmRequestInsideTheLastFrameDecodesNothingNewAndSkipsTheDeliveredPart) {
    VoiceRig rig;
    const uint32_t table = rig.wave(0, {.base = 0x2000, .length = 905, .adpcm = true});
    rig.parameter(rig.loader(), kWave, table);
    // 905 bytes hold 100 frames of 9 bytes, and the 5 bytes left over are dropped.
    EXPECT_EQ(read(rig.ram, table, WaveTable::length), 900) << "whole frames only";
    // Sets the loader up as if 5 of the last frame's 16 samples had been delivered. The other 11
    // cover the request, so the buffer count is 0, the cursor skips 5 x 2 = 10 bytes, and the
    // remainder returns to 0 because the frame is used up.
    write(rig.ram, rig.loader(), SampleLoader::remainder, 5);
    const auto list = rig.pull(rig.loader(), 11, 0x40);

    const uint32_t decoder = read(rig.ram, rig.loader(), SampleLoader::decoder_state) & 0x1FFFFFFF;
    const uint32_t book = (VoiceRig::kWaves + 0x60 + 8) & 0x1FFFFFFF;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], cmd::cmd_load_code_book(32, book));
    EXPECT_EQ(list[1], cmd::cmd_set_buffers(0, 0x40, 0));
    EXPECT_EQ(list[2], cmd::cmd_adpcm_decode(cmd::kFlagInit, decoder));
    EXPECT_EQ(rig.cursor(), 0x40 + 10);
    EXPECT_EQ(read(rig.ram, rig.loader(), SampleLoader::remainder), 0);
    EXPECT_EQ(read(rig.ram, rig.loader(), SampleLoader::first), 0);
}

// 320 samples, a loop 16..288: the first wrap falls in the second pull.
Wave counted_loop(int32_t count) {
    // 180 bytes are 20 frames of 9 bytes, with 16 samples in each.
    return {.base = 0x3000,
            .length = 180,
            .adpcm = true,
            .looped = true,
            .loop_start = 16,
            .loop_end = 288,
            .loop_count = count};
}

TEST(SampleLoader, AdpcmLoopCountedOnceWrapsOnceThenPlaysOutAndClears) {
    VoiceRig rig;
    rig.parameter(rig.loader(), kWave, rig.wave(0, counted_loop(1)));
    std::vector<std::vector<AudioCommand>> pulls;
    for (int i = 0; i < 4; i++) {
        pulls.push_back(rig.pull(rig.loader(), 160, 0));
    }
    // The pulls cover 0 to 160; 160 to 288 and then 16 to 48; 48 to 208; and 208 to 320 followed
    // by 48 samples of silence. The second uses up the single repeat, so the fourth runs past the
    // loop end to the end of the sample.
    EXPECT_FALSE(has_loop_decode(pulls[0]));
    EXPECT_TRUE(has_loop_decode(pulls[1]));
    EXPECT_EQ(count_of(pulls[1], AudioOp::SetLoopAddress), 1);
    EXPECT_FALSE(has_loop_decode(pulls[2]));
    EXPECT_FALSE(has_loop_decode(pulls[3]));
    EXPECT_EQ(count_of(pulls[2], AudioOp::Clear), 0);
    EXPECT_EQ(count_of(pulls[3], AudioOp::Clear), 1) << "past the sample's end";
    EXPECT_EQ(read(rig.ram, rig.loader(), SampleLoader::loop_count), 0);

    rig.parameter(rig.loader(), kReset, 0);
    // The reset brings back the repeat that playing had used up, so the sample loops again when it
    // is replayed.
    EXPECT_EQ(read(rig.ram, rig.loader(), SampleLoader::loop_count), 1);
    EXPECT_EQ(read(rig.ram, rig.loader(), SampleLoader::position), 0);
    EXPECT_EQ(read(rig.ram, rig.loader(), SampleLoader::first), 1);
    EXPECT_EQ(read(rig.ram, rig.loader(), SampleLoader::source), 0x3000u);
}

TEST(SampleLoader, AForeverLoopKeepsItsCount) {
    VoiceRig rig;
    rig.parameter(rig.loader(), kWave, rig.wave(0, counted_loop(-1)));
    // Six pulls ask for 960 samples, three times the 320 there are, so without the loop the later
    // ones would have to clear.
    for (int i = 0; i < 6; i++) {
        const auto list = rig.pull(rig.loader(), 160, 0);
        EXPECT_EQ(count_of(list, AudioOp::Clear), 0);
    }
    EXPECT_EQ(read(rig.ram, rig.loader(), SampleLoader::loop_count), -1);
}

TEST(SampleLoader, AdpcmLoopRestartsAreDecodedAlignedAndMovedBehindTheDataSoFar) {
    VoiceRig rig;
    rig.parameter(rig.loader(), kWave, rig.wave(0, counted_loop(-1)));
    rig.pull(rig.loader(), 160, 0);
    const auto list = rig.pull(rig.loader(), 160, 0);
    // 128 samples to the loop end from the cursor's 32, then 32 from the
    // loop start (remainder 0) decoded at a 32-byte boundary.
    ASSERT_FALSE(list.empty());
    // The restarted samples are moved from their aligned spot to just behind the first 128: to 32
    // + 256 = 288, 64 bytes long.
    const AudioCommand& move = list.back();
    EXPECT_EQ(op(move), AudioOp::DmemMove);
    const uint32_t source = move.w0 & 0xFFFF;
    EXPECT_EQ(source % 32, 0u);
    EXPECT_EQ(move.w1, cmd::halves(32 + 2 * 128, 2 * 32));
    EXPECT_EQ(read(rig.ram, rig.loader(), SampleLoader::position), 16 + 32);
}

struct EmptyLoop {
    const char* name;
    bool adpcm;
    int32_t start;
    uint32_t end;
};

TEST(SampleLoader, ALoopThatDoesNotEndAfterItsStartCountsAsNone) {
    // A wrap of such a loop would yield no samples, or a negative number of them, and so could
    // never fill a request.
    const EmptyLoop cases[] = {
        {"raw, end = start", false, 100, 100},
        {"raw, end < start", false, 100, 50},
        {"ADPCM, end = start", true, 96, 96},
        {"ADPCM, end < start", true, 96, 48},
    };
    for (const EmptyLoop& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceRig rig;
        const uint32_t table = rig.wave(0, {.base = 0x5000,
                                            .length = c.adpcm ? 180 : 640,
                                            .adpcm = c.adpcm,
                                            .looped = true,
                                            .loop_start = c.start,
                                            .loop_end = c.end,
                                            .loop_count = -1});
        rig.parameter(rig.loader(), kWave, table);
        EXPECT_EQ(read(rig.ram, rig.loader(), SampleLoader::loop_count), 0);
        std::vector<AudioCommand> last;
        for (int i = 0; i < 3; i++) {
            last = rig.pull(rig.loader(), 160, 0);
        }
        // Raw or ADPCM, the sample holds 320 samples (640 bytes, or 20 frames), so two pulls of
        // 160 use it up and the third has only silence to give.
        EXPECT_EQ(count_of(last, AudioOp::Clear), 1) << "plays out to the end";
        rig.parameter(rig.loader(), kReset, 0);
        // A reset restores a count that playing has used up, so 0 here shows that the loop was
        // discarded when the sample was set.
        EXPECT_EQ(read(rig.ram, rig.loader(), SampleLoader::loop_count), 0);
    }
}

TEST(SampleLoader, ZeroSamplesWriteNothing) {
    VoiceRig rig;
    rig.parameter(rig.loader(), kWave, rig.wave(0, counted_loop(1)));
    EXPECT_TRUE(rig.pull(rig.loader(), 0, 0).empty());
    rig.parameter(rig.loader(), kWave, rig.wave(1, {.base = 0x1000, .length = 64}));
    EXPECT_TRUE(rig.pull(rig.loader(), 0, 0).empty());
}

} // namespace

} // namespace brx::audiolib::test
