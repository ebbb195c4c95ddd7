// The effects unit: its set-up from the parameter list of each effect type,
// the pull's command list word for word (a line split at its end, chained
// sections sharing buffers, a feed-forward-only section writing twice), the
// modulated tap and the low-pass filter, and the section parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio_library_scene.h"
#include "game/audio_library/driver_records.h"
#include "game/audio_library/drivers.h"
#include "game/audio_library/effects_unit.h"
#include "game/audio_library/voice_driver_records.h"
#include "game/engine/audio_records.h"
#include "game/rom_data.h"
#include "rsp/audio_command.h"
#include "testsupport/call.h"
#include "xlate/calling.h"
#include "xlate/overlays.h"
#include "xlate/record.h"

namespace brx::audiolib::test {

namespace {

using namespace brx::audio_ucode;
using audiolib::SynthConfig;
using audiolib::Synthesizer;
using brx::test::SynthScene;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kUnit = 0x80240000;
constexpr uint32_t kList = 0x80241000;
constexpr uint32_t kCommands = 0x80250000;
// This address serves twice: the silent pull is registered under it, and the record of the source
// that names it lies 0x100 bytes further on.
constexpr uint32_t kSilentSource = 0x80700C00;
constexpr uint32_t kValue = 0x80242000;

// A source that writes nothing.
void silent_pull(uint8_t* rdram, xlate_context* ctx) {
    // The first stack word is the command list's address. Returning it unchanged as the new end
    // says that no command was added, so whatever a test finds in the list comes from the effects
    // unit itself.
    ctx->r2 = xlate::n64_reg(xlate::stack_word(rdram, ctx, 0));
}

// Commands carry physical addresses, so the segment bits are dropped: 0x80240010 becomes
// 0x00240010.
uint32_t physical(uint32_t address) {
    return address & 0x1FFFFFFF;
}

// A scene with an effects unit at a fixed address. The constructor registers the silent pull
// first, so that the unit can find it through the address in its source's record.
struct Unit : SynthScene {
    Unit() : SynthScene({.voices = 2}) { xlate::overlays::add_loaded_function(kSilentSource, silent_pull); }
    // Sets the unit up over a custom list and gives it the silent source.
    void set_up(const std::vector<uint32_t>& list) {
        for (size_t i = 0; i < list.size(); i++) {
            ram.set_u32(kList + 4 * static_cast<uint32_t>(i), list[i]);
        }
        // Type 6 selects the custom list. The type and the list's address must be in the
        // configuration before the set-up call, which reads them from there.
        xlate::write(ram, engine::kSynthConfig, SynthConfig::effect_type, uint8_t{6});
        xlate::write(ram, engine::kSynthConfig, SynthConfig::custom_effect, kList);
        call(func_80021550, ram, ctx, regs(sx(kUnit), sx(engine::kSynthConfig), sx(engine::kAudioHeap)));
        // The source is linked after the set-up call, because that call writes the unit's own
        // record.
        xlate::write(ram, kSilentSource + 0x100, DriverNode::pull, kSilentSource);
        xlate::write(ram, kUnit, DriverNode::source, kSilentSource + 0x100);
    }
    // The unit holds the address of its first section; the others follow back to back,
    // DelaySection::size bytes apart.
    uint32_t section(uint32_t i) const {
        return xlate::read(ram, kUnit, EffectUnit::sections) + DelaySection::size * i;
    }
    uint32_t line() const { return xlate::read(ram, kUnit, EffectUnit::line); }
    // Runs one pull of n samples and gives back its commands as pairs of words. A test that pulls
    // twice sees the second list alone, since each pull starts again at kCommands, while the
    // unit's state carries over.
    std::vector<AudioCommand> pull(uint32_t n) {
        xlate::test::CallArgs args = regs(sx(kUnit), sx(0x80243000), n, 0);
        args.stack = {kCommands};
        const uint32_t end = call(func_80026D1C, ram, ctx, args).v0_u32();
        std::vector<AudioCommand> out;
        // The returned end bounds the list. The cap of 256 commands keeps a wrong end address from
        // turning into an endless read.
        for (uint32_t at = kCommands; at < end && out.size() < 256; at += 8) {
            out.push_back({ram.u32(at), ram.u32(at + 4)});
        }
        return out;
    }
};

// One command to a line in hex, so that the two lists printed by a failed comparison can be laid
// side by side.
std::string words(const std::vector<AudioCommand>& list) {
    std::string s;
    for (const AudioCommand& c : list) {
        char line[32];
        std::snprintf(line, sizeof line, "%08X %08X\n", c.w0, c.w1);
        s += line;
    }
    return s;
}

TEST(EffectsUnit, EachEffectTypeTakesItsParameterList) {
    // Type 200 stands for a number outside the known types and must end up with the same list as
    // type 7.
    struct TypeCase {
        uint8_t type;
        uint32_t list;
    };
    const TypeCase types[] = {{1, 0x80033B30}, {2, 0x80033B98}, {3, 0x80033C48}, {4, 0x80033C70},
                              {5, 0x80033C20}, {6, kList},      {7, 0x80033C98}, {200, 0x80033C98}};
    for (const TypeCase& c : types) {
        SCOPED_TRACE(int(c.type));
        Unit s;
        // Each list differs by its line length.
        for (const TypeCase& other : types) {
            // Each list is given one section and a line length of 64 plus its type, so the length
            // found in the unit tells which list was read. Types 7 and 200 share a list, so both
            // must write 71 there; otherwise the later entry would overwrite the length that the
            // earlier one expects.
            s.ram.set_u32(other.list, 1);
            s.ram.set_u32(other.list + 4, 64u + (other.list == 0x80033C98 ? 7 : other.type));
        }
        xlate::write(s.ram, engine::kSynthConfig, SynthConfig::effect_type, c.type);
        xlate::write(s.ram, engine::kSynthConfig, SynthConfig::custom_effect, kList);
        s.ram.set_u32(kList + 4, 64 + 6);
        call(func_80021550, s.ram, s.ctx, regs(sx(kUnit), sx(engine::kSynthConfig), sx(engine::kAudioHeap)));
        EXPECT_EQ(xlate::read(s.ram, kUnit, EffectUnit::length), 64u + (c.list == 0x80033C98 ? 7 : c.type));
    }
}

TEST(EffectsUnit, SetUpBuildsSectionsFiltersAndModulatorsFromTheList) {
    Unit s;
    // The set-up divides by this scale when it works out a section's depth, so the constant has to
    // be in memory before the set-up runs.
    s.ram.set_f64(rom::kEffectDepthScale.address, 1000.0);
    // Line 0xFFFF samples would be the most; 1000 here, filled first with junk.
    s.ram.fill(engine::kAudioHeapArea + 0x20000, 0x10000, 0xAB);
    // The list is a section count and a line length in samples, then eight words for each section:
    // input tap, output tap, feedback, feed-forward, output gain, modulation rate, modulation
    // depth and filter cutoff. The first section uses all of them; the second leaves the last
    // three at zero.
    s.set_up({2, 1000, 0, 400, 0x1000, 0x2000, 0x3000, 500, 250, 0x4000, 200, 600, 0xFFFF9000, 0, 0x7FFF, 0, 0, 0});
    EXPECT_EQ(xlate::read(s.ram, kUnit, DriverNode::kind), DriverKind::effect_unit);
    EXPECT_EQ(xlate::read(s.ram, kUnit, DriverNode::pull), 0x80026D1Cu);
    EXPECT_EQ(xlate::read(s.ram, kUnit, DriverNode::parameters), 0x80026D04u);
    EXPECT_EQ(xlate::read(s.ram, kUnit, EffectUnit::section_parameters), 0x80026AA8u);
    EXPECT_EQ(xlate::read(s.ram, kUnit, EffectUnit::position), s.line());
    // The junk written above makes this a real check: zeros here can only come from the set-up
    // clearing the line, 1000 samples of two bytes.
    for (uint32_t i = 0; i < 1000; i++) {
        ASSERT_EQ(s.ram.u16(s.line() + 2 * i), 0) << i;
    }
    const uint32_t a = s.section(0);
    EXPECT_EQ(xlate::read(s.ram, a, DelaySection::output_tap), 400u);
    EXPECT_EQ(xlate::read(s.ram, a, DelaySection::feedback), 0x1000);
    EXPECT_EQ(xlate::read(s.ram, a, DelaySection::feed_forward), 0x2000);
    EXPECT_EQ(xlate::read(s.ram, a, DelaySection::output_gain), 0x3000);
    EXPECT_EQ(xlate::read(s.ram, a, DelaySection::increment),
              static_cast<float>(static_cast<double>(0.5f) * 2.0 / 22050.0));
    // The depth is a share of the output tap: 250 / 1000 x 400 gives 100 samples. The comparison
    // is exact, so the sum is done in double and rounded to float once.
    EXPECT_EQ(xlate::read(s.ram, a, DelaySection::depth), static_cast<float>(250.0 / 1000.0 * 400.0));
    EXPECT_EQ(xlate::read(s.ram, a, DelaySection::value), 1.0f);
    // A section with a rate and a depth gets a resampler, with a state buffer of its own and its
    // first flag set, so that the first pull starts from a fresh state.
    const uint32_t modulator = xlate::read(s.ram, a, DelaySection::resampler);
    ASSERT_NE(modulator, 0u);
    EXPECT_EQ(xlate::read(s.ram, modulator, Resampler::first), 1);
    EXPECT_NE(xlate::read(s.ram, modulator, Resampler::state), 0u);
    const uint32_t filter = xlate::read(s.ram, a, DelaySection::filter);
    ASSERT_NE(filter, 0u);
    // Cutoff 0x4000: the pole 8192 and its powers in Q14.
    const int16_t coefficients[16] = {0, 0, 0, 0, 0, 0, 0, 0, 8192, 4096, 2048, 1024, 512, 256, 128, 64};
    for (uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(xlate::read(s.ram, filter, LowPassFilter::coefficients, i), coefficients[i]) << i;
    }
    EXPECT_EQ(xlate::read(s.ram, filter, LowPassFilter::gain), 8192);
    EXPECT_EQ(xlate::read(s.ram, filter, LowPassFilter::first), 1);
    const uint32_t b = s.section(1);
    // Gains keep the low 16 bits of their word as a signed number, so 0xFFFF9000 is stored as
    // -28672.
    EXPECT_EQ(xlate::read(s.ram, b, DelaySection::feedback), static_cast<int16_t>(0x9000));
    // With rate, depth and cutoff all zero the section gets neither record. A zero address is how
    // a section says that it has no such stage.
    EXPECT_EQ(xlate::read(s.ram, b, DelaySection::resampler), 0u);
    EXPECT_EQ(xlate::read(s.ram, b, DelaySection::filter), 0u);

    // Section parameters: code 2 + 8 x section + field.
    auto set = [&](uint32_t code, uint32_t value) {
        // The handler takes the address of the value, not the value itself, so it is put in memory
        // first.
        s.ram.set_u32(kValue, value);
        call(func_80026AA8, s.ram, s.ctx, regs(sx(kUnit), code, sx(kValue)));
    };
    set(2 + 8 + 0, 207);
    // Code 10 is section 1, field 0. The low three bits of 207 are dropped, which leaves 25 x 8 =
    // 200.
    EXPECT_EQ(xlate::read(s.ram, b, DelaySection::input_tap), 200u) << "taps in steps of 8";
    set(2 + 8 + 4, 0x12345);
    // Code 14 is field 4 of section 1. Only the low half of 0x12345 fits the 16-bit gain.
    EXPECT_EQ(xlate::read(s.ram, b, DelaySection::output_gain), 0x2345);
    set(2 + 7, 0x2000);
    // Code 9 is field 7 of section 0, the cutoff. The pole is half the cutoff word, so 0x2000
    // gives 4096, and the coefficients are rebuilt in the filter record that the section already
    // has.
    EXPECT_EQ(xlate::read(s.ram, filter, LowPassFilter::coefficients, 8), 4096);
    set(2 + 16, 5);
    set(1, 5);
    // Code 18 would be field 0 of a third section, which this unit lacks, and code 1 lies below
    // the first section's codes.
    EXPECT_EQ(xlate::read(s.ram, a, DelaySection::input_tap), 0u) << "codes naming no section";
}

// Pins the exact commands and their order. The line is 400 samples, 800 bytes, and a block is 160
// samples, 320 bytes, so with the position chosen here the block itself, A's input and B's output
// tap all cross the line's end.
TEST(EffectsUnit, ThePullsCommandListWordForWord) {
    Unit s;
    // A: input tap 0 (the block just written), output 240, feed-forward only.
    // B: input at A's output (chained), output 320, feedback only.
    s.set_up({2, 400, 0, 240, 0, 0x4000, 0x7FFF, 0, 0, 0, 240, 320, 0x2000, 0, 0x3000, 0, 0, 0});
    const uint32_t base = s.line();
    const uint32_t p = base + 600; // 100 samples before the line's end
    // The position is set by hand, as if earlier pulls had brought it there, so that the first
    // pull already has to split its write.
    xlate::write(s.ram, kUnit, EffectUnit::position, p);
    // The first two mixes fold left and right into one channel at equal gain: 0xDA83 is negative
    // and takes 0.293 of the left from itself, leaving 0.707, and 0x5A82 adds 0.707 of the right.
    // Taps count back from the position in samples of two bytes. A's output tap is 600 - 480 =
    // byte 120; B's is 600 - 640 = -40, which wraps to byte 760, leaving 40 bytes before the end
    // and 280 from the base.
    const std::vector<AudioCommand> expected = {
        cmd_set_buffers(0, 0, 320), cmd_mix(0xDA83, 0x6C0, 0x6C0), cmd_mix(0x5A82, 0x800, 0x6C0),
        // the block into the line, split at its end
        cmd_set_buffers(0, 0x6C0, 200), cmd_save_buffer(physical(p)), cmd_set_buffers(0, 0x6C0 + 200, 120),
        cmd_save_buffer(physical(base)), cmd_set_buffers(0, 0, 320), cmd_clear(0x800, 320),
        // A: its input read in two parts, its output tap, feed-forward, written twice
        cmd_set_buffers(0x000, 0, 200), cmd_load_buffer(physical(p)), cmd_set_buffers(200, 0, 120),
        cmd_load_buffer(physical(base)), cmd_set_buffers(0, 0, 320), cmd_set_buffers(0x140, 0, 320),
        cmd_load_buffer(physical(base + 120)), cmd_set_buffers(0, 0, 320), cmd_mix(0x4000, 0x000, 0x140),
        cmd_set_buffers(0, 0x140, 320), cmd_save_buffer(physical(base + 120)), cmd_set_buffers(0, 0x140, 320),
        cmd_save_buffer(physical(base + 120)), cmd_mix(0x7FFF, 0x140, 0x800),
        // B: A's output is its input (buffers exchanged); its output tap wraps below the base
        cmd_set_buffers(0x000, 0, 40), cmd_load_buffer(physical(base + 760)), cmd_set_buffers(40, 0, 280),
        cmd_load_buffer(physical(base)), cmd_set_buffers(0, 0, 320), cmd_mix(0x2000, 0x000, 0x140),
        cmd_set_buffers(0, 0x140, 320), cmd_save_buffer(physical(base + 120)), cmd_set_buffers(0, 0x000, 40),
        cmd_save_buffer(physical(base + 760)), cmd_set_buffers(0, 40, 280), cmd_save_buffer(physical(base)),
        cmd_set_buffers(0, 0, 320), // the block's count again after a split write
        cmd_mix(0x3000, 0x000, 0x800),
        // both wet channels carry the effect
        cmd_dmem_move(0x800, 0x6C0, 320)};
    const auto got = s.pull(160);
    EXPECT_EQ(got, expected) << "got:\n" << words(got) << "expected:\n" << words(expected);
    // 600 + 320 = 920 is past the 800 bytes of the line, so the position comes round to 120.
    EXPECT_EQ(xlate::read(s.ram, kUnit, EffectUnit::position), base + 120) << "moved back by the line";

    // A position exactly at the end stays there; the next write is 0 samples
    // at the end and n at the base.
    xlate::write(s.ram, kUnit, EffectUnit::position, base + 800 - 320);
    // This block ends exactly on byte 800. The position wraps only when it goes beyond the end, so
    // it is left pointing at the end itself.
    s.pull(160);
    EXPECT_EQ(xlate::read(s.ram, kUnit, EffectUnit::position), base + 800);
    const auto next = s.pull(160);
    // Entries 3 to 7 are read below, so the list must be at least eight long before they are
    // indexed.
    ASSERT_GE(next.size(), 8u);
    // The split is still written out in full when its first part is empty: a count of 0 at the
    // end, then all 320 bytes at the base, then the block's count again for the commands that
    // follow.
    EXPECT_EQ(next[3], cmd_set_buffers(0, 0x6C0, 0));
    EXPECT_EQ(next[4], cmd_save_buffer(physical(base + 800)));
    EXPECT_EQ(next[5], cmd_set_buffers(0, 0x6C0, 320));
    EXPECT_EQ(next[6], cmd_save_buffer(physical(base)));
    EXPECT_EQ(next[7], cmd_set_buffers(0, 0, 320));
}

TEST(EffectsUnit, AModulatedTapSweepsThroughTheResamplerAndTheFilterRunsOnItsOutput) {
    Unit s;
    s.ram.set_f64(rom::kEffectDepthScale.address, 1000.0);
    // One section with rate 2205, depth 100 and cutoff 0x4000, so it has both a resampler and a
    // filter. Its depth is 100 / 1000 x 400 = 40 samples.
    s.set_up({1, 1000, 0, 400, 0, 0, 0x7FFF, 2205, 100, 0x4000});
    const uint32_t a = s.section(0);
    const float increment = xlate::read(s.ram, a, DelaySection::increment);
    const float depth = xlate::read(s.ram, a, DelaySection::depth);
    ASSERT_EQ(depth, 40.0f);
    // The modulation: a sawtooth value between -2 and 2, a triangle result.
    xlate::write(s.ram, a, DelaySection::increment, 0.01f);
    // Each call moves the value on by 50 x 0.01 = 0.5 and then returns depth x (|value| - 1). From
    // 1.0 the value goes to 1.5, 2.0, -1.5 and -1.0, which gives 0.5, 1.0, 0.5 and 0.0.
    const float values[] = {0.5f, 1.0f, 0.5f, 0.0f};
    xlate::write(s.ram, a, DelaySection::value, 1.0f);
    for (const float v : values) {
        // The new value is stored in the section's record, so the calls depend on each other and
        // their order matters.
        EXPECT_EQ(call(func_80026410, s.ram, s.ctx, regs(sx(a), 50)).f0, depth * v);
    }
    EXPECT_EQ(xlate::read(s.ram, a, DelaySection::value), -1.0f) << "2.5 wrapped to -1.5, then on";
    // The increment and value from the set-up are put back, so that the pull below sweeps as a
    // fresh unit would.
    xlate::write(s.ram, a, DelaySection::increment, increment);
    xlate::write(s.ram, a, DelaySection::value, 1.0f);

    const auto list = s.pull(160);
    const uint32_t filter = xlate::read(s.ram, a, DelaySection::filter);
    const uint32_t modulator = xlate::read(s.ram, a, DelaySection::resampler);
    std::vector<AudioOp> ops;
    for (const AudioCommand& c : list) {
        // The operation is the top byte of a command's first word.
        ops.push_back(static_cast<AudioOp>(c.w0 >> 24));
    }
    // A search that finds nothing gives the list's size, which the assertion below rejects before
    // it is used as an index.
    const size_t resample = std::find(ops.begin(), ops.end(), AudioOp::Resample) - ops.begin();
    ASSERT_LT(resample, ops.size());
    // The flags sit in bits 16 to 23 of the first word; 1 tells the microcode to start afresh
    // instead of loading the saved state.
    EXPECT_EQ((list[resample].w0 >> 16) & 0xFF, 1u) << "the first resample starts its state";
    const size_t pole = std::find(ops.begin(), ops.end(), AudioOp::PoleFilter) - ops.begin();
    ASSERT_LT(pole, ops.size());
    EXPECT_GT(pole, resample);
    // The two commands before the filter prepare it. The code book is 32 bytes, the 16
    // coefficients that start 8 bytes into the filter record, and the buffers command names 0x140
    // as both input and output, so the filter works in place on what the resampler made.
    EXPECT_EQ(list[pole - 1], cmd_load_code_book(32, physical(filter + 8)));
    EXPECT_EQ(list[pole - 2], cmd_set_buffers(0x140, 0x140, 320));
    EXPECT_EQ(list[pole], cmd_pole_filter(1, 8192, physical(xlate::read(s.ram, filter, LowPassFilter::state))));
    EXPECT_EQ(list[pole + 1], cmd_mix(0x7FFF, 0x140, 0x800)) << "no write of a modulated section's output";
    // The pull clears both first flags once it has used them. The second pull below must therefore
    // carry no start flag and go on from the saved state, or there would be a break at each block.
    EXPECT_EQ(xlate::read(s.ram, modulator, Resampler::first), 0);
    EXPECT_EQ(xlate::read(s.ram, filter, LowPassFilter::first), 0);
    const auto again = s.pull(160);
    const size_t pole2 =
        std::find_if(again.begin(), again.end(),
                     [](const AudioCommand& c) { return static_cast<AudioOp>(c.w0 >> 24) == AudioOp::PoleFilter; }) -
        again.begin();
    ASSERT_LT(pole2, again.size());
    EXPECT_EQ((again[pole2].w0 >> 16) & 0xFF, 0u);
    // The carry is the fraction of a sample left over for the next pull, so it has to stay at or
    // above 0 and below 1.
    const float carry = xlate::read(s.ram, modulator, Resampler::carry);
    EXPECT_GE(carry, 0.0f);
    EXPECT_LT(carry, 1.0f);
}

TEST(EffectsUnit, ALineTooLongForTheClearingCounterIsCutToItsLongest) {
    Unit s;
    // The capture has to begin before the set-up, which is where the message is printed.
    testing::internal::CaptureStderr();
    // No sections at all: a count of 0 and a length are enough to build the line.
    s.set_up({0, 70000});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(xlate::read(s.ram, kUnit, EffectUnit::length), 0xFFFFu);
    EXPECT_NE(said.find("cut to 65535"), std::string::npos) << said;
    // The last sample of the shortened line has index 65534. It must be cleared too, which shows
    // that the clearing loop reaches the end of the longest line.
    EXPECT_EQ(s.ram.u16(s.line() + 2 * 0xFFFE), 0);
}

} // namespace

} // namespace brx::audiolib::test
