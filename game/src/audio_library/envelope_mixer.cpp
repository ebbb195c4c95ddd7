// The envelope mixer: the last driver of each voice and its channel knob.
// Each pull applies the queued parameter updates at their samples, pulling
// the voice for the samples before each, and writes the commands that ramp
// the voice's gains towards their targets and add it into the buses. Ramps
// are exponential: a multiplier per 8 samples.
#include "commands.h"
#include "game/audio_library/addresses.h"
#include "game/audio_library/drivers.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/synthesizer.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/audio_library/voice_driver_records.h"
#include "game/audio_library/voice_drivers.h"
#include "game/code_sections.h"
#include "game/rom_data.h"
#include "list_room.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/os_wrappers.h"

using namespace brx;
using namespace brx::audiolib;
using namespace brx::audio_ucode;

namespace {

// Room in RDRAM where the microcode keeps a voice's ramp between envelope commands.
constexpr uint32_t kStateBytes = 80;
// Pan and effect mix are indices from 0 to 127 into the equal-power table. The opposite side or
// share takes the entry at 127 minus the index.
constexpr int32_t kPanMax = 127;
// Home area, four stack arguments, the two cursors at +0x28 and +0x2A.
constexpr uint32_t kFrame = 0x30;
// The names describe the pull's frame. rate and func_80022BC4 use the same offset in frames of
// their own to receive a callee's result.
constexpr uint32_t kInSlot = 0x28;
constexpr uint32_t kOutSlot = 0x2A;
// The rate's fixed point: 2^30 steps of its base, and 8-sample steps.
constexpr double kRateSteps = 1073741824.0;
// Sixteen times a mantissa in [0.5, 1) runs from 8 to just under 16; taking 8 away leaves a table
// index of 0 to 7.
constexpr int32_t kRateTableBias = 8;
constexpr uint16_t kRateMaxInteger = 0x7FFF;
constexpr uint16_t kRateMaxFraction = 0xFFFF;
// Past any finite double's exponent: an infinity stops here.
constexpr int32_t kExponentLimit = 1100;

// The index is not checked, so callers must keep it within 0 to 127.
int16_t equal_power(const uint8_t* rdram, int32_t index) {
    return xlate::rd_s16(rdram, rom::kEqualPower.address + 2 * static_cast<uint32_t>(index));
}

// volume x eqpower[index] >> 15, the gain a pan or mix gives.
int16_t scaled(const uint8_t* rdram, int32_t volume, int32_t index) {
    // A volume of 16384 with a table entry of 23170 gives 11585. Both factors are 16-bit, so the
    // product fits in 32 bits.
    return static_cast<int16_t>((volume * equal_power(rdram, index)) >> 15);
}

// A thin handle on the mixer's record in guest memory. It keeps no copy of the fields, so its
// const methods still change the record, and another handle on the same mixer sees every change at
// once.
struct Mixer {
    uint8_t* rdram;
    xlate_context* ctx;
    uint32_t mixer;

    template <typename F>
    auto get(F field) const {
        return xlate::read(rdram, mixer, field);
    }
    template <typename F, typename V>
    void set(F field, V value) const {
        xlate::write(rdram, mixer, field, value);
    }

