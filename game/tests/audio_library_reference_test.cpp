// The voice arithmetic against a C version run as MIPS code under
// qemu-mips over the same constants: cents to ratio, the ramp rate, the
// gain after a time, the mantissa split and the resampler's quantisation.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "audio_library_voice_rig.h"
#include "game/audio_library/driver_records.h"
#include "game/audio_library/voice_driver_records.h"
#include "game/audio_library/voice_drivers.h"
#include "game/audio_library/voices.h"
#include "game/rom_data.h"
#include "rsp/audio_command.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "xlate/record.h"

namespace brx::audiolib::test {

namespace {

using brx::test::VoiceRig;
using xlate::test::append_double;
using xlate::test::append_float;

// Within float precision this is 2^(1/1200), one cent up, and kDown is its reciprocal.
// reference_input sends these constants to the MIPS program and set_constants writes the same ones
// to the emulated memory, so a mismatch in results cannot come from differing inputs.
constexpr float kUp = 1.00057779f;
constexpr float kDown = 0.99942254f;
constexpr double kTable[8] = {-0.912537, -0.752072, -0.607683, -0.476438, -0.356144, -0.245112, -0.142019, -0.045804};
constexpr double kScale = 0.6931471805599453;
constexpr double kFractionScale = 65536.0;

struct RateCase {
    double v, g;
    int32_t length;
};
struct GainCase {
    float gain;
    int32_t samples;
    int16_t integer;
    uint16_t fraction;
};
struct RatioCase {
    float ratio, carry;
    int32_t n;
};

const int32_t kCents[] = {-4800, -1200, -701, -1, 0, 1, 3, 100, 1199, 1200, 2400};
// Covers rising, falling and level ramps, a start at zero, and a length of zero with equal and
// with unequal ends.
const RateCase kRates[] = {{1, 32000, 1600}, {32000, 1, 1600},  {1, 1, 448}, {100, 20000, 16},
                           {0, 500, 160},    {25000, 0.5, 800}, {7, 7, 0},   {9, 3, 0}};
const GainCase kGains[] = {{1.0f, 100, 1, 0x0C00},
                           {1.0f, 7, 1, 0x8000},
                           {30000.0f, 448, 0, 0xF000},
                           {500.0f, 1600, 1, 0x0100},
                           {2.0f, 64, 2, 0}};
const double kMantissas[] = {0.0, 1.0, 0.5, 0.75, 3.0, -12.5, 1.0e-5, 32767.0 / 3.0};
// The products cover both outcomes: 1.5 * 15 = 22.5 leaves a fraction, while 0.5 * 160 = 80 is
// whole. Two of the last three start with a carry of 0.37 and 0.9.
const RatioCase kRatios[] = {{1.5f, 0.0f, 15},         {0.5f, 0.0f, 160},     {1.0f, 0.0f, 100},
                             {1.0594631f, 0.37f, 160}, {0.333333f, 0.9f, 48}, {1.99f, 0.5f, 160}};

// Constants come first, then one record per case: a tag word from 0 to 4 followed by its
// arguments. The test consumes results purely by position, so the groups here must stay in the
// same order as its loops.
std::vector<uint32_t> reference_input() {
    std::vector<uint32_t> in;
    append_float(in, kUp);
    append_float(in, kDown);
    for (double t : kTable) {
        append_double(in, t);
    }
    append_double(in, kScale);
    append_double(in, kFractionScale);
    for (int32_t c : kCents) {
        // Negative cents travel as two's complement, so -1 becomes 0xFFFFFFFF.
        in.insert(in.end(), {0, static_cast<uint32_t>(c)});
    }
    for (const RateCase& r : kRates) {
        in.push_back(1);
        append_double(in, r.v);
        append_double(in, r.g);
        in.push_back(static_cast<uint32_t>(r.length));
    }
    for (const GainCase& g : kGains) {
        in.push_back(2);
        append_float(in, g.gain);
        in.insert(in.end(), {static_cast<uint32_t>(g.samples), static_cast<uint32_t>(g.integer), g.fraction});
    }
    for (double m : kMantissas) {
        in.push_back(3);
        append_double(in, m);
    }
    for (const RatioCase& r : kRatios) {
        in.push_back(4);
        append_float(in, r.ratio);
        append_float(in, r.carry);
        in.push_back(static_cast<uint32_t>(r.n));
    }
    return in;
}

void set_constants(xlate::test::Rdram& ram) {
    ram.set_f32(rom::kCentRatioUp.address, kUp);
    ram.set_f32(rom::kCentRatioDown.address, kDown);
    for (uint32_t j = 0; j < 8; j++) {
        ram.set_f64(rom::kRateTable.address + 8 * j, kTable[j]);
    }
    ram.set_f64(rom::kRateScale.address, kScale);
    ram.set_f64(rom::kRateFractionScale.address, kFractionScale);
    // The limit is a double and its replacement a float. Neither is in reference_input, and the
    // largest ratio tested, 1.99, stays below them.
    ram.set_f64(rom::kResamplerLimit.address, 1.99996);
    ram.set_f32(rom::kResamplerReplacement.address, 1.99996f);
}

TEST(VoiceMathReference, AgreesBitForBitWithTheMipsBuild) {
    const std::vector<uint32_t> out = xlate::test::run_mips_reference("voice_math", reference_input());
    std::size_t at = 0;
    // The checked at() throws when the output is too short, so the test fails instead of reading
    // past the end.
    const auto next = [&] { return out.at(at++); };
    xlate::test::Rdram ram;
    set_constants(ram);
    xlate_context ctx = xlate::test::make_context();

    for (int32_t c : kCents) {
        const auto r = xlate::test::call(func_80020EC0, ram, ctx, xlate::test::regs(static_cast<uint32_t>(c)));
        // Comparing bit patterns catches a difference in the last place or in the sign of zero.
        EXPECT_EQ(std::bit_cast<uint32_t>(r.f0), next()) << c << " cents";
    }
    constexpr uint32_t kFrame = 0x807D0000;
    constexpr uint32_t kFraction = 0x807C0000;
    for (const RateCase& r : kRates) {
        ctx.r29 = kFrame;
        ctx.f12.d = r.v;
        ctx.f14.d = r.g;
        // The two doubles use up the four register argument slots, so the length and the fraction
        // pointer go on the stack, after the 16 bytes reserved for those slots.
        ram.set_u32(kFrame + 0x10, static_cast<uint32_t>(r.length));
        ram.set_u32(kFrame + 0x14, kFraction);
        func_80022BC4(ram, &ctx);
        EXPECT_EQ(static_cast<uint32_t>(ctx.r2), next()) << r.v << " to " << r.g << " in " << r.length;
        EXPECT_EQ(ram.u16(kFraction), next()) << r.v << " to " << r.g << " in " << r.length;
    }
    for (const GainCase& g : kGains) {
        // The float in f12 takes up the first argument slot, so the 0 only fills it and the sample
        // count starts in the second.
        xlate::test::CallArgs args =
            xlate::test::regs(0, static_cast<uint32_t>(g.samples), static_cast<uint32_t>(g.integer), g.fraction);
        args.f12 = g.gain;
        EXPECT_EQ(std::bit_cast<uint32_t>(xlate::test::call(func_8002302C, ram, args).f0), next()) << g.samples;
    }
    for (double m : kMantissas) {
        ctx.r29 = kFrame;
        ctx.f12.d = m;
        // A double spans the first two slots, which puts the pointer in the third argument
        // register.
        ctx.r6 = kFraction;
        func_800229F8(ram, &ctx);
        // Read in its own statement because the operands of | have no fixed evaluation order; the
        // high word must come first. The 64-bit type also keeps the shift by 32 valid.
        const uint64_t hi = next();
        EXPECT_EQ(std::bit_cast<uint64_t>(ctx.f0.d), (hi << 32) | next()) << m;
        EXPECT_EQ(ram.u32(kFraction), next()) << m;
    }
    for (const RatioCase& r : kRatios) {
        SCOPED_TRACE(r.ratio);
        // A fresh rig per case stops carry and recorded pulls of one ratio from reaching the next;
        // its memory is separate, so the constants are written again.
        VoiceRig rig;
        set_constants(rig.ram);
        rig.parameter(rig.resampler(), static_cast<uint32_t>(ParamCode::set_source), rig.probe());
        rig.parameter(rig.resampler(), static_cast<uint32_t>(ParamCode::set_pitch), std::bit_cast<uint32_t>(r.ratio));
        write(rig.ram, rig.resampler(), Resampler::carry, r.carry);
        const auto list = rig.pull(rig.resampler(), r.n, 0);
        // ASSERT rather than EXPECT, since list[1] is indexed next.
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1].w0 & 0xFFFF, next() & 0xFFFF) << "pitch";
        EXPECT_EQ(static_cast<uint32_t>(VoiceRig::probe_pulls().at(0)), next()) << "input count";
        EXPECT_EQ(std::bit_cast<uint32_t>(read(rig.ram, rig.resampler(), Resampler::carry)), next()) << "carry";
    }
    // Leftover words would mean the two sides disagree on the number of cases or results.
    EXPECT_EQ(at, out.size());
}

} // namespace

} // namespace brx::audiolib::test
