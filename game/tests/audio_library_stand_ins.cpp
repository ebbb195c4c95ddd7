#include "audio_library_stand_ins.h"

#include <algorithm>
#include <iterator>

#include "game/audio_library/addresses.h"
#include "game/audio_library/driver_records.h"
#include "game/audio_library/drivers.h"
#include "game/audio_library/heap.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/audio_records.h"
#include "xlate/code_registry.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"

namespace brx::test {

namespace {

using namespace brx::audiolib;

// The real set-ups' state blocks: the loader's decoder and loop states, the
// resampler's and the mixer's states.
constexpr uint32_t kLoaderStateBytes = 32;
constexpr uint32_t kResamplerStateBytes = 32;
constexpr uint32_t kMixerStateBytes = 80;
// Where the real records keep what the stand-ins set.
constexpr uint32_t kLoaderDmaFunction = 0x30;
constexpr uint32_t kLoaderDmaState = 0x34;
constexpr uint32_t kStandInFrame = 0x20;

uint32_t take(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t heap, uint32_t bytes) {
    stack.set_argument(rdram, 0, bytes);
    return call(func_80013FC0, rdram, ctx, 0, 0, heap, 1);
}

void header(uint8_t* rdram, xlate_context* ctx, uint32_t node, uint32_t pull, uint32_t parameters, DriverKind kind) {
    call(func_800263F0, rdram, ctx, node, pull, parameters, static_cast<uint32_t>(kind));
}

// Code 1 sets the source; the rest waits for the real handlers.
void source_only(uint8_t* rdram, xlate_context* ctx) {
    if (static_cast<ParamCode>(arg(ctx, 1)) == ParamCode::set_source) {
        xlate::write(rdram, arg(ctx, 0), DriverNode::source, arg(ctx, 2));
    }
    ctx->r2 = 0;
}

} // namespace

// Sample loader set-up stand-in (loader, DMA maker, heap).
static void stand_in_func_80021364(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t loader = arg(ctx, 0);
    const uint32_t maker = arg(ctx, 1);
    const uint32_t heap = arg(ctx, 2);
    const StackFrame stack(ctx, kStandInFrame);
    header(rdram, ctx, loader, kLoaderPull, kLoaderParameters, DriverKind::sample_loader);
    take(rdram, ctx, stack, heap, kLoaderStateBytes);
    take(rdram, ctx, stack, heap, kLoaderStateBytes);
    const uint32_t dma = call(xlate::get_function(maker), rdram, ctx, loader + kLoaderDmaState);
    xlate::wr_u32(rdram, loader + kLoaderDmaFunction, dma);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, kLoaderSetUp, 0, stand_in_func_80021364);

// Sample loader parameters stand-in: it ignores set source like the real one.
static void stand_in_func_80021B80(uint8_t*, xlate_context* ctx) {
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, kLoaderParameters, 0, stand_in_func_80021B80);

// Resampler set-up stand-in (resampler, heap).
static void stand_in_func_800212DC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t resampler = arg(ctx, 0);
    const uint32_t heap = arg(ctx, 1);
    const StackFrame stack(ctx, kStandInFrame);
    header(rdram, ctx, resampler, kResamplerPull, kResamplerParameters, DriverKind::resampler);
    take(rdram, ctx, stack, heap, kResamplerStateBytes);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, kResamplerSetUp, 0, stand_in_func_800212DC);

static void stand_in_func_800226D0(uint8_t* rdram, xlate_context* ctx) {
    source_only(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, kResamplerParameters, 0, stand_in_func_800226D0);

// Envelope mixer set-up stand-in (mixer, heap).
static void stand_in_func_8002140C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t mixer = arg(ctx, 0);
    const uint32_t heap = arg(ctx, 1);
    const StackFrame stack(ctx, kStandInFrame);
    header(rdram, ctx, mixer, kMixerPull, kMixerParameters, DriverKind::envelope_mixer);
    take(rdram, ctx, stack, heap, kMixerStateBytes);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, kMixerSetUp, 0, stand_in_func_8002140C);

static void stand_in_func_80022AE4(uint8_t* rdram, xlate_context* ctx) {
    source_only(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, kMixerParameters, 0, stand_in_func_80022AE4);

// Envelope mixer pull stand-in: a stopped voice adds nothing to the list.
static void stand_in_func_800230DC(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(stack_word(rdram, ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, kMixerPull, 0, stand_in_func_800230DC);

// Client-list clear stand-in (synthesizer).
static void stand_in_func_8001ED50(uint8_t* rdram, xlate_context* ctx) {
    xlate::write(rdram, arg(ctx, 0), engine::Synthesizer::clients, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, kClientListClear, 0, stand_in_func_8001ED50);

namespace {

// The DMA maker a test config names: stores a state word, returns the
// function.
void dma_maker(uint8_t* rdram, xlate_context* ctx) {
    xlate::wr_u32(rdram, arg(ctx, 0), 0x5A5A0000);
    ctx->r2 = xlate::n64_reg(kDmaFunction);
}

constexpr uint32_t kLibraryRoutines[] = {
    // heap and lists
    0x80013D60, 0x80013FC0, 0x80013F00, 0x80013F30, 0x80014020,
    // event queues
    0x8002096C, 0x800207BC, 0x800208E0, 0x800206A0, 0x8002074C, 0x80026370,
    // synthesizer and frame
    0x80013F8C, 0x80013F54, 0x80016FE0, 0x80016D48, 0x80016C08, 0x80016D10, 0x80016CF8, 0x80016C60, 0x80016C98,
    0x80016C00, 0x80016D40,
    // drivers
    0x800263F0, 0x800211F0, 0x80021234, 0x80021288, 0x80023774, 0x80023740, 0x80021A60, 0x80021A30, 0x80023660,
    0x80023630, 0x80026360,
    // the voice side: stand-ins until translated
    kLoaderSetUp, kLoaderParameters, kResamplerSetUp, kResamplerParameters, kMixerSetUp, kMixerParameters, kMixerPull,
    kClientListClear};

} // namespace

void install_audio_library() {
    for (const xlate::CodeRegistration* r = xlate::registered_code(); r != nullptr; r = r->next) {
        if (std::find(std::begin(kLibraryRoutines), std::end(kLibraryRoutines), r->address) !=
            std::end(kLibraryRoutines)) {
            xlate::overlays::add_loaded_function(r->address, r->func);
        }
    }
    xlate::overlays::add_loaded_function(kDmaMaker, dma_maker);
}

} // namespace brx::test