    // The targets are worked out afresh from the volume and pan now in the record. The stored
    // left_target and right_target fields change only when a caller writes the result there.
    int16_t left_target() const { return scaled(rdram, get(EnvelopeMixer::volume), get(EnvelopeMixer::pan)); }
    int16_t right_target() const {
        return scaled(rdram, get(EnvelopeMixer::volume), kPanMax - get(EnvelopeMixer::pan));
    }
    // Sends the code to the mixer itself, where func_80022AE4 acts on it and hands on to the
    // source what concerns the resampler or loader.
    void own(ParamCode code, uint32_t value = 0) const { set_parameter(rdram, ctx, mixer, code, value); }
    void pass_to_source(ParamCode code, uint32_t value) const {
        // A mixer without a source drops the parameter.
        if (get(DriverNode::source) != 0) {
            set_parameter(rdram, ctx, get(DriverNode::source), code, value);
        }
    }
};

// Calls func_80022BC4 with the segment length and the address for the fraction on the guest stack
// and the two gains as doubles. The result is a 16.16 multiplier in two halves, the fraction
// coming back through the slot.
uint16_t rate(Mixer& m, int16_t current, int16_t target, uint16_t* fraction) {
    const StackFrame stack(m.ctx, kFrame);
    stack.set_argument(m.rdram, 0, static_cast<uint32_t>(m.get(EnvelopeMixer::segment_length)));
    const uint32_t slot = stack.at(kInSlot);
    stack.set_argument(m.rdram, 1, slot);
    m.ctx->f12.d = current;
    m.ctx->f14.d = target;
    const auto integer = static_cast<uint16_t>(call(func_80022BC4, m.rdram, m.ctx));
    *fraction = xlate::rd_u16(m.rdram, slot);
    return integer;
}

int16_t gain_after(Mixer& m, int16_t gain, int32_t samples, int16_t integer, uint16_t fraction) {
    m.ctx->f12.fl = gain;
    call(func_8002302C, m.rdram, m.ctx, 0, static_cast<uint32_t>(samples), xlate::widened(integer), fraction);
    const auto after = static_cast<int16_t>(xlate::trunc_w(m.ctx->f0.fl));
    // A gain of 0 could never rise again, since ramps multiply. A result such as 0.4, which
    // truncates to 0, therefore becomes 1.
    return after == 0 ? int16_t{1} : after;
}

// Passes the addresses of both cursors. The callee moves the input cursor; the bus cursor is left
// to the loop in func_800230DC, which moves it even when nothing was rendered.
uint32_t sub_frame(Mixer& m, const StackFrame& stack, int32_t samples, int32_t offset, uint32_t at) {
    stack.set_argument(m.rdram, 0, static_cast<uint32_t>(offset));
    stack.set_argument(m.rdram, 1, at);
    return call(func_80022D94, m.rdram, m.ctx, m.mixer, stack.at(kInSlot), stack.at(kOutSlot),
                static_cast<uint32_t>(samples));
}

// Volume, pan and effect mix: where the ramp has got to becomes the
// current gains, and the change starts a fresh sub-frame.
void apply_level(Mixer& m, ParamCode type, uint32_t update) {
    // The samples before the update must have been rendered by now, because the position counts
    // them. Everything down to the reading of the data still uses the old volume and pan, so the
    // new values must not be stored sooner.
    const int32_t position = m.get(EnvelopeMixer::segment_position);
    const int32_t length = m.get(EnvelopeMixer::segment_length);
    // The ramp is over, so the gains stand at their targets. A segment of length 0 always comes
    // this way.
    if (position >= length) {
        m.set(EnvelopeMixer::left_target, m.left_target());
        m.set(EnvelopeMixer::right_target, m.right_target());
        m.set(EnvelopeMixer::segment_position, length);
        m.set(EnvelopeMixer::left, m.get(EnvelopeMixer::left_target));
        m.set(EnvelopeMixer::right, m.get(EnvelopeMixer::right_target));
    } else {
        // In the middle of a ramp the microcode holds the true gain, so it is computed again here
        // from the gain at the start of the ramp, its rate and the samples since.
        m.set(EnvelopeMixer::left, gain_after(m, m.get(EnvelopeMixer::left), position, m.get(EnvelopeMixer::left_rate),
                                              m.get(EnvelopeMixer::left_fraction)));
        m.set(EnvelopeMixer::right, gain_after(m, m.get(EnvelopeMixer::right), position,
                                               m.get(EnvelopeMixer::right_rate), m.get(EnvelopeMixer::right_fraction)));
    }
    // A pan at one end or a low volume can make a target 0, and the next ramp cannot start from
    // there.
    if (m.get(EnvelopeMixer::left) == 0) {
        m.set(EnvelopeMixer::left, int16_t{1});
    }
    if (m.get(EnvelopeMixer::right) == 0) {
        m.set(EnvelopeMixer::right, int16_t{1});
    }
    const auto data = static_cast<int32_t>(xlate::read(m.rdram, update, ParamUpdate::data, 0));
    if (type == ParamCode::pan) {
        // Pan and effect mix leave the segment's position and length alone; a volume update is
        // what begins a new segment.
        m.set(EnvelopeMixer::pan, static_cast<int16_t>(data));
    } else if (type == ParamCode::volume) {
        m.set(EnvelopeMixer::segment_position, 0);
        m.set(EnvelopeMixer::segment_length, static_cast<int32_t>(xlate::read(m.rdram, update, ParamUpdate::data, 1)));
        // The volume is squared, so 16384, half of full scale, becomes 8192, a quarter. The second
        // data word is the length of the ramp in samples.
        m.set(EnvelopeMixer::volume, static_cast<int16_t>((data * data) >> 15));
    } else {
        // Dry and wet take mirrored table entries: an index of 0 uses entry 0 for dry and entry
        // 127 for wet.
        m.set(EnvelopeMixer::dry, equal_power(m.rdram, data));
        m.set(EnvelopeMixer::wet, equal_power(m.rdram, kPanMax - data));
    }
    // Makes the next sub-frame work out targets and rates and send them; until then the microcode
    // goes on with the old ramp.
    m.set(EnvelopeMixer::first, 1);
}

void apply_start(Mixer& m, uint32_t update, bool with_parameters) {
    uint8_t* rdram = m.rdram;
    // The loader and resampler get unity pitch and the table before the start code, so that they
    // are prepared when the voice starts to run. The start also sets motion to 1, without which
    // sub-frames write nothing.
    if (xlate::read(rdram, update, StartUpdate::unity) != 0) {
        m.own(ParamCode::unity_pitch);
    }
    // The two kinds of start update keep the table in different fields, so the flag has to match
    // the update's type.
    const uint32_t table = with_parameters ? xlate::read(rdram, update, StartUpdate::table)
                                           : xlate::read(rdram, update, StartUpdate::plain_table);
    m.own(ParamCode::set_wave_table, table);
    m.own(ParamCode::start);
    // A plain start keeps the volume, pan and mix the mixer already has.
    if (!with_parameters) {
        return;
    }
    m.set(EnvelopeMixer::first, 1);
    m.set(EnvelopeMixer::segment_position, 0);
    const int32_t ramp = xlate::read(rdram, update, StartUpdate::ramp);
    m.set(EnvelopeMixer::segment_length, ramp);
    const int32_t volume = xlate::read(rdram, update, StartUpdate::volume);
    m.set(EnvelopeMixer::volume, static_cast<int16_t>((volume * volume) >> 15));
    const int32_t pan = xlate::read(rdram, update, StartUpdate::pan);
    m.set(EnvelopeMixer::pan, static_cast<int16_t>(pan));
    const int32_t mix = xlate::read(rdram, update, StartUpdate::mix);
    m.set(EnvelopeMixer::dry, equal_power(rdram, mix));
    m.set(EnvelopeMixer::wet, equal_power(rdram, kPanMax - mix));
    // With a ramp the gains climb from 1, the lowest value a ramp can leave. Without one they
    // start at their targets, which depend on the volume and pan stored just above.
    if (ramp != 0) {
        m.set(EnvelopeMixer::left, int16_t{1});
        m.set(EnvelopeMixer::right, int16_t{1});
    } else {
        m.set(EnvelopeMixer::left, m.left_target());
        m.set(EnvelopeMixer::right, m.right_target());
    }
    m.pass_to_source(ParamCode::set_pitch, xlate::read(rdram, update, StartUpdate::pitch));
}

// Applies one due update after the samples before it; v0 of the commands.
uint32_t apply_update(Mixer& m, const StackFrame& stack, uint32_t update, int32_t samples, int32_t offset,
                      uint32_t at) {
    const auto type = static_cast<ParamCode>(static_cast<uint16_t>(xlate::read(m.rdram, update, ParamUpdate::type)));
    // The span before an update is rendered first with the old settings. The two starts and
    // free_voice render nothing for it; the pull still moves the bus cursor across, so a started
    // voice begins at its own sample.
    switch (type) {
        case ParamCode::volume:
        case ParamCode::pan:
        case ParamCode::effect_mix:
            at = sub_frame(m, stack, samples, offset, at);
            apply_level(m, type, update);
            break;
        case ParamCode::start_with_parameters:
            apply_start(m, update, true);
            break;
        case ParamCode::start_unity:
            apply_start(m, update, false);
            break;
        case ParamCode::stop:
            at = sub_frame(m, stack, samples, offset, at);
            // The reset sets motion to 0, so the rest of this pull stays silent unless another
            // start follows.
            m.own(ParamCode::reset);
            break;
        case ParamCode::free_voice: {
            const uint32_t voice = xlate::read(m.rdram, update, ParamUpdate::data, 0);
            // The steal offset is cleared before the voice goes to func_80016C60.
            xlate::write(m.rdram, voice, PhysicalVoice::steal_offset, 0);
            call(func_80016C60, m.rdram, m.ctx, xlate::rd_u32(m.rdram, kSynthesizerWord), voice);
            break;
        }
        default:
            at = sub_frame(m, stack, samples, offset, at);
            // The mixer forwards codes it does not know, so a pitch change, for instance, reaches
            // the source after the samples that precede it.
            m.own(type, xlate::read(m.rdram, update, ParamUpdate::data, 0));
            break;
    }
    return at;
}

// The shortest loop the voice's loader may restart in this pull: its own,
// or that of a table an update starts.
struct LoopWatch {
    // 0 means that no loop has been seen. Taking 500, 0, 200 and 300 in turn leaves 200.
    uint32_t shortest = 0;
    void take(uint32_t samples) {
        if (samples != 0 && (shortest == 0 || samples < shortest)) {
            shortest = samples;
        }
    }
};

// Gives 0 for an update that starts no table.
uint32_t started_table(const uint8_t* rdram, uint32_t update) {
    const auto type = static_cast<ParamCode>(static_cast<uint16_t>(xlate::read(rdram, update, ParamUpdate::type)));
    if (type == ParamCode::start_with_parameters) {
        return xlate::read(rdram, update, StartUpdate::table);
    }
    return type == ParamCode::start_unity ? xlate::read(rdram, update, StartUpdate::plain_table) : 0;
}

// Input samples the resampler can ask for over n outputs in `pulls` pulls:
// the ratio is at most the larger of its limit and its replacement.
uint32_t inputs_bound(const uint8_t* rdram, int32_t n, uint32_t pulls) {
    double ratio = xlate::rd_f64(rdram, rom::kResamplerLimit.address);
    const double replacement = xlate::rd_f32(rdram, rom::kResamplerReplacement.address);
    // The larger ratio gives the higher bound, and it is never taken below 1.0, so at least one
    // input is counted for each output.
    ratio = replacement > ratio ? replacement : ratio;
    ratio = ratio > 1.0 ? ratio : 1.0;
    // Each pull may need one sample more for its fraction. A ratio of 2.0, 160 outputs and 3 pulls
    // give 323, and the rounding makes it 324. The cap keeps the conversion to an integer within
    // range.
    const double inputs = ratio * n + pulls;
    return inputs < 2147483648.0 ? static_cast<uint32_t>(inputs) + 1 : 0x80000000u;
}

} // namespace

