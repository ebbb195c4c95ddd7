// The stand-ins' few operations with a body, and what the interpreter reaches
// of the State through glint/interpreter_state.h.
#include <chrono>

#include "glint/application_seams.h"
#include "glint/shared_resources.h"

namespace Glint {

RasterShaderCache::RasterShaderCache(uint32_t compileThreadCount, uint32_t uberThreadCount)
    : compileThreadCount(compileThreadCount), uberThreadCount(uberThreadCount) {}

void RasterShaderCache::setup(strata::RenderDevice*, strata::RenderShaderFormat, const ShaderLibrary*,
                              const Multisampling& value) {
    multisampling = value;
    ++setupCalls;
}

TextureCache::TextureCache(RenderWorker*, RenderWorker*, uint32_t threadCount, const ShaderLibrary*)
    : threadCount(threadCount) {}

State::State(uint8_t* rdram, uint32_t* miInterrupt, void (*checkInterrupts)())
    : rdram(rdram), miInterrupt(miInterrupt), checkInterrupts(checkInterrupts) {}

void State::setup(const External& external) {
    ext = external;
    setUp = true;
}

void State::dpInterrupt() {
    *miInterrupt |= kDPInterrupt;
    checkInterrupts();
}

void State::spInterrupt() {
    *miInterrupt |= kSPInterrupt;
    checkInterrupts();
}

void State::updateScreen(const VIRegisters& registers, bool) {
    lastScreen = registers;
    ++screenUpdates;
}

SharedResources::~SharedResources() {
    interpolationTargets.clear();
    addressSet.clear();
    frameAddresses.clear();
    renderTargetManager.reset();
    framebufferManager.reset();
}

void SharedResources::setSwapChainSize(uint32_t width, uint32_t height) {
    std::lock_guard lock(mutex);
    if (width != swapChainWidth || height != swapChainHeight) {
        swapChainWidth = width;
        swapChainHeight = height;
        swapChainChanged = true;
    }
}

uint8_t* stateRDRAM(State& state) {
    return state.rdram;
}

DisplayListStack& stateDisplayListStack(State& state) {
    return state.displayListStack;
}

RDPListState& stateRDPListState(State& state) {
    return state.rdp;
}

namespace {
uint64_t nowNanoseconds() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
} // namespace

void stateStartProfiling(State& state) {
    state.profilingStart = nowNanoseconds();
}

double stateEndProfiling(State& state) {
    state.profilingTotalMs += static_cast<double>(nowNanoseconds() - state.profilingStart) / 1e6;
    return state.profilingTotalMs;
}

void stateBeginDisplayList(State& state, uint32_t listAddress) {
    state.displayListAddress = listAddress;
    ++state.displayListCounter;
}

// The framebuffer checks, draw calls and RSP tables belong to the State's
// own models, which this record does not have.
void stateCheckFramebufferRAM(State&) {}

void stateFlush(State&) {}

void stateSetRSPGBI(State&, const GBI&) {}

} // namespace Glint
