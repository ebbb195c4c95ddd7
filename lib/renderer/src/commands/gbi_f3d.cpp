// F3D with its Tri4, ColorTable and Index5 variants, and F3DEX, which
// starts from the F3D table.
#include "commands/gbi_handlers.h"
#include "commands/gbi_tables.h"
#include "interpreter/gbi_manager.h"
#include "rsp_rdp/rsp.h"
#include "state/state.h"

namespace Glint {
namespace {

// Translates F3D family commands into RSP calls. A handler reads its fields from the command's two
// words and returns the last command it consumed, so the walk steps on from there. The setup
// functions place the handlers in a table by opcode; each variant runs setupF3D first and then
// replaces the entries that differ, so that order must hold. Vertex loads fill slots that the
// triangle handlers then name, and the variants differ mainly in how those slot numbers are
// packed.
RSP& rsp(State& state) {
    return *state.rsp;
}

const uint8_t* matrix(State& state, const uint8_t* c) {
    rsp(state).matrix(GBI::w1(c), static_cast<uint8_t>(GBI::bitsW0(c, 16, 8)));
    return c;
}

const uint8_t* moveMemory(State& state, const uint8_t* c) {
    // The index picks the destination. Even values from 0x86 to 0x94 are lights 0 to 7, so 0x8A is
    // (0x8A - 0x86) / 2 = 2. An index that matches no branch is ignored.
    const uint32_t index = GBI::bitsW0(c, 16, 8);
    if (index == 0x80) {
        rsp(state).setViewport(GBI::w1(c));
    } else if (index == 0x82 || index == 0x84) {
        rsp(state).setLookAt(index == 0x82 ? 1 : 0, GBI::w1(c));
    } else if (index >= 0x86 && index <= 0x94 && (index & 1) == 0) {
        rsp(state).setLight((index - 0x86) / 2, GBI::w1(c));
    } else if (index == 0x9E) {
        rsp(state).forceMatrix(GBI::w1(c));
        // The matrix takes the three commands that follow.
        c += 24;
    }
    return c;
}

const uint8_t* clearGeometryMode(State& state, const uint8_t* c) {
    rsp(state).clearGeometryMode(GBI::w1(c));
    return c;
}

const uint8_t* setGeometryMode(State& state, const uint8_t* c) {
    rsp(state).setGeometryMode(GBI::w1(c));
    return c;
}

const uint8_t* setOtherModeL(State& state, const uint8_t* c) {
    // Shift from bits 8 to 15 and length from bits 0 to 7 of w0; w1 holds the new bits. The high
    // half's handler reads the same layout.
    rsp(state).setOtherModeL(GBI::bitsW0(c, 8, 8), GBI::bitsW0(c, 0, 8), GBI::w1(c));
    return c;
}

const uint8_t* setOtherModeH(State& state, const uint8_t* c) {
    rsp(state).setOtherModeH(GBI::bitsW0(c, 8, 8), GBI::bitsW0(c, 0, 8), GBI::w1(c));
    return c;
}

const uint8_t* moveWord(State& state, const uint8_t* c) {
    const uint32_t offset = GBI::bitsW0(c, 8, 16);
    const uint32_t value = GBI::w1(c);
    switch (GBI::bitsW0(c, 0, 8)) {
        case 2:
            // The value counts 32-byte steps with one extra: 0x80000040 >> 5 is 0x4000002, less 1
            // and masked gives 1 light. The mask also drops the top bit.
            rsp(state).setLightCount(((value >> 5) - 1) & 0xFF);
            break;
        case 4:
            // Offsets 4, 12, 20 and 28 become the ratio indices 0 to 3.
            rsp(state).setClipRatio(((offset - 4) >> 3) & 0xFF, static_cast<int16_t>(value & 0xFFFF));
            break;
        case 6:
            // Starts two bits into the offset field, which divides the offset by 4: 0x18 selects
            // segment 6.
            rsp(state).setSegment(GBI::bitsW0(c, 10, 4), value);
            break;
        case 8:
            rsp(state).setFog(static_cast<int16_t>(value >> 16), static_cast<int16_t>(value & 0xFFFF));
            break;
        case 10:
            // Offsets are grouped in blocks of 32 bytes, so 0x20 and 0x24 both reach light 1.
            rsp(state).setLightColor((offset >> 5) & 0xFF, value);
            break;
        case 12:
            // Vertices are 40 bytes apart here: offset 56 is byte 16 of vertex 1.
            rsp(state).modifyVertex(offset / 40, offset % 40, value);
            break;
        default:
            break;
    }
    return c;
}

const uint8_t* popMatrix(State& state, const uint8_t* c) {
    // A non-zero operand pops nothing, and a pop takes one matrix.
    if (GBI::w1(c) == 0) {
        rsp(state).popMatrix(1);
    }
    return c;
}

// The microcode's own look-at and fog at the start of a task.
void f3dTaskStart(State& state) {
    const float x[3] = {0.0f, 1.0f, 0.0f};
    const float y[3] = {1.0f, 0.0f, 0.0f};
    // Sets known values before the first command, so a task that loads neither does not inherit
    // them from the previous one. F3DEX also runs this on a microcode load.
    rsp(state).setLookAtVectors(x, y);
    rsp(state).setFog(256, 0);
}

// Vertex loads and triangles of each numbering.
const uint8_t* vertices(State& state, const uint8_t* c) {
    // The count is stored less one, giving 1 to 16 vertices, and the first slot is 0 to 15: w0 =
    // 0x04300000 loads 4 from slot 0.
    rsp(state).setVertex(GBI::w1(c), GBI::bitsW0(c, 20, 4) + 1, GBI::bitsW0(c, 16, 4));
    return c;
}

// A slot as a byte offset of Divisor-byte slots in the byte at `shift`.
template <uint32_t Divisor>
uint32_t slot(uint32_t word, uint32_t shift) {
    // A byte of 30 is slot 3 with a divisor of 10 and slot 6 with 5. A remainder is dropped.
    return GBI::bits(word, shift, 8) / Divisor;
}

template <uint32_t Divisor>
const uint8_t* triangle(State& state, const uint8_t* c) {
    const uint32_t w1 = GBI::w1(c);
    rsp(state).drawTriangle(slot<Divisor>(w1, 16), slot<Divisor>(w1, 8), slot<Divisor>(w1, 0));
    return c;
}

template <uint32_t Divisor>
const uint8_t* quad(State& state, const uint8_t* c) {
    const uint32_t w1 = GBI::w1(c);
    const uint32_t p = slot<Divisor>(w1, 24), q = slot<Divisor>(w1, 16), r = slot<Divisor>(w1, 8);
    const uint32_t s = slot<Divisor>(w1, 0);
    // The two triangles share the edge from p to r, so the four corners must be given in order
    // round the quad.
    rsp(state).drawTriangle(p, q, r);
    rsp(state).drawTriangle(p, r, s);
    return c;
}

// One triangle per nibble pair of w1 up to its highest non-zero byte,
// the third slot from the nibbles of w0.
const uint8_t* fourTriangles(State& state, const uint8_t* c) {
    uint32_t a = GBI::w1(c);
    uint32_t b = GBI::w0(c);
    if (a == 0) {
        return c;
    }
    while (true) {
        // With w1 = 0x5410 and the low byte of w0 = 0x62 this draws (0, 1, 2), then (4, 5, 6), and
        // stops because the 0x54 left over is below 256.
        rsp(state).drawTriangle(a & 0xF, (a >> 4) & 0xF, b & 0xF);
        if (a < 256) {
            break;
        }
        a >>= 8;
        b >>= 4;
    }
    return c;
}

const uint8_t* texture(State& state, const uint8_t* c) {
    rsp(state).setTexture(static_cast<uint8_t>(GBI::bitsW0(c, 8, 3)), static_cast<uint8_t>(GBI::bitsW0(c, 11, 3)),
                          static_cast<uint8_t>(GBI::bitsW0(c, 0, 8)), static_cast<uint16_t>(GBI::bitsW1(c, 16, 16)),
                          static_cast<uint16_t>(GBI::bitsW1(c, 0, 16)));
    return c;
}

const uint8_t* colorTableVertices(State& state, const uint8_t* c) {
    // Same packing as vertices; the colours are looked up through the table that colorTable sets.
    rsp(state).setVertexIndexedColor(GBI::w1(c), GBI::bitsW0(c, 20, 4) + 1, GBI::bitsW0(c, 16, 4));
    return c;
}

const uint8_t* colorTable(State& state, const uint8_t* c) {
    rsp(state).setColorTable(GBI::w1(c));
    return c;
}

const uint8_t* index5Vertices(State& state, const uint8_t* c) {
    // The count is stored as it is, 0 to 127, in bits 9 to 15, while the first slot is still a
    // multiple of 5.
    rsp(state).setVertex(GBI::w1(c), GBI::bitsW0(c, 9, 7), GBI::bitsW0(c, 16, 8) / 5);
    return c;
}

const uint8_t* index5TwoTriangles(State& state, const uint8_t* c) {
    const uint32_t w0 = GBI::w0(c), w1 = GBI::w1(c);
    // Both words carry a triangle, and the first has only 24 bits free because its top byte is the
    // opcode.
    rsp(state).drawTriangle(slot<5>(w0, 16), slot<5>(w0, 8), slot<5>(w0, 0));
    rsp(state).drawTriangle(slot<5>(w1, 16), slot<5>(w1, 8), slot<5>(w1, 0));
    return c;
}

// F3DEX: slots in 7-bit fields at bits 17, 9 and 1.
void f3dexTriangleOf(State& state, uint32_t word) {
    // Starting at bit 1 halves each byte, since slots are stored doubled: 0x0A is slot 5.
    rsp(state).drawTriangle(GBI::bits(word, 17, 7), GBI::bits(word, 9, 7), GBI::bits(word, 1, 7));
}

const uint8_t* f3dexVertices(State& state, const uint8_t* c) {
    // The six-bit count has nothing added, so 0 reaches setVertex as 0; the first slot is stored
    // doubled like those of the triangles.
    rsp(state).setVertex(GBI::w1(c), GBI::bitsW0(c, 10, 6), GBI::bitsW0(c, 17, 7));
    return c;
}

const uint8_t* f3dexTriangle(State& state, const uint8_t* c) {
    f3dexTriangleOf(state, GBI::w1(c));
    return c;
}

const uint8_t* f3dexTwoTriangles(State& state, const uint8_t* c) {
    f3dexTriangleOf(state, GBI::w0(c));
    f3dexTriangleOf(state, GBI::w1(c));
    return c;
}

const uint8_t* f3dexQuad(State& state, const uint8_t* c) {
    const uint32_t w1 = GBI::w1(c);
    const uint32_t p = GBI::bits(w1, 25, 7), q = GBI::bits(w1, 17, 7), r = GBI::bits(w1, 9, 7);
    const uint32_t s = GBI::bits(w1, 1, 7);
    rsp(state).drawTriangle(p, q, r);
    rsp(state).drawTriangle(p, r, s);
    return c;
}

const uint8_t* f3dexBranchZ(State& state, const uint8_t* c) {
    // Depends on rdpHalf1 having been set by an earlier command. The RSP decides which command
    // pointer goes back to the walk, with c as the one to continue from.
    return rsp(state).branchZ(state.rdpHalf1, GBI::bitsW0(c, 1, 11), GBI::w1(c), c);
}

const uint8_t* f3dexModifyVertex(State& state, const uint8_t* c) {
    // The vertex number and byte offset have fields of their own, where moveWord divides one
    // offset by 40.
    rsp(state).modifyVertex(GBI::bitsW0(c, 1, 15), GBI::bitsW0(c, 16, 8), GBI::w1(c));
    return c;
}

void twoHalfWordsIndex5(GBI& gbi) {
    // Moves the two half-word handlers down one opcode, from 0xB4 and 0xB3 to 0xB3 and 0xB2, and
    // empties the one left over.
    gbi.handlers[0xB4] = nullptr;
    gbi.handlers[0xB3] = &gbi::rdpHalf1;
    gbi.handlers[0xB2] = &gbi::rdpHalf2;
}

} // namespace

namespace gbi {
// The handlers above have internal linkage; these three forwards make them callable from other
// sources.
const uint8_t* f3dMoveWord(State& state, const uint8_t* command) {
    return moveWord(state, command);
}
const uint8_t* f3dOtherModeL(State& state, const uint8_t* command) {
    return setOtherModeL(state, command);
}
const uint8_t* f3dOtherModeH(State& state, const uint8_t* command) {
    return setOtherModeH(state, command);
}
} // namespace gbi

void setupF3D(GBI& gbi) {
    // Only the opcodes listed are written; others keep what the table already held. The explicit
    // nulls clear their entries.
    auto& h = gbi.handlers;
    h[0x00] = &gbi::extendedNoOp;
    h[0x01] = &matrix;
    h[0x03] = &moveMemory;
    h[0x04] = &vertices;
    h[0x06] = &gbi::displayList;
    h[0x09] = nullptr; // sprite base
    h[0xB3] = &gbi::rdpHalf2;
    h[0xB4] = &gbi::rdpHalf1;
    h[0xB5] = &quad<10>;
    h[0xB6] = &clearGeometryMode;
    h[0xB7] = &setGeometryMode;
    h[0xB8] = &gbi::endDisplayList;
    h[0xB9] = &setOtherModeL;
    h[0xBA] = &setOtherModeH;
    h[0xBB] = &texture;
    h[0xBC] = &moveWord;
    h[0xBD] = &popMatrix;
    h[0xBE] = nullptr; // cull display list: no culling
    h[0xBF] = &triangle<10>;
    h[0xC0] = nullptr;
    h[0xFD] = &gbi::setTextureImage;
    h[0xFE] = &gbi::setDepthImage;
    h[0xFF] = &gbi::setColorImage;
    gbi.taskStartHook = &f3dTaskStart;
    gbi.microcodeLoadHook = nullptr;
    setF3DConstants(gbi);
}

void setupF3DTri4(GBI& gbi) {
    setupF3D(gbi);
    gbi.handlers[0xB1] = &fourTriangles;
    gbi.handlers[0xBD] = &moveWord;
}

void setupF3DColorTable(GBI& gbi) {
    setupF3D(gbi);
    gbi.handlers[0x04] = &colorTableVertices;
    gbi.handlers[0x07] = &colorTable;
    gbi.handlers[0xB1] = &fourTriangles;
}

void setupF3DIndex5(GBI& gbi) {
    setupF3D(gbi);
    gbi.handlers[0x04] = &index5Vertices;
    gbi.handlers[0xBF] = &triangle<5>;
    gbi.handlers[0xB1] = &index5TwoTriangles;
    gbi.handlers[0xB5] = &quad<5>;
    // Must come after setupF3D, which puts the half-word handlers at their usual opcodes.
    twoHalfWordsIndex5(gbi);
}

void setupF3DEX(GBI& gbi) {
    setupF3D(gbi);
    auto& h = gbi.handlers;
    // The base entries at 0xB3 and 0xB4 stay, and the latter supplies the half that f3dexBranchZ
    // reads.
    h[0x04] = &f3dexVertices;
    h[0xAF] = &gbi::loadMicrocode;
    h[0xB0] = &f3dexBranchZ;
    h[0xB1] = &f3dexTwoTriangles;
    h[0xB2] = &f3dexModifyVertex;
    h[0xB5] = &f3dexQuad;
    h[0xBE] = nullptr;
    h[0xBF] = &f3dexTriangle;
    // Replaces the null hook from setupF3D, so loading microcode within a task also resets the
    // look-at and fog.
    gbi.microcodeLoadHook = &f3dTaskStart;
}

} // namespace Glint