// A sub-frame per update the pull applies and one after them: each writes
// 8 commands of the mixer's own, 2 of the resampler's and its loader's.
uint32_t brx::audiolib::voice_commands_bound(const uint8_t* rdram, uint32_t mixer, int32_t samples, int32_t offset) {
    // The eight are two buffer commands, five volume commands and the envelope command, the case
    // in func_80022D94 where a ramp starts afresh. A continued ramp needs three.
    constexpr uint32_t kMixerCommands = 8;
    constexpr uint32_t kResamplerCommands = 2;
    // The chain runs from mixer to resampler to loader, and either link may be missing.
    const uint32_t resampler = xlate::read(rdram, mixer, DriverNode::source);
    const uint32_t loader = resampler != 0 ? xlate::read(rdram, resampler, DriverNode::source) : 0;
    LoopWatch loops;
    // A loop counts if the loader still has repeats to play. Short loops matter because each
    // restart costs the loader further commands.
    if (loader != 0 && xlate::read(rdram, loader, SampleLoader::loop_count) != 0) {
        const uint32_t end = xlate::read(rdram, loader, SampleLoader::loop_end);
        const auto start = static_cast<uint32_t>(xlate::read(rdram, loader, SampleLoader::loop_start));
        loops.take(end > start ? end - start : 0);
    }
    // Starts at 1 for the sub-frame after the last update.
    uint32_t pulls = 1;
    int32_t t = offset;
    int32_t left = samples;
    // Walks the queue by the same rules as func_800230DC but without changing it: late updates
    // count as due at once, and the walk ends at the first one beyond the chunk. If that loop's
    // rules change, these must change with them, or the bound may fall short.
    for (uint32_t u = xlate::read(rdram, mixer, EnvelopeMixer::first_update); u != 0;
         u = xlate::read(rdram, u, ParamUpdate::next)) {
        const int32_t delta = xlate::read(rdram, u, ParamUpdate::delta);
        const int32_t before = delta > t ? delta - t : 0;
        if (before > left) {
            break;
        }
        t += before;
        left -= before;
        // Updates that render nothing are counted too, which can only raise the bound.
        pulls++;
        // A table started during this pull may have a shorter loop than the one now playing.
        if (const uint32_t table = started_table(rdram, u); table != 0) {
            loops.take(table_loop_samples(rdram, table));
        }
    }
    const uint32_t own = pulls * (kMixerCommands + kResamplerCommands);
    if (loader == 0) {
        return own;
    }
    const uint32_t inputs = inputs_bound(rdram, samples, pulls);
    // The sum is made in 64 bits and held at the 32-bit maximum, so a huge loader bound cannot
    // wrap round to a small number.
    const uint64_t all = uint64_t{own} + loader_commands_bound(rdram, loader, inputs, pulls, loops.shortest);
    return all > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(all);
}

