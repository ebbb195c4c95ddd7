// The effects unit on the wet bus: the two wet channels mixed to mono into a
// circular delay line in RDRAM, then delay sections that read the line at an
// input and an output tap, combine them with feed-forward and feedback
// gains, may low-pass the result or sweep the output tap through a
// resampler, and add their output into the effect's. The result replaces
// both wet channels.
#include <cstdio>

#include "commands.h"
#include "game/audio_library/addresses.h"
#include "game/audio_library/driver_records.h"
#include "game/audio_library/drivers.h"
#include "game/audio_library/effects_unit.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/audio_library/voice_driver_records.h"
#include "game/audio_library/voice_drivers.h"
#include "game/code_sections.h"
#include "game/engine/heap.h"
#include "game/rom_data.h"
#include "list_room.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/os_wrappers.h"

using namespace brx;
using namespace brx::audiolib;
using namespace brx::audio_ucode;

namespace {

using U = EffectUnit;
using D = DelaySection;
using F = LowPassFilter;

// The three addresses are those under which functions below are registered. Set-up puts them in
// the unit's record, so they have to agree with the XLATE_REGISTER_FUNCTION lines.
constexpr uint32_t kPull = 0x80026D1C;
constexpr uint32_t kParameters = 0x80026D04;
constexpr uint32_t kSectionParameters = 0x80026AA8;

// Type 6 brings its own parameter list; the others are the game's data.
constexpr uint8_t kCustomEffect = 6;

// A parameter list holds the section count, the line length in samples, then these eight words for
// each section, so section i starts at byte 8 + 32 * i.
constexpr uint32_t kListWordsPerSection = 8;
constexpr uint32_t kModulatorStateBytes = 32;
constexpr uint32_t kFilterStateBytes = 8;
// Sixteen coefficients of 16 bits, as func_800214B0 writes them.
constexpr uint32_t kCoefficientBytes = 32;
constexpr uint32_t kLongestLine = 0xFFFF; // the game zeroes the line with a 16-bit counter

// DMEM buffers of the pull.
constexpr uint16_t kFirst = 0x000;
// The buffers start 0x140 bytes apart, room for 160 samples of 16 bits; a longer block in the
// first would run into the second.
constexpr uint16_t kSecond = 0x140;
constexpr uint16_t kModulated = 0x280;
constexpr uint16_t kWet = kDmemWetLeft;
constexpr uint16_t kOutput = kDmemWetRight;
// 0.7071 of a channel: the first mix takes the channel down to it, the second adds the other.
constexpr uint16_t kHalfPowerDown = 0xDA83;
// As a signed Q15 number 0xDA83 is -9597, or -0.2929. Mixing a buffer into itself with that gain
// leaves 1 - 0.2929 = 0.7071 of it, which matches this constant for the other channel.
constexpr uint16_t kHalfPower = 0x5A82;
constexpr float kQ15 = 32768.0f;

constexpr uint32_t kFrame = 0x30;

// Any type outside 1 to 6, 0 included, takes the default list. The custom list comes from the
// configuration as an address and must have the same layout as the others.
uint32_t preset_list(const uint8_t* rdram, uint32_t config) {
    switch (xlate::read(rdram, config, SynthConfig::effect_type)) {
        case 1:
            return rom::kEffectList1.address;
        case 2:
            return rom::kEffectList2.address;
        case 3:
            return rom::kEffectList3.address;
        case 4:
            return rom::kEffectList4.address;
        case 5:
            return rom::kEffectList5.address;
        case kCustomEffect:
            return xlate::read(rdram, config, SynthConfig::custom_effect);
        default:
            return rom::kEffectListOther.address;
    }
}

uint32_t allocate(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t heap, uint32_t count,
                  uint32_t size) {
    // The element size is the callee's fifth argument and so travels on the guest stack. The
    // caller has to open its StackFrame before it allocates and pass that frame here.
    stack.set_argument(rdram, 0, size);
    const uint32_t block = call(func_80013FC0, rdram, ctx, 0, 0, heap, count);
    return engine::block_or_exit(block, "func_80021550", count * size);
}

uint32_t section_at(const uint8_t* rdram, uint32_t unit, uint32_t i) {
    // The index is not checked: i must be below section_count, and the sections pointer must
    // already be in the unit.
    return xlate::read(rdram, unit, U::sections) + D::size * i;
}

// The line split at its end: the parts of n samples from byte position p.
struct LineParts {
    // Both positions are guest addresses inside the line, and both counts are in samples of two
    // bytes. A second count of 0 means the block did not reach the end.
    uint32_t first_at;
    uint32_t first_samples;
    uint32_t second_at; // the line's base
    uint32_t second_samples;
};
LineParts line_parts(const uint8_t* rdram, uint32_t unit, uint32_t p, uint32_t n) {
    const uint32_t base = xlate::read(rdram, unit, U::line);
    const uint32_t bytes = 2 * xlate::read(rdram, unit, U::length);
    // Callers pass position minus a tap, which may lie before the base. One length is added once,
    // so a tap may reach back no further than one whole line.
    if (p < base) {
        p += bytes;
    }
    const uint32_t end = base + bytes;
    // With a line of 1000 samples, 160 samples from sample 950 split into 50 up to the end and 110
    // from the base. A position exactly at the end gives an empty first part and the whole block
    // from the base.
    if (p + 2 * n > end) {
        const uint32_t before = (end - p) / 2;
        return {p, before, base, (p + 2 * n - end) / 2};
    }
    return {p, n, base, 0};
}

// Loads n samples from the line into DMEM at b, joining the two parts without a gap: with a split
// of 50 and 110 samples the second load goes to b + 100 bytes. Returns the command pointer after
// the last command, as the other builders here do.
uint32_t read_line(uint8_t* rdram, xlate_context* ctx, uint32_t at, uint32_t unit, uint32_t p, uint16_t b, uint32_t n) {
    const LineParts parts = line_parts(rdram, unit, p, n);
    at = put_command(rdram, at, cmd_set_buffers(b, 0, static_cast<uint16_t>(2 * parts.first_samples)));
    at = put_command(rdram, at, cmd_load_buffer(physical(rdram, ctx, parts.first_at)));
    if (parts.second_samples != 0) {
        const auto second = static_cast<uint16_t>(b + 2 * parts.first_samples);
        at = put_command(rdram, at, cmd_set_buffers(second, 0, static_cast<uint16_t>(2 * parts.second_samples)));
        at = put_command(rdram, at, cmd_load_buffer(physical(rdram, ctx, parts.second_at)));
    }
    // The loads took their byte count from the buffer settings and may have left a part's count
    // there. Mixes use the same setting, so the full block's count is put back for whatever
    // follows.
    return put_command(rdram, at, cmd_set_buffers(0, 0, static_cast<uint16_t>(2 * n)));
}

uint32_t write_line(uint8_t* rdram, xlate_context* ctx, uint32_t at, uint32_t unit, uint32_t p, uint16_t b,
                    uint32_t n) {
    // The mirror of read_line: the DMEM address goes in the output field, which a save reads from.
    // Without a split the first command already sets the full count, so nothing needs restoring.
    const LineParts parts = line_parts(rdram, unit, p, n);
    at = put_command(rdram, at, cmd_set_buffers(0, b, static_cast<uint16_t>(2 * parts.first_samples)));
    at = put_command(rdram, at, cmd_save_buffer(physical(rdram, ctx, parts.first_at)));
    if (parts.second_samples != 0) {
        const auto second = static_cast<uint16_t>(b + 2 * parts.first_samples);
        at = put_command(rdram, at, cmd_set_buffers(0, second, static_cast<uint16_t>(2 * parts.second_samples)));
        at = put_command(rdram, at, cmd_save_buffer(physical(rdram, ctx, parts.second_at)));
        // The game leaves the second part's count set, and the next mix of the
        // pull would cover only that much of the block.
        at = put_command(rdram, at, cmd_set_buffers(0, 0, static_cast<uint16_t>(2 * n)));
    }
    return at;
}

// Modulation of a section after n more samples: a triangle between -depth
// and +depth.
float modulation(uint8_t* rdram, uint32_t section, uint32_t n) {
    // Each call moves the section's sweep on by n samples, so it must be called once per block; a
    // second call for the same block would advance the sweep twice.
    float value = xlate::read(rdram, section, D::value) +
                  xlate::read(rdram, section, D::increment) * static_cast<float>(static_cast<int32_t>(n));
    // The value runs from -2 to 2 and jumps back by 4 once, which is enough as long as one block
    // advances it by no more than 4.
    if (static_cast<double>(value) > 2.0) {
        value = static_cast<float>(static_cast<double>(value) - 4.0);
    }
    xlate::write(rdram, section, D::value, value);
    // The absolute value folds the ramp into a triangle: 1.0 gives 0, 2.0 gives +depth and 0 gives
    // -depth. A step to 2.5 wraps to -1.5 and gives half the depth, on the way down, so the jump
    // by 4 makes no break in the output.
    const float magnitude = value < 0.0f ? -value : value;
    return xlate::read(rdram, section, D::depth) * (magnitude - 1.0f);
}

uint32_t output_tap(uint8_t* rdram, xlate_context* ctx, uint32_t at, uint32_t unit, uint32_t section, uint16_t b,
                    uint32_t n) {
    const uint32_t position = xlate::read(rdram, unit, U::position);
    const uint32_t out_tap = xlate::read(rdram, section, D::output_tap);
    const uint32_t resampler = xlate::read(rdram, section, D::resampler);
    // Without a resampler the tap stands still and is a plain read of the line, out_tap samples
    // behind the write position.
    if (resampler == 0) {
        return read_line(rdram, ctx, at, unit, position - 2 * out_tap, b, n);
    }
    // The sweep is divided by the distance between the taps, by which set-up multiplied the depth.
    // The largest change of ratio therefore comes from the list's depth word and not from the
    // length of the delay.
    const uint32_t span = out_tap - xlate::read(rdram, section, D::input_tap);
    float delta = modulation(rdram, section, n) / static_cast<float>(span);
    // The change is cut to whole steps of 1/32768 first, so that the ratio used below to count
    // input samples is the very one the resample command carries. Otherwise the count kept here
    // and the microcode's would drift apart.
    delta = static_cast<float>(xlate::trunc_w(delta * kQ15)) / kQ15;
    const auto ratio = static_cast<float>(1.0 - static_cast<double>(delta));
    // Input samples for n outputs, with the fraction left from the last block. At a ratio of
    // 1.0078125, 160 outputs and a carry of 0.5 make 161.75: 161 samples are used now and 0.75 is
    // carried; the next block makes 162.0 and uses 162.
    const float count =
        xlate::read(rdram, resampler, Resampler::carry) + ratio * static_cast<float>(static_cast<int32_t>(n));
    const int32_t m = xlate::trunc_w(count);
    xlate::write(rdram, resampler, Resampler::carry, count - static_cast<float>(m));
    const int32_t offset = xlate::read(rdram, section, D::offset);
    // The offset is how many samples the sweep has moved from the nominal tap. It may be negative;
    // the unsigned arithmetic wraps round and still gives the right address.
    const uint32_t q = position + 2 * (static_cast<uint32_t>(offset) - out_tap);
    // RSP transfers from RDRAM start at multiples of 8 bytes, so the read begins up to three
    // samples early. With q ending in 6, align is 3: the load starts 6 bytes before q, takes 3
    // samples more, and the resampler's input skips them.
    const uint32_t align = (q & 7) >> 1;
    at = read_line(rdram, ctx, at, unit, q - 2 * align, kModulated, static_cast<uint32_t>(m) + align);
    at = put_command(rdram, at,
                     cmd_set_buffers(static_cast<uint16_t>(kModulated + 2 * align), b, static_cast<uint16_t>(2 * n)));
    // The flag is 1 for the first block, which has no earlier state to continue, and is cleared
    // after it so that later blocks carry on from the saved state.
    at = put_command(rdram, at,
                     cmd_resample(static_cast<uint8_t>(xlate::read(rdram, resampler, Resampler::first)),
                                  static_cast<uint16_t>(xlate::trunc_w(ratio * kQ15)),
                                  physical(rdram, ctx, xlate::read(rdram, resampler, Resampler::state))));
    xlate::write(rdram, resampler, Resampler::first, 0);
    // The next block's position is n samples further on, but the resampler used m. Adding m - n
    // makes the next read start right after the last sample used, as the saved resampler state
    // requires.
    xlate::write(rdram, section, D::offset, offset + m - static_cast<int32_t>(n));
    return at;
}

} // namespace

