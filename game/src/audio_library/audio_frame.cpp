// The audio frame: once per retrace the audio manager asks for N stereo
// samples. Every client due inside the frame runs first, at the frame's
// start; then the OutputDriver is pulled chunk by chunk, each chunk opening
// with a segment command and landing right behind the one before, inside
// the audio manager's list buffer (list_room.h).
#include <cstdio>

#include "commands.h"
#include "game/audio_library/addresses.h"
#include "game/audio_library/synthesizer.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/audio_records.h"
#include "game/rom_data.h"
#include "list_room.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/function_lookup.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::audiolib;

namespace {

constexpr uint32_t kFrameSize = 0x38;
constexpr uint32_t kCursorSlot = 0x30; // the 16-bit DMEM cursor the pulls share
constexpr uint32_t kSampleStepMask = 15;
constexpr int32_t kNoDifference = 0x7FFFFFFF;
constexpr uint32_t kBytesPerSample = 4; // a stereo pair of 16-bit samples
constexpr uint32_t kCommandShift = 3;   // 8 bytes per command

// The client whose sample time lies soonest after the current count; of
// equals the one nearer the head.
uint32_t due_client(const uint8_t* rdram, uint32_t synth) {
    const int32_t now = xlate::read(rdram, synth, Synthesizer::sample_count);
    int32_t best = kNoDifference;
    uint32_t chosen = 0;
    for (uint32_t c = xlate::read(rdram, synth, Synthesizer::clients); c != 0;
         c = xlate::read(rdram, c, SynthClient::next)) {
        const auto difference = static_cast<int32_t>(
            static_cast<uint32_t>(xlate::read(rdram, c, SynthClient::sample_time)) - static_cast<uint32_t>(now));
        if (difference < best) {
            best = difference;
            chosen = c;
        }
    }
    return chosen;
}

// Microseconds to samples with the frame's own constant, rounded, not cut.
int32_t client_samples(const uint8_t* rdram, uint32_t synth, int32_t microseconds) {
    const float product =
        static_cast<float>(xlate::read(rdram, synth, Synthesizer::output_rate)) * static_cast<float>(microseconds);
    const double per_second = xlate::rd_f64(rdram, rom::kFrameMicrosecondsPerSecond.address);
    return xlate::trunc_w(static_cast<float>(static_cast<double>(product) / per_second + 0.5));
}

int32_t parameter_time(const uint8_t* rdram, uint32_t synth) {
    return xlate::read(rdram, synth, Synthesizer::parameter_time);
}
void round_parameter_time(uint8_t* rdram, uint32_t synth) {
    const auto t = static_cast<uint32_t>(parameter_time(rdram, synth)) & ~kSampleStepMask;
    xlate::write(rdram, synth, Synthesizer::parameter_time, static_cast<int32_t>(t));
}
void choose_client(uint8_t* rdram, uint32_t synth, uint32_t client) {
    xlate::write(rdram, synth, Synthesizer::parameter_time, xlate::read(rdram, client, SynthClient::sample_time));
}
// parameter time - current count, as the game's 32-bit subtraction.
int32_t ahead(const uint8_t* rdram, uint32_t synth) {
    return static_cast<int32_t>(static_cast<uint32_t>(parameter_time(rdram, synth)) -
                                static_cast<uint32_t>(xlate::read(rdram, synth, Synthesizer::sample_count)));
}

// Runs the clients due before the frame's end, each as often as it asks.
void run_clients(uint8_t* rdram, xlate_context* ctx, uint32_t synth, int32_t samples) {
    uint32_t client = due_client(rdram, synth);
    if (client == 0) {
        return; // every client 2^31 - 1 samples away: none is due
    }
    choose_client(rdram, synth, client);
    while (ahead(rdram, synth) < samples) {
        round_parameter_time(rdram, synth);
        xlate_func_t* handler = xlate::get_function(xlate::read(rdram, client, SynthClient::handler));
        const auto microseconds = static_cast<int32_t>(call(handler, rdram, ctx, client));
        const int32_t delay = client_samples(rdram, synth, microseconds);
        const uint32_t next =
            static_cast<uint32_t>(xlate::read(rdram, client, SynthClient::sample_time)) + static_cast<uint32_t>(delay);
        xlate::write(rdram, client, SynthClient::sample_time, static_cast<int32_t>(next));
        client = due_client(rdram, synth);
        if (client == 0) {
            return;
        }
        choose_client(rdram, synth, client);
    }
}

// The room of one frame's list: the audio manager's buffer from the list's
// start. A frame that leaves nothing out lets the next full one say so again.
class FrameRoom {
public:
    explicit FrameRoom(uint32_t list) : room_(list_room()) {
        room_.end = list + engine::kAudioCommandListSize;
        room_.left_out = false;
    }
    ~FrameRoom() {
        if (!room_.left_out) {
            room_.said = false;
        }
        room_.end = 0;
    }
    FrameRoom(const FrameRoom&) = delete;
    FrameRoom& operator=(const FrameRoom&) = delete;