// Envelope mixer set-up (mixer a0, heap a1).
extern "C" void func_8002140C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t mixer = arg(ctx, 0);
    const uint32_t heap = arg(ctx, 1);
    const StackFrame stack(ctx, kFrame);
    call(func_800263F0, rdram, ctx, mixer, kMixerPull, kMixerParameters,
         static_cast<uint32_t>(DriverKind::envelope_mixer));
    // The size of the block is the allocator's fifth argument and goes on the stack.
    stack.set_argument(rdram, 0, kStateBytes);
    const Mixer m{rdram, ctx, mixer};
    m.set(EnvelopeMixer::state, call(func_80013FC0, rdram, ctx, 0, 0, heap, 1));
    m.set(EnvelopeMixer::first, 1);
    // The mixer is stopped until a start code sets motion to 1.
    m.set(EnvelopeMixer::motion, 0);
    // Volume, gains and targets start at 1 and not 0, because the ramps are products and a ratio
    // of gains needs a divisor above 0.
    m.set(EnvelopeMixer::volume, int16_t{1});
    m.set(EnvelopeMixer::left_target, int16_t{1});
    m.set(EnvelopeMixer::right_target, int16_t{1});
    m.set(EnvelopeMixer::left, int16_t{1});
    m.set(EnvelopeMixer::right, int16_t{1});
    m.set(EnvelopeMixer::dry, int16_t{0});
    m.set(EnvelopeMixer::wet, int16_t{0});
    m.set(EnvelopeMixer::left_rate, int16_t{1});
    m.set(EnvelopeMixer::left_fraction, uint16_t{0});
    m.set(EnvelopeMixer::right_rate, int16_t{1});
    m.set(EnvelopeMixer::right_fraction, uint16_t{0});
    m.set(EnvelopeMixer::segment_position, 0);
    m.set(EnvelopeMixer::segment_length, 0);
    m.set(EnvelopeMixer::pan, int16_t{0});
    // An empty queue has both ends at 0; the append in func_80022AE4 tests last_update to tell.
    m.set(EnvelopeMixer::first_update, 0);
    m.set(EnvelopeMixer::last_update, 0);
    m.set(EnvelopeMixer::unused, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002140C, 0x80, func_8002140C);