// Filter coefficients (filter a0): the powers of the pole in Q14.
extern "C" void func_800214B0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t filter = arg(ctx, 0);
    // Takes the cutoff from Q15 to Q14, which halves it: 16384 becomes a pole of 8192, or 0.5.
    const auto pole = static_cast<int16_t>((xlate::read(rdram, filter, F::cutoff) * 16384) >> 15);
    // Gain and pole add up to 1.0 in Q14, so a one-pole low-pass passes a constant signal at its
    // own level.
    xlate::write(rdram, filter, F::gain, static_cast<int16_t>(16384 - pole));
    // Makes the next filter command start from a fresh state. This holds for a changed cutoff as
    // well as for a new filter.
    xlate::write(rdram, filter, F::first, 1);
    // The first eight coefficients are zero because a one-pole filter depends on its last output
    // and on none before it.
    for (uint32_t i = 0; i < 8; i++) {
        xlate::write(rdram, filter, F::coefficients, i, int16_t{0});
    }
    xlate::write(rdram, filter, F::coefficients, 8, pole);
    const double x = pole / 16384.0;
    double p = x;
    // Entry 8 + k is the pole to the power k + 1, the share of the last output still heard k + 1
    // samples later. A pole of 8192 gives 8192, 4096, 2048 and so on down to 64 in entry 15. The
    // powers are kept in double, so the rounding of one entry does not build up in the next.
    for (uint32_t i = 9; i < 16; i++) {
        p *= x;
        xlate::write(rdram, filter, F::coefficients, i, static_cast<int16_t>(xlate::trunc_w(p * 16384.0)));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800214B0, 0xA0, func_800214B0);

