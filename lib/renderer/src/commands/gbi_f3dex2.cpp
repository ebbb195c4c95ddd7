// F3DEX2 and its variants F3DZEX2 and L3DEX2: RSP commands from 0x01 up
// and from 0xD5 up, beside the RDP commands.
#include "commands/gbi_handlers.h"
#include "commands/gbi_tables.h"
#include "interpreter/gbi_manager.h"
#include "interpreter/interpreter.h"
#include "rsp_rdp/rsp.h"
#include "state/state.h"

namespace Glint {
namespace {

// The handlers below dereference state.rsp through this without a check, so the State must have
// its RSP before a list is walked.
RSP& rsp(State& state) {
    return *state.rsp;
}

// Recomputes the combined matrix only when the low byte of the first word is 1 and the top byte of
// the current GBI's flags is nonzero. Without an interpreter or a current GBI the command does
// nothing.
const uint8_t* special1(State& state, const uint8_t* c) {
    const Interpreter* interpreter = state.external.interpreter;
    const GBI* gbi = interpreter != nullptr ? interpreter->currentGBI() : nullptr;
    if (GBI::bitsW0(c, 0, 8) == 1 && gbi != nullptr && GBI::bits(gbi->flags, 24, 8) != 0) {
        rsp(state).computeModelViewProjection();
    }
    return c;
}

// The operand counts bytes of 64-byte matrices, so the shift by 6 gives how many to pop: 0x80 pops
// 2.
const uint8_t* popMatrix(State& state, const uint8_t* c) {
    rsp(state).popMatrix(GBI::w1(c) >> 6);
    return c;
}

// In F3DEX2 the first word's 24 bits are the modes to keep and the second word the modes to set,
// so one command both clears and sets.
const uint8_t* geometryMode(State& state, const uint8_t* c) {
    rsp(state).modifyGeometryMode(GBI::bitsW0(c, 0, 24), GBI::w1(c));
    return c;
}

// The microcode's push bit means "no push"; the map's push value turns it
// into the model's numbering.
const uint8_t* matrix(State& state, const uint8_t* c) {
    // XOR flips only the bits in the mask and leaves the other parameter bits alone: with a mask
    // of 0x1, a parameter byte of 0x03 goes on as 0x02.
    rsp(state).matrix(GBI::w1(c), static_cast<uint8_t>(GBI::bitsW0(c, 0, 8) ^ rsp(state).matrixPushMask));
    return c;
}

// Bits 16 to 23 of the first word pick the destination and the low 16 bits are a byte offset whose
// meaning depends on it. An index not listed is skipped without effect.
const uint8_t* moveWord(State& state, const uint8_t* c) {
    const uint32_t offset = GBI::bitsW0(c, 0, 16);
    const uint32_t value = GBI::w1(c);
    switch (GBI::bitsW0(c, 16, 8)) {
        case 0:
            rsp(state).writeMatrixWord(static_cast<uint16_t>(offset), value);
            break;
        case 2:
            // The value is a byte size at 24 bytes a light, so 48 sets two lights.
            rsp(state).setLightCount(value / 24);
            break;
        case 4:
            // The ratio words lie 8 bytes apart from offset 4 on: offsets 4, 12, 20 and 28 give 0,
            // 1, 2 and 3.
            rsp(state).setClipRatio(((offset - 4) >> 3) & 0xFF, static_cast<int16_t>(value & 0xFFFF));
            break;
        case 6:
            // The offset is the segment number times 4, so bits 2 to 5 hold the number: 0x18 is
            // segment 6.
            rsp(state).setSegment(GBI::bitsW0(c, 2, 4), value);
            break;
        case 8:
            rsp(state).setFog(static_cast<int16_t>(value >> 16), static_cast<int16_t>(value & 0xFFFF));
            break;
        case 10:
            // Both copies of a light's colour lead to the same index, as the division drops the
            // remainder: 24 and 28 both give light 1.
            rsp(state).setLightColor(offset / 24, value);
            break;
        case 12:
            rsp(state).setModelViewProjectionChanged(value == 0);
            break;
        default:
            break;
    }
    return c;
}

// Here the selector is the low byte of the first word, where moveWord keeps its index in bits 16
// to 23.
const uint8_t* moveMemory(State& state, const uint8_t* c) {
    switch (GBI::bitsW0(c, 0, 8)) {
        case 8:
            rsp(state).setViewport(GBI::w1(c));
            break;
        case 10: {
            // Two look-at records, then the lights, 24 bytes apart.
            const uint32_t offset = GBI::bitsW0(c, 8, 8) * 8;
            // Record number within the block: offsets 0 and 24 are look-at 0 and 1, and 48 gives
            // 2, which is light 0 below. The test against 0x30 splits at the same place, so k - 2
            // cannot go below 0.
            const uint32_t k = (offset & 0xFF) / 24;
            if ((offset & 0xF0) < 0x30) {
                rsp(state).setLookAt(k, GBI::w1(c));
            } else {
                rsp(state).setLight(k - 2, GBI::w1(c));
            }
            break;
        }
        case 14:
            rsp(state).forceMatrix(GBI::w1(c));
            break;
        default:
            break;
    }
    return c;
}

// Length is the field plus one; a shift that would leave the word is 0.
void otherModeBits(const uint8_t* c, uint32_t& shift, uint32_t& length) {
    const uint32_t field = GBI::bitsW0(c, 0, 8);
    // The position is stored counted from the top of the word: fields 1 and 10 give a shift of 31
    // - 1 - 10 = 20 and a length of 2. The sum is signed because two large fields make it
    // negative, which unsigned arithmetic would turn into a huge shift.
    const int32_t s = 31 - static_cast<int32_t>(field) - static_cast<int32_t>(GBI::bitsW0(c, 8, 8));
    length = field + 1;
    shift = s > 0 ? static_cast<uint32_t>(s) : 0;
}

const uint8_t* setOtherModeL(State& state, const uint8_t* c) {
    uint32_t shift, length;
    otherModeBits(c, shift, length);
    rsp(state).setOtherModeL(shift, length, GBI::w1(c));
    return c;
}

const uint8_t* setOtherModeH(State& state, const uint8_t* c) {
    uint32_t shift, length;
    otherModeBits(c, shift, length);
    rsp(state).setOtherModeH(shift, length, GBI::w1(c));
    return c;
}

// Hands over both halves of the mode in one command: the high half is 24 bits wide, since the top
// byte of the word is the opcode.
const uint8_t* setOtherMode(State& state, const uint8_t* c) {
    rsp(state).setOtherMode(GBI::bitsW0(c, 0, 24), GBI::w1(c));
    return c;
}

// The slot just past the last vertex and the count fix the first slot: 4 vertices with an end of
// 10 fill slots 6 to 9.
const uint8_t* vertices(State& state, const uint8_t* c) {
    const uint32_t n = GBI::bitsW0(c, 12, 8);
    // The end slot comes first; an end below the count wraps and is refused.
    rsp(state).setVertex(GBI::w1(c), n, GBI::bitsW0(c, 1, 7) - n);
    return c;
}

// Each index is stored doubled in its own byte, so reading starts one bit up: a byte of 0x06 is
// vertex 3. Both words of twoTriangles share this layout.
void triangleOf(State& state, uint32_t word) {
    rsp(state).drawTriangle(GBI::bits(word, 17, 7), GBI::bits(word, 9, 7), GBI::bits(word, 1, 7));
}

const uint8_t* triangle(State& state, const uint8_t* c) {
    triangleOf(state, GBI::w0(c));
    return c;
}

const uint8_t* twoTriangles(State& state, const uint8_t* c) {
    triangleOf(state, GBI::w0(c));
    triangleOf(state, GBI::w1(c));
    return c;
}

// The vertex index is doubled here too, hence bit 1; bits 16 to 23 say which attribute the second
// word replaces.
const uint8_t* modifyVertex(State& state, const uint8_t* c) {
    rsp(state).modifyVertex(GBI::bitsW0(c, 1, 15), GBI::bitsW0(c, 16, 8), GBI::w1(c));
    return c;
}

// The branch target does not fit in this command: it is the word an earlier rdpHalf1 command left
// in the State, so that command must come first. The RSP's result is returned in place of c
// because it decides where the walk goes on.
const uint8_t* branchZ(State& state, const uint8_t* c) {
    return rsp(state).branchZ(state.rdpHalf1, GBI::bitsW0(c, 1, 11), GBI::w1(c), c);
}

const uint8_t* branchW(State& state, const uint8_t* c) {
    return rsp(state).branchW(state.rdpHalf1, GBI::bitsW0(c, 1, 7), GBI::w1(c), c);
}

const uint8_t* texture(State& state, const uint8_t* c) {
    rsp(state).setTexture(static_cast<uint8_t>(GBI::bitsW0(c, 8, 3)), static_cast<uint8_t>(GBI::bitsW0(c, 11, 3)),
                          static_cast<uint8_t>(GBI::bitsW0(c, 1, 7)), static_cast<uint16_t>(GBI::bitsW1(c, 16, 16)),
                          static_cast<uint16_t>(GBI::bitsW1(c, 0, 16)));
    return c;
}

// Installed as both the task start and the microcode load hook, so ratios set by moveWord kind 4
// do not carry over either event.
void clipRatios(State& state) {
    rsp(state).setClipRatioAll(2);
}

} // namespace

namespace gbi {
// These wrappers give the handlers in the unnamed namespace a name that other tables can link to;
// the S2DEX2 table uses all four.
const uint8_t* f3dex2MoveWord(State& state, const uint8_t* command) {
    return moveWord(state, command);
}
const uint8_t* f3dex2OtherModeL(State& state, const uint8_t* command) {
    return setOtherModeL(state, command);
}
const uint8_t* f3dex2OtherModeH(State& state, const uint8_t* command) {
    return setOtherModeH(state, command);
}
const uint8_t* rspOtherMode(State& state, const uint8_t* command) {
    return setOtherMode(state, command);
}
} // namespace gbi

// The entries for 0xEF and 0xFD to 0xFF send their commands through the RSP, while setupRDP has
// handlers for the same numbers that go straight to the RDP. When both fill one GBI the last one
// written wins, so this one has to come second.
void setupF3DEX2(GBI& gbi) {
    auto& h = gbi.handlers;
    h[0x01] = &vertices;
    h[0x02] = &modifyVertex;
    h[0x03] = nullptr; // cull display list: no culling
    h[0x04] = &branchZ;
    h[0x05] = &triangle;
    h[0x06] = &twoTriangles;
    h[0x07] = &twoTriangles; // a quad is its two triangles
    h[0x08] = nullptr;       // line
    h[0xD5] = &special1;
    h[0xD6] = nullptr; // DMA
    h[0xD7] = &texture;
    h[0xD8] = &popMatrix;
    h[0xD9] = &geometryMode;
    h[0xDA] = &matrix;
    h[0xDB] = &moveWord;
    h[0xDC] = &moveMemory;
    h[0xDD] = &gbi::loadMicrocode;
    h[0xDE] = &gbi::displayList;
    h[0xDF] = &gbi::endDisplayList;
    h[0xE0] = &gbi::extendedNoOp;
    h[0xE1] = &gbi::rdpHalf1;
    h[0xE2] = &setOtherModeL;
    h[0xE3] = &setOtherModeH;
    h[0xEF] = &setOtherMode;
    h[0xF1] = &gbi::rdpHalf2;
    h[0xFD] = &gbi::setTextureImage;
    h[0xFE] = &gbi::setDepthImage;
    h[0xFF] = &gbi::setColorImage;
    gbi.taskStartHook = &clipRatios;
    gbi.microcodeLoadHook = &clipRatios;
    setF3DEX2Constants(gbi);
}

// The F3DEX2 table must be filled first: called after the override, it would put branchZ back in
// slot 0x04.
void setupF3DZEX2(GBI& gbi) {
    setupF3DEX2(gbi);
    gbi.handlers[0x04] = &branchW;
}

void setupL3DEX2(GBI& gbi) {
    setupF3DEX2(gbi);
}

} // namespace Glint