// Envelope mixer parameters (mixer a0, code a1, value a2).
extern "C" void func_80022AE4(uint8_t* rdram, xlate_context* ctx) {
    const Mixer m{rdram, ctx, arg(ctx, 0)};
    const auto code = static_cast<ParamCode>(arg(ctx, 1));
    const uint32_t value = arg(ctx, 2);
    const StackFrame stack(ctx, kCallFrame);
    switch (code) {
        case ParamCode::set_source:
            m.set(DriverNode::source, value);
            break;
        case ParamCode::add_update: {
            // Appends at the tail. The pull stops at the first update that is not yet due, so
            // updates must arrive in order of time, and the new one's next field must be 0 to end
            // the queue.
            const uint32_t last = m.get(EnvelopeMixer::last_update);
            if (last != 0) {
                xlate::write(rdram, last, ParamUpdate::next, value);
            } else {
                m.set(EnvelopeMixer::first_update, value);
            }
            m.set(EnvelopeMixer::last_update, value);
            break;
        }
        // Stops the mixer and resets the source as well. Updates still queued are kept and applied
        // at their times.
        case ParamCode::reset:
            m.set(EnvelopeMixer::first, 1);
            m.set(EnvelopeMixer::motion, 0);
            m.set(EnvelopeMixer::volume, int16_t{1});
            m.pass_to_source(code, value);
            break;
        // A start does not touch the gains or set first; apply_start does that for the variant
        // with parameters.
        case ParamCode::start:
            m.set(EnvelopeMixer::motion, 1);
            m.pass_to_source(code, value);
            break;
        default:
            m.pass_to_source(code, value);
            break;
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80022AE4, 0xE0, func_80022AE4);

// Envelope mixer pull (mixer a0, outp a1 unused, samples a2, the chunk's
// first sample time a3, commands sp+16).
extern "C" void func_800230DC(uint8_t* rdram, xlate_context* ctx) {
    Mixer m{rdram, ctx, arg(ctx, 0)};
    auto n = static_cast<int32_t>(arg(ctx, 2));
    const auto offset = static_cast<int32_t>(arg(ctx, 3));
    uint32_t at = stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kFrame);
    // The input cursor is a DMEM address and the bus cursor a byte offset into the four bus
    // buffers. Both start again with each chunk.
    xlate::wr_u16(rdram, stack.at(kInSlot), kDmemMain);
    xlate::wr_u16(rdram, stack.at(kOutSlot), 0);
    int32_t t = offset;
    // The head is read again on each round because the loop removes every update it applies.
    for (uint32_t u = m.get(EnvelopeMixer::first_update); u != 0; u = m.get(EnvelopeMixer::first_update)) {
        // An update already late applies at the chunk's start.
        const int32_t delta = xlate::read(rdram, u, ParamUpdate::delta);
        // For a chunk of 160 samples from time 1000, an update at 1064 has 64 samples before it
        // and leaves 96. One at 1200 would then need 136 and stays queued for a later chunk. An
        // update exactly at the chunk's end is still applied here.
        const int32_t samples = delta > t ? delta - t : 0;
        if (samples > n) {
            break;
        }
        t += samples;
        at = apply_update(m, stack, u, samples, offset, at);
        const uint32_t out = stack.at(kOutSlot);
        // Moves on by the span even when a stopped voice wrote nothing, which keeps later
        // sub-frames at their right place in the buses.
        xlate::wr_u16(rdram, out, static_cast<uint16_t>(xlate::rd_u16(rdram, out) + 2 * samples));
        n -= samples;
        // The link is read and the queue moved on before the update goes to func_80016CF8; nothing
        // here uses the record afterwards.
        const uint32_t next = xlate::read(rdram, u, ParamUpdate::next);
        m.set(EnvelopeMixer::first_update, next);
        // An emptied queue must clear its tail too, or the next append would link to a record no
        // longer in the queue.
        if (next == 0) {
            m.set(EnvelopeMixer::last_update, 0);
        }
        call(func_80016CF8, rdram, ctx, u);
    }
    // Renders what is left after the last due update, which may be 0 samples.
    at = sub_frame(m, stack, n, offset, at);
    // Keeps the position of a finished ramp at its length, so it does not go on growing while a
    // note is held.
    if (m.get(EnvelopeMixer::segment_position) > m.get(EnvelopeMixer::segment_length)) {
        m.set(EnvelopeMixer::segment_position, m.get(EnvelopeMixer::segment_length));
    }
    ctx->r2 = xlate::n64_reg(at);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800230DC, 0x554, func_800230DC);

