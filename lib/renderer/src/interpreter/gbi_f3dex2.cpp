// F3DEX2 and its variants F3DZEX2 and L3DEX2: RSP commands from 0x01 up
// and from 0xD5 up, beside the RDP commands.
#include "glint/gbi_manager.h"
#include "glint/gbi_tables.h"
#include "glint/interpreter.h"
#include "glint/rsp.h"
#include "glint/state.h"
#include "interpreter/gbi_handlers.h"

namespace Glint {
namespace {

constexpr uint32_t kF3DEX2 = static_cast<uint32_t>(GBIFamily::F3DEX2);
constexpr uint32_t kF3DZEX2 = static_cast<uint32_t>(GBIFamily::F3DZEX2);

RSP& rsp(State& state) {
    return *state.rsp;
}

// Acts only when the low byte of w0 is 1 and the current microcode has its H flag set. Without an
// interpreter or a current table it does nothing.
void special1(State& state, const uint8_t*& c) {
    const Interpreter* interpreter = state.external.interpreter;
    const GBI* gbi = interpreter != nullptr ? interpreter->currentGBI() : nullptr;
    // The H flag is the top byte that fillRecord packs into flags: 0x01000000 passes this test,
    // 0x00010000 does not.
    if (GBI::bitsW0(c, 0, 8) == 1 && gbi != nullptr && GBI::bits(gbi->flags, 24, 8) != 0) {
        rsp(state).computeModelViewProjection();
    }
}

// w1 counts bytes and a matrix takes 64, so 128 pops two. A value below 64 asks for none.
void popMatrix(State& state, const uint8_t*& c) {
    rsp(state).popMatrix(GBI::w1(c) >> 6);
}

// One command carries both operands, the low 24 bits of w0 and the whole of w1, where F3D has
// separate clear and set commands.
void geometryMode(State& state, const uint8_t*& c) {
    rsp(state).modifyGeometryMode(GBI::bitsW0(c, 0, 24), GBI::w1(c));
}

// The microcode's push bit means "no push"; the map's push value turns it
// into the model's numbering.
void matrix(State& state, const uint8_t*& c) {
    // With a mask of 1, parameter 0x00 becomes 0x01 and 0x01 becomes 0x00, while the other bits
    // pass through.
    rsp(state).matrix(GBI::w1(c), static_cast<uint8_t>(GBI::bitsW0(c, 0, 8) ^ rsp(state).matrixPushMask));
}

// The index is in bits 16 to 23 of w0 and the offset in the low 16 bits. Unlisted indices are
// ignored.
void moveWord(State& state, const uint8_t*& c) {
    const uint32_t offset = GBI::bitsW0(c, 0, 16);
    const uint32_t value = GBI::w1(c);
    switch (GBI::bitsW0(c, 16, 8)) {
        case 0:
            rsp(state).writeMatrixWord(static_cast<uint16_t>(offset), value);
            break;
        case 2:
            gbi::notYet<0xDB, 2, kF3DEX2>(state, c); // light count
            break;
        case 4:
            rsp(state).setClipRatio(((offset - 4) >> 3) & 0xFF, static_cast<int16_t>(value & 0xFFFF));
            break;
        case 6:
            // Bits 2 to 5 are the offset divided by 4, so offset 0x18 selects segment 6.
            rsp(state).setSegment(GBI::bitsW0(c, 2, 4), value);
            break;
        case 8:
            gbi::notYet<0xDB, 8, kF3DEX2>(state, c); // fog
            break;
        case 10:
            gbi::notYet<0xDB, 10, kF3DEX2>(state, c); // light colour
            break;
        case 12:
            // The sense is inverted: a value of zero marks the combined matrix as changed, and any
            // other value marks it as unchanged.
            rsp(state).setModelViewProjectionChanged(value == 0);
            break;
        default:
            break;
    }
}

void moveMemory(State& state, const uint8_t*& c) {
    switch (GBI::bitsW0(c, 0, 8)) {
        case 8:
            rsp(state).setViewport(GBI::w1(c));
            break;
        case 10:
            gbi::notYet<0xDC, 10, kF3DEX2>(state, c); // look-at vectors and lights
            break;
        case 14:
            // One command covers the whole matrix here, so unlike in F3D the command pointer isn't
            // moved.
            rsp(state).forceMatrix(GBI::w1(c));
            break;
        default:
            break;
    }
}

// Length is the field plus one; a shift that would leave the word is 0.
void otherModeBits(const uint8_t* c, uint32_t& shift, uint32_t& length) {
    const uint32_t field = GBI::bitsW0(c, 0, 8);
    // The position counts down from the top of the word. A field of 1 at position 10 gives shift
    // 20 and length 2. The sum is signed so that a field of 31 at position 8 gives -8, which
    // becomes 0, and doesn't wrap.
    const int32_t s = 31 - static_cast<int32_t>(field) - static_cast<int32_t>(GBI::bitsW0(c, 8, 8));
    length = field + 1;
    shift = s > 0 ? static_cast<uint32_t>(s) : 0;
}

void setOtherModeL(State& state, const uint8_t*& c) {
    uint32_t shift, length;
    otherModeBits(c, shift, length);
    rsp(state).setOtherModeL(shift, length, GBI::w1(c));
}

void setOtherModeH(State& state, const uint8_t*& c) {
    uint32_t shift, length;
    otherModeBits(c, shift, length);
    rsp(state).setOtherModeH(shift, length, GBI::w1(c));
}

// Replaces both halves in one go: the low 24 bits of w0 are the high half and w1 is the low half.
void setOtherMode(State& state, const uint8_t*& c) {
    rsp(state).setOtherMode(GBI::bitsW0(c, 0, 24), GBI::w1(c));
}

void clipRatios(State& state) {
    rsp(state).setClipRatioAll(2);
}

} // namespace

namespace gbi {
// These wrappers give handlers with internal linkage a name that other source files can use.
void f3dex2MoveWord(State& state, const uint8_t*& command) {
    moveWord(state, command);
}
void f3dex2OtherModeL(State& state, const uint8_t*& command) {
    setOtherModeL(state, command);
}
void f3dex2OtherModeH(State& state, const uint8_t*& command) {
    setOtherModeH(state, command);
}
void rspOtherMode(State& state, const uint8_t*& command) {
    setOtherMode(state, command);
}
} // namespace gbi

// Runs on a record that already holds the RDP commands, so the entries from 0xEF up take
// precedence over any that were there.
void setupF3DEX2(GBI& gbi) {
    auto& h = gbi.handlers;
    h[0x01] = &gbi::notYet<0x01, kF3DEX2>; // vertices
    h[0x02] = &gbi::notYet<0x02, kF3DEX2>; // modify vertex
    h[0x03] = nullptr;                     // cull display list: no culling
    h[0x04] = &gbi::notYet<0x04, kF3DEX2>; // depth branch
    h[0x05] = &gbi::notYet<0x05, kF3DEX2>; // triangle
    h[0x06] = &gbi::notYet<0x06, kF3DEX2>; // two triangles
    h[0x07] = &gbi::notYet<0x07, kF3DEX2>; // quad
    h[0x08] = nullptr;                     // line
    h[0xD5] = &special1;
    h[0xD6] = nullptr;                     // DMA
    h[0xD7] = &gbi::notYet<0xD7, kF3DEX2>; // texture
    h[0xD8] = &popMatrix;
    h[0xD9] = &geometryMode;
    h[0xDA] = &matrix;
    h[0xDB] = &moveWord;
    h[0xDC] = &moveMemory;
    h[0xDD] = &gbi::loadMicrocode;
    h[0xDE] = &gbi::displayList;
    h[0xDF] = &gbi::endDisplayList;
    h[0xE0] = GBIManager::getDefaultExtendedCallback();
    h[0xE1] = &gbi::rdpHalf1;
    h[0xE2] = &setOtherModeL;
    h[0xE3] = &setOtherModeH;
    // Full other-mode writes go to the RSP object, as the two partial setters do, so all three
    // change the same state.
    h[0xEF] = &setOtherMode;
    h[0xF1] = &gbi::rdpHalf2;
    h[0xFD] = &gbi::setTextureImage;
    h[0xFE] = &gbi::setDepthImage;
    h[0xFF] = &gbi::setColorImage;
    // Both hooks set the clip ratios to 2, so a microcode load starts from the same ratios as a
    // task.
    gbi.taskStartHook = &clipRatios;
    gbi.microcodeLoadHook = &clipRatios;
    setF3DEX2Constants(gbi);
}

// The F3DEX2 table comes first, because the one entry that differs has to overwrite it.
void setupF3DZEX2(GBI& gbi) {
    setupF3DEX2(gbi);
    gbi.handlers[0x04] = &gbi::notYet<0x04, kF3DZEX2>; // clip-w branch
}

// Uses the F3DEX2 table unchanged, including the empty entry at 0x08.
void setupL3DEX2(GBI& gbi) {
    setupF3DEX2(gbi);
}

} // namespace Glint
