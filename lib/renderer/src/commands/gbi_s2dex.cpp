// S2DEX and S2DEX2: the sprite microcodes, numbered like F3D and F3DEX2
// respectively for what they share with them.
#include "commands/gbi_handlers.h"
#include "commands/gbi_tables.h"
#include "interpreter/gbi_manager.h"
#include "rsp_rdp/rsp.h"
#include "state/state.h"
#include "xlate/rdram.h"

namespace Glint {
namespace {

constexpr uint32_t kS2DEX = static_cast<uint32_t>(GBIFamily::S2DEX);
constexpr uint32_t kS2DEX2 = static_cast<uint32_t>(GBIFamily::S2DEX2);

void objRenderMode(State& state, const uint8_t*& c) {
    state.rsp->setObjRenderMode(GBI::w1(c));
}

// Move word without the fog kind (8).
void s2dexMoveWord(State& state, const uint8_t*& c) {
    if (GBI::bitsW0(c, 0, 8) != 8) {
        gbi::f3dMoveWord(state, c);
    }
}

void s2dex2MoveWord(State& state, const uint8_t*& c) {
    if (GBI::bitsW0(c, 16, 8) != 8) {
        gbi::f3dex2MoveWord(state, c);
    }
}

// A texture rectangle only when its half-word command follows; a list
// ending right after the rectangle has no such command.
template <uint32_t HalfOpcode>
void textureRectangleBeforeHalf(State& state, const uint8_t*& c) {
    const uint8_t* end = stateRDRAM(state) + xlate::kRdramWindowSize;
    if (c + 16 <= end && GBI::w0(c + 8) >> 24 == HalfOpcode) {
        gbi::textureRectangle(state, c);
    }
}

void s2dexStart(State& state) {
    state.rsp->setObjRenderMode(0);
}

void common(GBI& gbi) {
    gbi.handlers[0xFD] = &gbi::setTextureImage;
    gbi.handlers[0xFE] = &gbi::setDepthImage;
    gbi.handlers[0xFF] = &gbi::setColorImage;
}

} // namespace

void setupS2DEX(GBI& gbi) {
    common(gbi);
    auto& h = gbi.handlers;
    h[0x00] = GBIManager::getDefaultExtendedCallback();
    h[0x01] = &gbi::notYet<0x01, kS2DEX>; // scaled background
    h[0x02] = &gbi::notYet<0x02, kS2DEX>; // copied background
    h[0xC1] = &gbi::notYet<0xC1, kS2DEX>; // object texture loads
    h[0xC2] = &gbi::notYet<0xC2, kS2DEX>;
    h[0xC3] = &gbi::notYet<0xC3, kS2DEX>;
    h[0xC4] = &gbi::notYet<0xC4, kS2DEX>;
    h[0xB1] = &objRenderMode;
    h[0x06] = &gbi::displayList;
    h[0xB8] = &gbi::endDisplayList;
    h[0xAF] = &gbi::loadMicrocode;
    h[0xBC] = &s2dexMoveWord;
    h[0xB9] = &gbi::f3dOtherModeL;
    h[0xBA] = &gbi::f3dOtherModeH;
    h[0xB4] = &gbi::rdpHalf1;
    h[0xB3] = &gbi::rdpHalf2;
    h[0xE4] = &textureRectangleBeforeHalf<0xB4>;
    gbi.taskStartHook = &s2dexStart;
    gbi.microcodeLoadHook = nullptr;
    setF3DConstants(gbi);
}

void setupS2DEX2(GBI& gbi) {
    common(gbi);
    auto& h = gbi.handlers;
    h[0xE0] = GBIManager::getDefaultExtendedCallback();
    h[0x09] = &gbi::notYet<0x09, kS2DEX2>; // scaled background
    h[0x0A] = &gbi::notYet<0x0A, kS2DEX2>; // copied background
    h[0x05] = &gbi::notYet<0x05, kS2DEX2>; // object texture loads
    h[0x06] = &gbi::notYet<0x06, kS2DEX2>;
    h[0x07] = &gbi::notYet<0x07, kS2DEX2>;
    h[0x08] = &gbi::notYet<0x08, kS2DEX2>;
    h[0x0B] = &objRenderMode;
    h[0xDE] = &gbi::displayList;
    h[0xDF] = &gbi::endDisplayList;
    h[0xDD] = &gbi::loadMicrocode;
    h[0xDB] = &s2dex2MoveWord;
    h[0xE2] = &gbi::f3dex2OtherModeL;
    h[0xE3] = &gbi::f3dex2OtherModeH;
    h[0xE1] = &gbi::rdpHalf1;
    h[0xF1] = &gbi::rdpHalf2;
    h[0xEF] = &gbi::rspOtherMode;
    h[0xE4] = &textureRectangleBeforeHalf<0xE1>;
    // The object buffer and status words have no model yet; the render mode
    // is all there is to reset.
    gbi.taskStartHook = &s2dexStart;
    gbi.microcodeLoadHook = &s2dexStart;
    setF3DEX2Constants(gbi);
}

} // namespace Glint