// Sub-frame (mixer a0, &in a1, &bus position a2, samples a3, offset sp+16,
// commands sp+20): a stopped mixer or 0 samples writes nothing.
extern "C" void func_80022D94(uint8_t* rdram, xlate_context* ctx) {
    Mixer m{rdram, ctx, arg(ctx, 0)};
    const uint32_t inp = arg(ctx, 1);
    const uint32_t outp = arg(ctx, 2);
    const auto k = static_cast<int32_t>(arg(ctx, 3));
    const auto offset = static_cast<int32_t>(stack_word(rdram, ctx, 0));
    uint32_t at = stack_word(rdram, ctx, 1);
    // Returns the command pointer as it came, with the source not pulled and the input cursor and
    // segment position unchanged.
    if (m.get(EnvelopeMixer::motion) != 1 || k == 0) {
        ctx->r2 = xlate::n64_reg(at);
        return;
    }
    const StackFrame stack(ctx, kFrame);
    at = pull_driver(rdram, ctx, stack, m.get(DriverNode::source), inp, k, offset, at);
    // Read after the pull, because the source is given the cursor's address and may set it.
    const uint16_t in = xlate::rd_u16(rdram, inp);
    const uint16_t o = xlate::rd_u16(rdram, outp);
    // The voice goes into four buses at once, dry left and right and wet left and right, each at
    // the same byte offset.
    at = put_command(rdram, at, cmd_set_buffers(in, static_cast<uint16_t>(kDmemDryLeft + o), mono_bytes(k)));
    at = put_command(rdram, at,
                     cmd_set_aux_buffers(static_cast<uint16_t>(kDmemDryRight + o),
                                         static_cast<uint16_t>(kDmemWetLeft + o),
                                         static_cast<uint16_t>(kDmemWetRight + o)));
    const uint32_t state = physical(rdram, ctx, m.get(EnvelopeMixer::state));
    // Set after a start, a reset or a level change. The ramp is then defined anew from the current
    // gains; otherwise the microcode carries on from its saved state.
    if (m.get(EnvelopeMixer::first) == 1) {
        m.set(EnvelopeMixer::first, 0);
        m.set(EnvelopeMixer::left_target, m.left_target());
        uint16_t fraction = 0;
        // The multiplier leads from the current gain to the target over the whole segment length.
        // The gain must be above 0 for a ramp, which apply_level sees to.
        m.set(EnvelopeMixer::left_rate,
              static_cast<int16_t>(rate(m, m.get(EnvelopeMixer::left), m.get(EnvelopeMixer::left_target), &fraction)));
        m.set(EnvelopeMixer::left_fraction, fraction);
        m.set(EnvelopeMixer::right_target, m.right_target());
        m.set(EnvelopeMixer::right_rate, static_cast<int16_t>(rate(m, m.get(EnvelopeMixer::right),
                                                                   m.get(EnvelopeMixer::right_target), &fraction)));
        m.set(EnvelopeMixer::right_fraction, fraction);
        // Joins the halves into one 16.16 word: integer 1 with fraction 0x8000 stands for 1.5.
        const auto rate_word = [](int16_t integer, uint16_t frac) {
            return halves(static_cast<uint16_t>(integer), frac);
        };
        // The current gains go first, then the targets with their rates, then the dry and wet
        // shares. They have to come before the envelope command, whose init flag makes it take
        // them up.
        at = put_command(
            rdram, at,
            cmd_set_volume(kVolumeCurrent | kVolumeLeft, static_cast<uint16_t>(m.get(EnvelopeMixer::left)), 0));
        at = put_command(rdram, at,
                         cmd_set_volume(kVolumeCurrent, static_cast<uint16_t>(m.get(EnvelopeMixer::right)), 0));
        at = put_command(
            rdram, at,
            cmd_set_volume(kVolumeLeft, static_cast<uint16_t>(m.get(EnvelopeMixer::left_target)),
                           rate_word(m.get(EnvelopeMixer::left_rate), m.get(EnvelopeMixer::left_fraction))));
        at = put_command(
            rdram, at,
            cmd_set_volume(0, static_cast<uint16_t>(m.get(EnvelopeMixer::right_target)),
                           rate_word(m.get(EnvelopeMixer::right_rate), m.get(EnvelopeMixer::right_fraction))));
        at = put_command(rdram, at,
                         cmd_set_volume(kVolumeAux, static_cast<uint16_t>(m.get(EnvelopeMixer::dry)),
                                        static_cast<uint16_t>(m.get(EnvelopeMixer::wet))));
        at = put_command(rdram, at, cmd_envelope_mixer(kFlagInit | kFlagAux, state));
    } else {
        at = put_command(rdram, at, cmd_envelope_mixer(kFlagAux, state));
    }
    // The next sub-frame of this pull finds its input behind the samples used here.
    xlate::wr_u16(rdram, inp, static_cast<uint16_t>(in + 2 * k));
    // apply_level reads this count to find how far the ramp has come.
    m.set(EnvelopeMixer::segment_position, m.get(EnvelopeMixer::segment_position) + k);
    ctx->r2 = xlate::n64_reg(at);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80022D94, 0x298, func_80022D94);