// Set-up (unit a0, config a1, heap a2): the parameter list by effect type.
extern "C" void func_80021550(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t unit = arg(ctx, 0);
    const uint32_t config = arg(ctx, 1);
    const uint32_t heap = arg(ctx, 2);
    const StackFrame stack(ctx, kFrame);
    // The call gets 0 where the envelope mixer passes its pull, so the unit's pull is written
    // after it and must stay after it.
    call(func_800263F0, rdram, ctx, unit, 0u, kParameters, static_cast<uint32_t>(DriverKind::effect_unit));
    xlate::write(rdram, unit, DriverNode::pull, kPull);
    xlate::write(rdram, unit, U::section_parameters, kSectionParameters);

    const uint32_t list = preset_list(rdram, config);
    // The count is the low 8 bits of the word and fits the unit's section_count.
    const auto count = static_cast<uint8_t>(xlate::rd_u32(rdram, list));
    uint32_t length = xlate::rd_u32(rdram, list + 4);
    if (length > kLongestLine) {
        // The game's 16-bit clearing loop would never end.
        std::fprintf(stderr, "[brx] The effect's delay line of %u samples is cut to %u\n", length, kLongestLine);
        length = kLongestLine;
    }
    xlate::write(rdram, unit, U::section_count, count);
    xlate::write(rdram, unit, U::length, length);
    // section_at reads this pointer, so it has to be in the unit before the loop over the sections
    // starts.
    xlate::write(rdram, unit, U::sections, allocate(rdram, ctx, stack, heap, count, D::size));
    const uint32_t line = allocate(rdram, ctx, stack, heap, length, 2);
    xlate::write(rdram, unit, U::line, line);
    xlate::write(rdram, unit, U::position, line);
    // A zeroed line makes the taps read silence until the first written blocks reach them.
    for (uint32_t i = 0; i < length; i++) {
        xlate::wr_u16(rdram, line + 2 * i, 0);
    }

    const auto rate = static_cast<int32_t>(xlate::read(rdram, config, SynthConfig::output_rate));
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t s = section_at(rdram, unit, i);
        const uint32_t w = list + 8 + 4 * kListWordsPerSection * i;
        auto word = [&](uint32_t k) { return xlate::rd_u32(rdram, w + 4 * k); };
        xlate::write(rdram, s, D::input_tap, word(0));
        xlate::write(rdram, s, D::output_tap, word(1));
        xlate::write(rdram, s, D::feedback, static_cast<int16_t>(word(2)));
        xlate::write(rdram, s, D::feed_forward, static_cast<int16_t>(word(3)));
        xlate::write(rdram, s, D::output_gain, static_cast<int16_t>(word(4)));
        // A speed of 0 means a fixed tap. The sweep fields then stay unwritten, which does no harm
        // to output_tap, since it reads them just when the section has a resampler.
        if (word(5) != 0) {
            // The word is in thousandths: 1000 makes the value rise by 2.0 in a second of samples,
            // so the full triangle, 4.0 wide, takes two seconds.
            const float per_second = static_cast<float>(static_cast<int32_t>(word(5))) / 1000.0f;
            xlate::write(rdram, s, D::increment,
                         static_cast<float>(static_cast<double>(per_second) * 2.0 / static_cast<double>(rate)));
            const uint32_t span = word(1) - word(0);
            // The depth is in samples and grows with the distance between the taps.
            xlate::write(rdram, s, D::depth,
                         static_cast<float>(static_cast<double>(static_cast<float>(static_cast<int32_t>(word(6)))) /
                                            xlate::rd_f64(rdram, rom::kEffectDepthScale.address) *
                                            static_cast<double>(span)));
            // At 1.0 the triangle is at its middle, so the tap starts at its nominal place with no
            // change of pitch.
            xlate::write(rdram, s, D::value, 1.0f);
            xlate::write(rdram, s, D::offset, 0);
            const uint32_t resampler = allocate(rdram, ctx, stack, heap, 1, kResamplerSize);
            xlate::write(rdram, resampler, Resampler::state,
                         allocate(rdram, ctx, stack, heap, 1, kModulatorStateBytes));
            xlate::write(rdram, resampler, Resampler::carry, 0.0f);
            xlate::write(rdram, resampler, Resampler::first, 1);
            xlate::write(rdram, s, D::resampler, resampler);
        } else {
            xlate::write(rdram, s, D::resampler, 0);
        }
        if (word(7) != 0) {
            const uint32_t filter = allocate(rdram, ctx, stack, heap, 1, F::size);
            xlate::write(rdram, filter, F::state, allocate(rdram, ctx, stack, heap, 1, kFilterStateBytes));
            // The cutoff must be in the record before the call, which derives the gain, the
            // coefficients and the first-block flag from it.
            xlate::write(rdram, filter, F::cutoff, static_cast<int16_t>(word(7)));
            call(func_800214B0, rdram, ctx, filter);
            xlate::write(rdram, s, D::filter, filter);
        } else {
            xlate::write(rdram, s, D::filter, 0);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80021550, 0x440, func_80021550);

// The unit of aux bus a1 (synthesizer a0, config a2, heap a3): set up,
// fed by its aux bus and added to the main bus. v0 = the unit.
extern "C" void func_80021990(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t synth = arg(ctx, 0);
    const uint32_t index = arg(ctx, 1);
    const uint32_t config = arg(ctx, 2);
    const uint32_t heap = arg(ctx, 3);
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t aux = xlate::read(rdram, synth, Synthesizer::aux_buses) + AuxBus::size * index;
    // The unit's record lies inside the aux bus record; it is not allocated here.
    const uint32_t unit = AuxBus::effect_unit.at(aux);
    // Set-up comes first because it initialises the node that the next two calls link: the aux bus
    // as the unit's source, then the unit as a source of the main bus.
    call(func_80021550, rdram, ctx, unit, config, heap);
    call(func_80026D04, rdram, ctx, unit, static_cast<uint32_t>(ParamCode::set_source), aux);
    call(func_80021A30, rdram, ctx, xlate::read(rdram, synth, Synthesizer::main_bus),
         static_cast<uint32_t>(ParamCode::add_source), unit);
    ctx->r2 = xlate::n64_reg(unit);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80021990, 0xA0, func_80021990);

// Unit parameters (unit a0, code a1, value a2): 1 sets the source.
extern "C" void func_80026D04(uint8_t* rdram, xlate_context* ctx) {
    // Other codes are ignored, and the result is 0 either way.
    if (static_cast<ParamCode>(arg(ctx, 1)) == ParamCode::set_source) {
        xlate::write(rdram, arg(ctx, 0), DriverNode::source, arg(ctx, 2));
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80026D04, 0x18, func_80026D04);

// Section parameters (unit a0, code a1, address of the value a2): eight
// codes per section from code 2. Nothing in the game calls it.
extern "C" void func_80026AA8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t unit = arg(ctx, 0);
    const auto code = static_cast<int32_t>(arg(ctx, 1));
    const uint32_t value = xlate::rd_u32(rdram, arg(ctx, 2));
    // Code 13 gives 11 / 8 = section 1 and 11 & 7 = 3, the feed-forward gain. Codes below 2 need
    // their own test, because -1 / 8 is 0 in C++ and would name section 0.
    const int32_t index = (code - 2) / 8;
    ctx->r2 = 0;
    // A code naming no section of the unit changes nothing.
    if (code < 2 || index >= xlate::read(rdram, unit, U::section_count)) {
        return;
    }
    const uint32_t s = section_at(rdram, unit, static_cast<uint32_t>(index));
    const StackFrame stack(ctx, kCallFrame);
    switch ((code - 2) & 7) {
        case 0:
            // Rounds down to a multiple of 8 samples, or 16 bytes, so a tap does not disturb the
            // 8-byte alignment of the position it is taken from. A value of 1003 becomes 1000.
            xlate::write(rdram, s, D::input_tap, value & ~7u);
            break;
        case 1:
            xlate::write(rdram, s, D::output_tap, value & ~7u);
            break;
        case 2:
            xlate::write(rdram, s, D::feedback, static_cast<int16_t>(value));
            break;
        case 3:
            xlate::write(rdram, s, D::feed_forward, static_cast<int16_t>(value));
            break;
        case 4:
            xlate::write(rdram, s, D::output_gain, static_cast<int16_t>(value));
            break;
        case 5: {
            // The rate comes from the running synthesizer, as no configuration is at hand here;
            // the formula is that of set-up.
            const auto rate = xlate::read(rdram, xlate::rd_u32(rdram, kSynthesizerWord), Synthesizer::output_rate);
            xlate::write(rdram, s, D::increment,
                         static_cast<float>(static_cast<double>(static_cast<float>(static_cast<int32_t>(value))) /
                                            1000.0 * 2.0 / static_cast<double>(rate)));
            break;
        }
        case 6: {
            // Uses the taps as they are now. A later change of a tap leaves the depth alone, so
            // the taps have to be set before it.
            const uint32_t span = xlate::read(rdram, s, D::output_tap) - xlate::read(rdram, s, D::input_tap);
            xlate::write(rdram, s, D::depth,
                         static_cast<float>(static_cast<double>(static_cast<float>(static_cast<int32_t>(value))) /
                                            xlate::rd_f64(rdram, rom::kEffectParameterDepthScale.address) *
                                            static_cast<double>(span)));
            break;
        }
        default: {
            // Filters are allocated in set-up alone. A section that began without one ignores its
            // cutoff code.
            const uint32_t filter = xlate::read(rdram, s, D::filter);
            if (filter != 0) {
                xlate::write(rdram, filter, F::cutoff, static_cast<int16_t>(value));
                call(func_800214B0, rdram, ctx, filter);
            }
            break;
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80026AA8, 0x25C, func_80026AA8);

// Modulation (section a0, samples a1): f0.
extern "C" void func_80026410(uint8_t* rdram, xlate_context* ctx) {
    // This moves the section's sweep on as well as reading it.
    ctx->f0.fl = modulation(rdram, arg(ctx, 0), arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80026410, 0x160, func_80026410);

// Line write (unit a0, position a1, DMEM buffer a2, samples a3, commands
// sp+16): v0 = the command pointer after it.
extern "C" void func_80026570(uint8_t* rdram, xlate_context* ctx) {
    // The stack argument is fetched before the frame is opened, while the stack pointer is still
    // the caller's.
    const uint32_t at = stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    ctx->r2 = xlate::n64_reg(
        write_line(rdram, ctx, at, arg(ctx, 0), arg(ctx, 1), static_cast<uint16_t>(arg(ctx, 2)), arg(ctx, 3)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80026570, 0x188, func_80026570);

// Line read (unit a0, position a1, DMEM buffer a2, samples a3, commands sp+16).
extern "C" void func_800266F8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t at = stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    ctx->r2 = xlate::n64_reg(
        read_line(rdram, ctx, at, arg(ctx, 0), arg(ctx, 1), static_cast<uint16_t>(arg(ctx, 2)), arg(ctx, 3)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800266F8, 0x18C, func_800266F8);

// Output tap (unit a0, section a1, DMEM buffer a2, samples a3, commands sp+16).
extern "C" void func_80026884(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t at = stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    ctx->r2 = xlate::n64_reg(
        output_tap(rdram, ctx, at, arg(ctx, 0), arg(ctx, 1), static_cast<uint16_t>(arg(ctx, 2)), arg(ctx, 3)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80026884, 0x224, func_80026884);

// The most commands of a pull: a line read or write is 5 (a part, a
// second part where the line wraps, the count), a section at most a read,
// a resampled tap, two mixes with their writes, a filter, a write and a mix.
uint32_t brx::audiolib::effects_unit_commands_bound(const uint8_t* rdram, uint32_t unit) {
    constexpr uint32_t kLine = 5;
    // The five-command line write stands beside the buffer setting, the two mixes, the clear and
    // the final move: 10 in all. This local constant hides the pull address of the same name.
    constexpr uint32_t kPull = 3 + kLine + 1 + 1;
    // Comes to 33, so a unit with four sections is bounded by 10 + 4 * 33 = 142. It is a ceiling:
    // a section with a resampler, for one, makes no writes at its output tap.
    constexpr uint32_t kSection = kLine + (kLine + 2) + 2 * (1 + kLine) + 3 + kLine + 1;
    // Counts this unit's own commands; those of the source it pulls come on top.
    return kPull + kSection * xlate::read(rdram, unit, U::section_count);
}

// Pull (unit a0, outp a1, samples a2, offset a3, commands sp+16).
extern "C" void func_80026D1C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t unit = arg(ctx, 0);
    const uint32_t outp = arg(ctx, 1);
    const auto n = arg(ctx, 2);
    const auto offset = static_cast<int32_t>(arg(ctx, 3));
    const uint32_t commands = stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kFrame);
    // The source fills the two wet channels that everything below reads, so it is pulled before
    // any command of the unit is written.
    uint32_t at = pull_driver(rdram, ctx, stack, xlate::read(rdram, unit, DriverNode::source), outp,
                              static_cast<int32_t>(n), offset, commands);
    const auto bytes = static_cast<uint16_t>(2 * n);
    // Sets the byte count for both mixes; whatever count the source left is not relied on.
    at = put_command(rdram, at, cmd_set_buffers(0, 0, bytes));
    at = put_command(rdram, at, cmd_mix(kHalfPowerDown, kWet, kWet));
    at = put_command(rdram, at, cmd_mix(kHalfPower, kOutput, kWet));
    const uint32_t position = xlate::read(rdram, unit, U::position);
    // The new block goes into the line before any tap is read, so an input tap of 0 samples reads
    // this very block.
    at = write_line(rdram, ctx, at, unit, position, kWet, n);
    // The right wet channel has been mixed into the left by now, and its buffer becomes the sum of
    // the sections' outputs. Clearing it any earlier would lose that channel.
    at = put_command(rdram, at, cmd_clear(kOutput, bytes));

    uint16_t b1 = kFirst;
    uint16_t b2 = kSecond;
    // No address in the line is 0, so the first section always loads its input.
    uint32_t previous = 0;
    const uint8_t count = xlate::read(rdram, unit, U::section_count);
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t s = section_at(rdram, unit, i);
        const uint32_t in = position - 2 * xlate::read(rdram, s, D::input_tap);
        const uint32_t out = position - 2 * xlate::read(rdram, s, D::output_tap);
        const uint32_t filter = xlate::read(rdram, s, D::filter);
        const uint32_t resampler = xlate::read(rdram, s, D::resampler);
        // When a section reads where the one before it put its output, that block is still in b2.
        // Swapping the buffers saves the load and also passes on a swept output, which is never
        // written to the line.
        if (in == previous) {
            const uint16_t t = b1;
            b1 = b2;
            b2 = t;
        } else {
            at = read_line(rdram, ctx, at, unit, in, b1, n);
        }
        at = output_tap(rdram, ctx, at, unit, s, b2, n);
        const int16_t forward = xlate::read(rdram, s, D::feed_forward);
        if (forward != 0) {
            // Adds the input block to the delayed one: b2 += forward * b1.
            at = put_command(rdram, at, cmd_mix(static_cast<uint16_t>(forward), b1, b2));
            if (filter == 0 && resampler == 0) {
                at = write_line(rdram, ctx, at, unit, out, b2, n);
            }
        }
        const int16_t back = xlate::read(rdram, s, D::feedback);
        if (back != 0) {
            // Feedback takes b2 with the feed-forward already in it, and the sum goes back to the
            // input tap, to return at the output tap later. With opposite gains this order makes
            // the pair an all-pass; swapping the two steps would change the response.
            at = put_command(rdram, at, cmd_mix(static_cast<uint16_t>(back), b2, b1));
            at = write_line(rdram, ctx, at, unit, in, b1, n);
        }
        if (filter != 0) {
            // The filter works in place and after the feedback mix, so this block's feedback is
            // unfiltered. The coefficients are loaded each time because another section's filter
            // would have replaced them.
            at = put_command(rdram, at, cmd_set_buffers(b2, b2, bytes));
            at = put_command(rdram, at,
                             cmd_load_code_book(kCoefficientBytes,
                                                physical(rdram, ctx, xlate::address_of(filter, F::coefficients))));
            at = put_command(rdram, at,
                             cmd_pole_filter(static_cast<uint8_t>(xlate::read(rdram, filter, F::first)),
                                             static_cast<uint16_t>(xlate::read(rdram, filter, F::gain)),
                                             physical(rdram, ctx, xlate::read(rdram, filter, F::state))));
            xlate::write(rdram, filter, F::first, 0);
        }
        // Puts the finished block back so that later sections and later pulls read it with its
        // gains and filter applied. A swept tap is not written, since its samples came from a
        // moving place and not from out.
        if (resampler == 0) {
            at = write_line(rdram, ctx, at, unit, out, b2, n);
        }
        // A gain of 0 keeps the section out of the sum, though it still changes the line for the
        // others.
        const int16_t gain = xlate::read(rdram, s, D::output_gain);
        if (gain != 0) {
            at = put_command(rdram, at, cmd_mix(static_cast<uint16_t>(gain), b2, kOutput));
        }
        previous = out;
    }

    // In a line of 1000 samples, 160 samples on from 960 lead to 1120 and wrap to 120. A sum of
    // exactly 1000 stays at the end, and line_parts then takes the next block from the base.
    uint32_t next = position + 2 * n;
    if (next > xlate::read(rdram, unit, U::line) + 2 * xlate::read(rdram, unit, U::length)) {
        next -= 2 * xlate::read(rdram, unit, U::length);
    }
    xlate::write(rdram, unit, U::position, next);
    // The sum is already in the right wet channel; copying it to the left gives both the same mono
    // signal.
    at = put_command(rdram, at, cmd_dmem_move(kOutput, kWet, bytes));
    ctx->r2 = xlate::n64_reg(at);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80026D1C, 0x344, func_80026D1C);