    // Before a chunk with `chunks` to go, this one included: false when the
    // chunk's own commands no longer fit; otherwise the voices get what the
    // fixed commands of these chunks leave.
    bool open_chunk(uint32_t at, uint32_t fixed_bytes, uint32_t chunks) {
        if (at > room_.end || fixed_bytes > room_.end - at) {
            leave_out(room_);
            return false;
        }
        const uint64_t reserve = uint64_t{fixed_bytes} * chunks;
        room_.voice_limit = reserve <= room_.end - at ? room_.end - static_cast<uint32_t>(reserve) : at;
        return true;
    }

private:
    ListRoom& room_;
};

} // namespace

ListRoom& brx::audiolib::list_room() {
    thread_local ListRoom room;
    return room;
}

void brx::audiolib::leave_out(ListRoom& room) {
    room.left_out = true;
    if (!room.said) {
        room.said = true;
        std::fprintf(stderr, "[brx] audio: the command list ending at 0x%08X is full; commands are left out\n",
                     room.end);
    }
}

// Audio frame (list a0, count address a1, output a2, samples a3). The game
// writes every chunk whole however long the list grows; ours stays inside
// the list buffer, leaving out voices (or, past them, whole chunks) that
// would not fit.
extern "C" void func_80016D48(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t list = arg(ctx, 0);
    const uint32_t count_address = arg(ctx, 1);
    uint32_t output = arg(ctx, 2);
    const auto samples = static_cast<int32_t>(arg(ctx, 3));
    const uint32_t synth = xlate::rd_u32(rdram, kSynthesizerWord);
    const StackFrame stack(ctx, kFrameSize);
    const uint32_t cursor = stack.at(kCursorSlot);
    xlate::wr_u16(rdram, cursor, 0);

    if (xlate::read(rdram, synth, Synthesizer::clients) == 0) {
        xlate::wr_u32(rdram, count_address, 0);
        ctx->r2 = xlate::n64_reg(list);
        return;
    }
    run_clients(rdram, ctx, synth, samples);
    round_parameter_time(rdram, synth);

    uint32_t at = list;
    const uint32_t driver = xlate::read(rdram, synth, Synthesizer::output);
    FrameRoom room(list);
    const uint32_t fixed_bytes = kCommandBytes * chunk_commands_bound(rdram, synth);
    for (int32_t remaining = samples; remaining > 0;) {
        const int32_t chunk = xlate::read(rdram, synth, Synthesizer::chunk_samples);
        const int32_t n = chunk < remaining ? chunk : remaining;
        if (n <= 0) {
            break; // a chunk size of 0 or less would never end the frame
        }
        const auto chunks = static_cast<uint32_t>((remaining - 1) / chunk + 1);
        if (!room.open_chunk(at, fixed_bytes, chunks)) {
            break;
        }
        at = put_command(rdram, at, audio_ucode::cmd_set_segment(0, 0));
        set_parameter(rdram, ctx, driver, ParamCode::set_output, output);
        const int32_t now = xlate::read(rdram, synth, Synthesizer::sample_count);
        at = pull_driver(rdram, ctx, stack, driver, cursor, n, now, at);
        remaining -= n;
        output += kBytesPerSample * static_cast<uint32_t>(n);
        xlate::write(rdram, synth, Synthesizer::sample_count,
                     static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(n)));
    }
    xlate::wr_u32(rdram, count_address, static_cast<uint32_t>(static_cast<int32_t>(at - list) >> kCommandShift));
    call(func_80016C98, rdram, ctx, synth);
    ctx->r2 = xlate::n64_reg(at);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016D48, 0x298, func_80016D48);