// Rate (f12 current gain, f14 target gain as doubles, samples sp+16,
// fraction address sp+20): v0 = the integer part of the per-8-sample
// multiplier that takes the gain to the target over the samples.
extern "C" void func_80022BC4(uint8_t* rdram, xlate_context* ctx) {
    double v = ctx->f12.d;
    double g = ctx->f14.d;
    const auto length = static_cast<int32_t>(stack_word(rdram, ctx, 0));
    const uint32_t fraction_at = stack_word(rdram, ctx, 1);
    // With no time to ramp, the multiplier is the largest possible for a rise and 0 for a fall, so
    // the gain meets its target at once. Equal gains count as a rise.
    if (length == 0) {
        const bool up = g >= v;
        xlate::wr_u16(rdram, fraction_at, up ? kRateMaxFraction : 0);
        ctx->r2 = up ? kRateMaxInteger : 0;
        return;
    }
    // Both gains are brought up to at least 1 where needed, so the quotient below is finite and
    // above 0 and has a logarithm.
    if (g < 1.0) {
        g = 1.0;
    }
    if (v <= 0.0) {
        v = 1.0;
    }
    // A length of 1024 samples gives 2^30 / 1024 = 1048576 steps.
    auto steps = static_cast<uint32_t>(xlate::trunc_w((1.0 / length) * kRateSteps));

    const StackFrame stack(ctx, kFrame);
    const uint32_t exponent_at = stack.at(kInSlot);
    // Splits the ratio of the gains into mantissa and exponent; a ratio of 4 becomes 0.5 and 3.
    ctx->f12.d = g / v;
    call(func_800229F8, rdram, ctx, 0, 0, exponent_at);
    const double mantissa = ctx->f0.d;
    const auto exponent = static_cast<int32_t>(xlate::rd_u32(rdram, exponent_at));

    // A mantissa of 0.75 gives 12 - 8 = index 4. The limits keep the table read in range whatever
    // the split returned.
    int32_t index = xlate::trunc_w(16.0 * mantissa) - kRateTableBias;
    index = index < 0 ? 0 : (index > 7 ? 7 : index);
    const double a = xlate::rd_f64(rdram, rom::kRateTable.address + 8 * static_cast<uint32_t>(index)) + exponent;
    // The base lies just above or below 1. For large N, (1 + c/N)^(N/length) is close to
    // e^(c/length), so raising it to the steps gives the multiplier for a single sample.
    double b = 1.0 + a * xlate::rd_f64(rdram, rom::kRateScale.address) / kRateSteps;
    double r = 1.0;
    // Raises b to the power of steps by squaring, one round for each binary digit instead of up to
    // 2^30 multiplications.
    for (; steps != 0; steps >>= 1) {
        if ((steps & 1) != 0) {
            r *= b;
        }
        b *= b;
    }
    // Three squarings make the eighth power, turning the multiplier for one sample into the one
    // for 8. A gain to be quadrupled over 64 samples takes 8 such steps of about 1.19 each.
    r *= r;
    r *= r;
    r *= r;
    // The whole part is returned, and the rest is scaled to a 16-bit fraction and stored through
    // the pointer.
    const int32_t integer = xlate::trunc_w(r);
    const double fraction = xlate::rd_f64(rdram, rom::kRateFractionScale.address) * (r - integer);
    xlate::wr_u16(rdram, fraction_at, static_cast<uint16_t>(xlate::trunc_w(fraction)));
    ctx->r2 = static_cast<uint16_t>(integer);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80022BC4, 0x1D0, func_80022BC4);

