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

const uint8_t* objRenderMode(State& state, const uint8_t* c) {
    state.rsp->setObjRenderMode(GBI::w1(c));
    return c;
}

// Move word without the fog kind (8).
const uint8_t* s2dexMoveWord(State& state, const uint8_t* c) {
    return GBI::bitsW0(c, 0, 8) != 8 ? gbi::f3dMoveWord(state, c) : c;
}

// F3DEX2 numbering has the index in bits 16 to 23 rather than in the low byte, so the fog kind is
// tested there.
const uint8_t* s2dex2MoveWord(State& state, const uint8_t* c) {
    return GBI::bitsW0(c, 16, 8) != 8 ? gbi::f3dex2MoveWord(state, c) : c;
}

// A texture rectangle only when its half-word command follows; a list
// ending right after the rectangle has no such command.
template <uint32_t HalfOpcode>
const uint8_t* textureRectangleBeforeHalf(State& state, const uint8_t* c) {
    const uint8_t* end = stateRDRAM(state) + xlate::kRdramWindowSize;
    // The bounds test stands first so that the next command's opcode is read only when that
    // command lies inside the window. The third command is checked later, in
    // gbi::textureRectangle.
    if (c + 16 <= end && GBI::w0(c + 8) >> 24 == HalfOpcode) {
        return gbi::textureRectangle(state, c);
    }
    // Only the rectangle itself is skipped here; the walk goes on with the command right after it.
    return c;
}

// The low byte of the first word is the record's size less one: 0x17 gives 24 bytes. The mask
// drops the opcode and the carry, so 0xFF gives 0.
const uint8_t* objectLoad(State& state, const uint8_t* c) {
    state.rsp->loadObjectTexture(GBI::w1(c), (GBI::w0(c) + 1) & 0xFF);
    return c;
}

const uint8_t* copyBackground(State& state, const uint8_t* c) {
    state.rsp->drawCopyBackground(GBI::w1(c));
    return c;
}

const uint8_t* scaledBackground(State& state, const uint8_t* c) {
    state.rsp->drawScaledBackground(GBI::w1(c));
    return c;
}

void s2dexStart(State& state) {
    state.rsp->setObjRenderMode(0);
}

// Runs at task start and again at each microcode load, whereas s2dexStart is a task start hook
// only. It also clears the object state.
void s2dex2Reset(State& state) {
    state.rsp->setObjRenderMode(0);
    state.rsp->resetObjects();
}

// Sends the three image commands through the RSP in both sprite tables; setupRDP's handlers for
// these slots go straight to the RDP.
void common(GBI& gbi) {
    gbi.handlers[0xFD] = &gbi::setTextureImage;
    gbi.handlers[0xFE] = &gbi::setDepthImage;
    gbi.handlers[0xFF] = &gbi::setColorImage;
}

} // namespace

void setupS2DEX(GBI& gbi) {
    common(gbi);
    auto& h = gbi.handlers;
    h[0x00] = &gbi::extendedNoOp;
    h[0x01] = &scaledBackground;
    h[0x02] = &copyBackground;
    h[0xC1] = &objectLoad; // the four object texture loads
    h[0xC2] = &objectLoad;
    h[0xC3] = &objectLoad;
    h[0xC4] = &objectLoad;
    h[0xB1] = &objRenderMode;
    h[0x06] = &gbi::displayList;
    h[0xB8] = &gbi::endDisplayList;
    h[0xAF] = &gbi::loadMicrocode;
    h[0xBC] = &s2dexMoveWord;
    h[0xB9] = &gbi::f3dOtherModeL;
    h[0xBA] = &gbi::f3dOtherModeH;
    h[0xB4] = &gbi::rdpHalf1;
    h[0xB3] = &gbi::rdpHalf2;
    // The template argument has to be this table's own rdpHalf1 opcode, 0xB4 here and 0xE1 in
    // S2DEX2, or no rectangle would pass the test.
    h[0xE4] = &textureRectangleBeforeHalf<0xB4>;
    gbi.taskStartHook = &s2dexStart;
    // With no load hook, a microcode load in the middle of a task keeps the object render mode
    // that was set before it.
    gbi.microcodeLoadHook = nullptr;
    setF3DConstants(gbi);
}

void setupS2DEX2(GBI& gbi) {
    common(gbi);
    auto& h = gbi.handlers;
    h[0xE0] = &gbi::extendedNoOp;
    h[0x09] = &scaledBackground;
    h[0x0A] = &copyBackground;
    h[0x05] = &objectLoad;
    h[0x06] = &objectLoad;
    h[0x07] = &objectLoad;
    h[0x08] = &objectLoad;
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
    gbi.taskStartHook = &s2dex2Reset;
    gbi.microcodeLoadHook = &s2dex2Reset;
    // The constants follow the numbering this table shares with F3DEX2; setupS2DEX takes the F3D
    // set for the same reason.
    setF3DEX2Constants(gbi);
}

} // namespace Glint
