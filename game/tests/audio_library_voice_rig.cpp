/*
 * Sets up sample playback in simulated RDRAM and lets tests drive the game's loader, resampler and
 * envelope mixer one call at a time. The constructor prepares the sample cache and the heap,
 * builds the three drivers from that heap and chains them by source. Tests then lay wave and
 * update records at fixed addresses, send them with parameter() and read back command words
 * through pull(). Every call shares the rig's `ram` and `ctx`, while the probe's records are
 * static and shared between rigs.
 */
#include "audio_library_voice_rig.h"

#include "audio_library_routines.h"
#include "game/audio_library/addresses.h"
#include "game/audio_library/drivers.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/audio_library/voice_driver_records.h"
#include "game/audio_library/voice_drivers.h"
#include "game/calling.h"
#include "game/engine/audio_manager.h"
#include "game/engine/audio_records.h"
#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "xlate/os_wrappers.h"
#include "xlate/overlays.h"
#include "xlate/rom_image.h"

namespace brx::test {

namespace {

using namespace brx::audiolib;
using namespace brx::engine;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kStack = 0x807F0000;

// These two addresses are only keys for the function table: the constructor maps host functions to
// them, so a driver record can hold them like game code pointers.
constexpr uint32_t kProbePull = 0x805A0100;
constexpr uint32_t kProbeParameters = 0x805A0110;

// Returns the list pointer it was given on the stack, unchanged. The caller therefore sees an end
// equal to its start, which means no commands were written.
void probe_pull(uint8_t* rdram, xlate_context* ctx) {
    VoiceRig::probe_pulls().push_back(static_cast<int32_t>(brx::arg(ctx, 2)));
    ctx->r2 = xlate::n64_reg(brx::stack_word(rdram, ctx, 0));
}
void probe_parameter_handler(uint8_t*, xlate_context* ctx) {
    VoiceRig::probe_parameters().emplace_back(brx::arg(ctx, 1), brx::arg(ctx, 2));
    ctx->r2 = 0;
}

} // namespace

void install_sample_cache(xlate::test::Rdram& ram, xlate_context& ctx, std::vector<uint8_t> rom,
                          uint32_t line_buffers) {
    xlate::overlays::add_loaded_function(kReadFactory, func_80004AB8);
    xlate::overlays::add_loaded_function(kSampleReadCallback, func_80004934);
    xlate::set_rom_contents(std::move(rom));
    kestrel::osCreateMesgQueue(ram, kSampleReadQueue, kSampleReadSlots, kSampleReadCapacity);
    ram.set_u32(kAudioCartHandleWord, call(xlate::os::osCartRomInit, ram, ctx, {}).v0_u32());
    // Links the lines both ways in index order, with 0 ending the list at each end. Line i owns
    // the buffer at line_buffers + i * kSampleCacheLineBytes, so the buffers never overlap.
    for (uint32_t i = 0; i < kSampleCacheLineCount; i++) {
        const uint32_t l = kSampleCacheLineBlock.at(i);
        xlate::write(ram, l, SampleCacheLine::next,
                     i + 1 < kSampleCacheLineCount ? kSampleCacheLineBlock.at(i + 1) : 0);
        xlate::write(ram, l, SampleCacheLine::previous, i > 0 ? kSampleCacheLineBlock.at(i - 1) : 0);
        xlate::write(ram, l, SampleCacheLine::buffer, line_buffers + i * kSampleCacheLineBytes);
    }
}

void drain_sample_reads(uint8_t* rdram) {
    const uint32_t slot = 0x807E0000;
    // The round limit keeps a message that stays pending from hanging the test. Each round empties
    // the queue with non-blocking receives before more messages are delivered.
    for (int round = 0; round < 64 && kestrel::pending_external_messages() > 0; round++) {
        kestrel::deliver_external_messages(rdram);
        while (kestrel::mesg_recv(rdram, kSampleReadQueue, slot, false)) {
        }
    }
}

// The order matters: the heap must be initialised before the three driver set-ups that are handed
// kHeap, and the drivers must exist before parameter() can look up their handlers.
VoiceRig::VoiceRig(std::vector<uint8_t> rom) {
    install_audio_library();
    ctx.r29 = kStack;
    install_sample_cache(ram, ctx, std::move(rom), kLineBuffers);
    call(func_80013D60, ram, ctx, regs(sx(kHeap), sx(kHeapArea), kHeapBytes));
    xlate::overlays::add_loaded_function(kProbePull, probe_pull);
    xlate::overlays::add_loaded_function(kProbeParameters, probe_parameter_handler);
    // The vectors outlive any one rig, so a new rig clears what an earlier test recorded.
    probe_pulls().clear();
    probe_parameters().clear();
    ram.set_u32(kSynthesizerWord, kSynth);
    call(func_80021364, ram, ctx, regs(sx(loader()), sx(kReadFactory), sx(kHeap)));
    call(func_800212DC, ram, ctx, regs(sx(resampler()), sx(kHeap)));
    call(func_8002140C, ram, ctx, regs(sx(mixer()), sx(kHeap)));
    // Joins the chain from the far end: the resampler reads from the loader, and the mixer from
    // the resampler.
    parameter(resampler(), static_cast<uint32_t>(ParamCode::set_source), loader());
    parameter(mixer(), static_cast<uint32_t>(ParamCode::set_source), resampler());
}

// Pending messages are held outside this rig's RDRAM, so they are drained while `ram` still exists
// and cannot reach a later test.
VoiceRig::~VoiceRig() {
    drain_sample_reads(ram);
}

uint32_t VoiceRig::probe() {
    call(func_800263F0, ram, ctx, regs(sx(kProbe), sx(kProbePull), sx(kProbeParameters), 0));
    return kProbe;
}
std::vector<int32_t>& VoiceRig::probe_pulls() {
    static std::vector<int32_t> pulls;
    return pulls;
}
std::vector<std::pair<uint32_t, uint32_t>>& VoiceRig::probe_parameters() {
    static std::vector<std::pair<uint32_t, uint32_t>> parameters;
    return parameters;
}

// Clearing the record first also resets its link, so an index must not be reused while its update
// is still queued. Index 2 gives 0x80630040. Data words beyond the record's array are dropped.
uint32_t VoiceRig::update(uint32_t index, int32_t delta, uint32_t type, std::vector<uint32_t> data) {
    const uint32_t u = kUpdates + 0x20 * index;
    ram.fill(u, ParamUpdate::size, 0);
    xlate::write(ram, u, ParamUpdate::delta, delta);
    xlate::write(ram, u, ParamUpdate::type, static_cast<int16_t>(type));
    for (uint32_t i = 0; i < data.size() && i < ParamUpdate::data.count; i++) {
        xlate::write(ram, u, ParamUpdate::data, i, data[i]);
    }
    return u;
}

void VoiceRig::queue(uint32_t u) {
    parameter(mixer(), static_cast<uint32_t>(ParamCode::add_update), u);
}

// The drivers are embedded in the PhysicalVoice record, so their addresses are fixed offsets from
// kVoice and need no lookup.
uint32_t VoiceRig::loader() const {
    return PhysicalVoice::loader.at(kVoice);
}
uint32_t VoiceRig::resampler() const {
    return PhysicalVoice::resampler.at(kVoice);
}
uint32_t VoiceRig::mixer() const {
    return PhysicalVoice::mixer.at(kVoice);
}

// Slot 3 puts the table at 0x80590300, its loop at 0x80590320 and its book at 0x80590360. Both
// side records are always written, but the table points to them only when `looped` or `adpcm` is
// set; a non-zero loop_count alone adds no loop.
uint32_t VoiceRig::wave(uint32_t slot, const Wave& w) {
    const uint32_t table = kWaves + 0x100 * slot;
    const uint32_t loop = table + 0x20;
    const uint32_t book = table + 0x60;
    xlate::write(ram, table, WaveTable::base, w.base);
    xlate::write(ram, table, WaveTable::length, w.length);
    xlate::write(ram, table, WaveTable::type, w.adpcm ? WaveType::adpcm : WaveType::raw16);
    xlate::write(ram, table, WaveTable::loop, w.looped ? loop : 0);
    xlate::write(ram, table, WaveTable::book, w.adpcm ? book : 0);
    xlate::write(ram, loop, WaveLoop::start, w.loop_start);
    xlate::write(ram, loop, WaveLoop::end, w.loop_end);
    xlate::write(ram, loop, WaveLoop::count, w.loop_count);
    // Gives each state word its own value, so a test can tell which word was loaded: the one at
    // offset 8 reads 0xA0A00008.
    for (uint32_t i = 0; i < kAdpcmStateBytes; i += 4) {
        ram.set_u32(loop + kAdpcmLoopStateOffset + i, 0xA0A00000 + i);
    }
    xlate::write(ram, book, CodeBook::order, w.order);
    xlate::write(ram, book, CodeBook::predictors, w.predictors);
    return table;
}

// The handler comes from the driver's own record, so the same call works for the real drivers and
// the probe.
void VoiceRig::parameter(uint32_t driver, uint32_t code, uint32_t value) {
    call(xlate::get_function(xlate::read(ram, driver, DriverNode::parameters)), ram, ctx,
         regs(sx(driver), code, sx(value)));
}

// The list address is the fifth argument and so goes on the stack. The driver returns the end of
// what it wrote; at 8 bytes a command, an end of kList + 24 yields three commands. The size cap
// bounds the copy if that end is far off.
std::vector<audio_ucode::AudioCommand> VoiceRig::pull(uint32_t driver, int32_t samples, uint16_t at, int32_t offset) {
    ram.set_u16(kCursor, at);
    xlate::test::CallArgs args =
        regs(sx(driver), sx(kCursor), static_cast<uint32_t>(samples), static_cast<uint32_t>(offset));
    args.stack = {kList};
    args.sp = kStack;
    const uint32_t end = call(xlate::get_function(xlate::read(ram, driver, DriverNode::pull)), ram, ctx, args).v0_u32();
    std::vector<audio_ucode::AudioCommand> out;
    for (uint32_t p = kList; p < end && out.size() < 4096; p += 8) {
        out.push_back({ram.u32(p), ram.u32(p + 4)});
    }
    return out;
}

uint16_t VoiceRig::cursor() const {
    return ram.u16(kCursor);
}

// Searches the used lines for the one whose ROM range holds `rom`. A byte 0x10 into a line
// buffered at 0x80500000 gives 0x00500010, as the mask strips the segment bits. Returns 0 when no
// line holds it.
uint32_t VoiceRig::cached(uint32_t rom) const {
    for (uint32_t l = xlate::read(ram, kSampleCacheState, SampleCacheState::used); l != 0;
         l = xlate::read(ram, l, SampleCacheLine::next)) {
        const uint32_t start = xlate::read(ram, l, SampleCacheLine::rom);
        if (rom >= start && rom < start + kSampleCacheLineBytes) {
            return (xlate::read(ram, l, SampleCacheLine::buffer) + rom - start) & 0x1FFFFFFF;
        }
    }
    return 0;
}

} // namespace brx::test