// Gain after a time (f12 gain, samples a1, rate integer a2, fraction a3):
// the rate applied once per whole 8 samples.
extern "C" void func_8002302C(uint8_t*, xlate_context* ctx) {
    const float gain = ctx->f12.fl;
    // Samples beyond the last whole 8 are dropped: 44 samples count as 5 steps, and fewer than 8
    // leave the gain as it was.
    int32_t k = static_cast<int32_t>(arg(ctx, 1)) >> 3;
    if (k == 0) {
        ctx->f0.fl = gain;
        return;
    }
    const auto integer = static_cast<int16_t>(arg(ctx, 2));
    const auto fraction = static_cast<uint16_t>(arg(ctx, 3));
    // Puts the 16.16 multiplier together, the integer half signed and the fraction unsigned: 1 and
    // 0x8000 give 1.5.
    float r = (static_cast<float>(static_cast<int32_t>(integer) << 16) + static_cast<float>(fraction)) / 65536.0f;
    float a = 1.0f;
    // Power by squaring: for 5 steps, binary 101, a collects r and then r^4. The limit of 32
    // rounds also ends the loop for a negative count, which shifts down to -1 and never reaches 0.
    for (int i = 0; i < 32; i++) {
        if ((k & 1) != 0) {
            a *= r;
        }
        k >>= 1;
        if (k == 0) {
            break;
        }
        r *= r;
    }
    ctx->f0.fl = gain * a;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002302C, 0xB0, func_8002302C);

// Mantissa in [0.5, 1) with the sign of f12 (double) and the exponent
// stored at a2; 0 gives 0 and exponent 0.
extern "C" void func_800229F8(uint8_t* rdram, xlate_context* ctx) {
    const double x = ctx->f12.d;
    int32_t exponent = 0;
    double a = x < 0.0 ? -x : x;
    // Zero has to skip the loops, as doubling it would never reach 0.5.
    if (x != 0.0) {
        // 4.0 is halved three times to 0.5, which gives exponent 3.
        while (a >= 1.0 && exponent < kExponentLimit) {
            a *= 0.5;
            exponent++;
        }
        // 0.1 is doubled three times to 0.8, which gives exponent -3. The smallest double needs
        // 1073 doublings, so the limit does not cut a finite number short.
        while (a < 0.5 && exponent > -kExponentLimit) {
            a += a;
            exponent--;
        }
    }
    xlate::wr_u32(rdram, arg(ctx, 2), static_cast<uint32_t>(exponent));
    ctx->f0.d = x == 0.0 ? 0.0 : (x < 0.0 ? -a : a);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800229F8, 0xEC, func_800229F8);

// f0 = f12 x 2^a2 (double), by halving or doubling.
extern "C" void func_800229D0(uint8_t*, xlate_context* ctx) {
    double x = ctx->f12.d;
    // The reverse of the split in func_800229F8: 0.5 with 3 gives 4.0. At most one of the two
    // loops runs, and an exponent of 0 leaves the number unchanged.
    for (auto k = static_cast<int32_t>(arg(ctx, 2)); k > 0; k--) {
        x += x;
    }
    for (auto k = static_cast<int32_t>(arg(ctx, 2)); k < 0; k++) {
        x *= 0.5;
    }
    ctx->f0.d = x;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800229D0, 0x28, func_800229D0);
