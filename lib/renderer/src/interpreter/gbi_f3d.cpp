// F3D with its Tri4, ColorTable and Index5 variants, and F3DEX, which
// starts from the F3D table.
#include <cstdio>

#include "glint/gbi_manager.h"
#include "glint/gbi_tables.h"
#include "glint/rsp.h"
#include "glint/state.h"
#include "interpreter/gbi_handlers.h"

namespace Glint {
namespace {

// The family numbers as plain integers, because the notYet templates take them as arguments.
constexpr uint32_t kF3D = static_cast<uint32_t>(GBIFamily::F3D);
constexpr uint32_t kTri4 = static_cast<uint32_t>(GBIFamily::F3DTri4);
constexpr uint32_t kColorTable = static_cast<uint32_t>(GBIFamily::F3DColorTable);
constexpr uint32_t kIndex5 = static_cast<uint32_t>(GBIFamily::F3DIndex5);
constexpr uint32_t kF3DEX = static_cast<uint32_t>(GBIFamily::F3DEX);

RSP& rsp(State& state) {
    return *state.rsp;
}

// The parameter byte sits in bits 16 to 23 of w0 and is passed on unchanged, whereas the F3DEX2
// handler flips its push bit first.
void matrix(State& state, const uint8_t*& c) {
    rsp(state).matrix(GBI::w1(c), static_cast<uint8_t>(GBI::bitsW0(c, 16, 8)));
}

// The index in bits 16 to 23 of w0 selects the destination. An index that matches no branch is
// ignored.
void moveMemory(State& state, const uint8_t*& c) {
    const uint32_t index = GBI::bitsW0(c, 16, 8);
    if (index == 0x80) {
        rsp(state).setViewport(GBI::w1(c));
    } else if (index == 0x82 || index == 0x84) {
        gbi::notYet<0x03, kF3D, 0x82>(state, c); // look-at vectors
    } else if (index >= 0x86 && index <= 0x94 && (index & 1) == 0) {
        gbi::notYet<0x03, kF3D, 0x86>(state, c); // lights 0 to 7
    } else if (index == 0x9E) {
        // Only this command's address is used for the matrix. The 24 bytes skipped afterwards are
        // three commands of 8 bytes each.
        rsp(state).forceMatrix(GBI::w1(c));
        // The matrix takes the three commands that follow.
        c += 24;
    }
}

void clearGeometryMode(State& state, const uint8_t*& c) {
    rsp(state).clearGeometryMode(GBI::w1(c));
}

void setGeometryMode(State& state, const uint8_t*& c) {
    rsp(state).setGeometryMode(GBI::w1(c));
}

// Shift (bits 8 to 15) and length (bits 0 to 7) are stored directly in w0. F3DEX2 encodes both
// differently and has to decode them first.
void setOtherModeL(State& state, const uint8_t*& c) {
    rsp(state).setOtherModeL(GBI::bitsW0(c, 8, 8), GBI::bitsW0(c, 0, 8), GBI::w1(c));
}

void setOtherModeH(State& state, const uint8_t*& c) {
    rsp(state).setOtherModeH(GBI::bitsW0(c, 8, 8), GBI::bitsW0(c, 0, 8), GBI::w1(c));
}

// The low byte of w0 is the index and the 16 bits above it are the offset. In F3DEX2 the two
// fields trade places.
void moveWord(State& state, const uint8_t*& c) {
    const uint32_t offset = GBI::bitsW0(c, 8, 16);
    const uint32_t value = GBI::w1(c);
    switch (GBI::bitsW0(c, 0, 8)) {
        case 2:
            gbi::notYet<0xBC, kF3D, 2>(state, c); // light count
            break;
        case 4:
            // Offsets 4, 12, 20 and 28 become ratio indices 0, 1, 2 and 3. The low half of the
            // value is read as signed, so 0xFFFF is -1.
            rsp(state).setClipRatio(((offset - 4) >> 3) & 0xFF, static_cast<int16_t>(value & 0xFFFF));
            break;
        case 6:
            // Bits 10 to 13 of w0 are the offset divided by 4, since the offset starts at bit 8:
            // offset 0x18 selects segment 6.
            rsp(state).setSegment(GBI::bitsW0(c, 10, 4), value);
            break;
        case 8:
            gbi::notYet<0xBC, kF3D, 8>(state, c); // fog
            break;
        case 10:
            gbi::notYet<0xBC, kF3D, 10>(state, c); // light colour
            break;
        case 12:
            gbi::notYet<0xBC, kF3D, 12>(state, c); // modify vertex
            break;
        default:
            break;
    }
}

// Pops a single matrix, and only when w1 is zero. Any other value leaves the stack alone.
void popMatrix(State& state, const uint8_t*& c) {
    if (GBI::w1(c) == 0) {
        rsp(state).popMatrix(1);
    }
}

// Look-at vectors and fog belong to the vertex model, which does not
// exist yet; the hook says so once.
void f3dTaskStart(State&) {
    // One flag serves the whole process, and F3DEX uses this function for microcode loads too, so
    // the message appears once whichever hook comes first.
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "[brx][gbi] F3D start: look-at vectors and fog are not set yet\n");
    }
}

// Both half-word commands sit one opcode lower than in F3D: the first moves from 0xB4 to 0xB3, the
// second from 0xB3 to 0xB2. It must run after setupF3D, which would otherwise put the F3D
// placement back.
void twoHalfWordsIndex5(GBI& gbi) {
    gbi.handlers[0xB4] = nullptr;
    gbi.handlers[0xB3] = &gbi::rdpHalf1;
    gbi.handlers[0xB2] = &gbi::rdpHalf2;
}

} // namespace

namespace gbi {
// The handlers above have internal linkage. These wrappers make three of them usable from other
// source files.
void f3dMoveWord(State& state, const uint8_t*& command) {
    moveWord(state, command);
}
void f3dOtherModeL(State& state, const uint8_t*& command) {
    setOtherModeL(state, command);
}
void f3dOtherModeH(State& state, const uint8_t*& command) {
    setOtherModeH(state, command);
}
} // namespace gbi

// Writes only the opcodes it names. The manager fills in the RDP commands first, so those stay in
// place except where an entry here replaces them.
void setupF3D(GBI& gbi) {
    auto& h = gbi.handlers;
    h[0x00] = GBIManager::getDefaultExtendedCallback();
    h[0x01] = &matrix;
    h[0x03] = &moveMemory;
    h[0x04] = &gbi::notYet<0x04, kF3D>; // vertices
    h[0x06] = &gbi::displayList;
    h[0x09] = nullptr; // sprite base
    h[0xB3] = &gbi::rdpHalf2;
    h[0xB4] = &gbi::rdpHalf1;
    h[0xB5] = &gbi::notYet<0xB5, kF3D>; // quad
    h[0xB6] = &clearGeometryMode;
    h[0xB7] = &setGeometryMode;
    h[0xB8] = &gbi::endDisplayList;
    h[0xB9] = &setOtherModeL;
    h[0xBA] = &setOtherModeH;
    h[0xBB] = &gbi::notYet<0xBB, kF3D>; // texture
    h[0xBC] = &moveWord;
    h[0xBD] = &popMatrix;
    h[0xBE] = nullptr;                  // cull display list: no culling
    h[0xBF] = &gbi::notYet<0xBF, kF3D>; // triangle
    h[0xC0] = nullptr;
    // Clears whatever the RDP commands may have left at this opcode.
    h[0xFD] = &gbi::setTextureImage;
    h[0xFE] = &gbi::setDepthImage;
    h[0xFF] = &gbi::setColorImage;
    gbi.taskStartHook = &f3dTaskStart;
    gbi.microcodeLoadHook = nullptr;
    setF3DConstants(gbi);
}

void setupF3DTri4(GBI& gbi) {
    setupF3D(gbi);
    gbi.handlers[0xB1] = &gbi::notYet<0xB1, kTri4>; // four triangles
    // In this table 0xBD moves words as 0xBC does, replacing the matrix pop inherited from F3D.
    gbi.handlers[0xBD] = &moveWord;
}

void setupF3DColorTable(GBI& gbi) {
    setupF3D(gbi);
    gbi.handlers[0x04] = &gbi::notYet<0x04, kColorTable>; // vertices with a colour table
    gbi.handlers[0x07] = &gbi::notYet<0x07, kColorTable>; // colour table
    gbi.handlers[0xB1] = &gbi::notYet<0xB1, kColorTable>; // four triangles
}

void setupF3DIndex5(GBI& gbi) {
    setupF3D(gbi);
    gbi.handlers[0x04] = &gbi::notYet<0x04, kIndex5>; // vertices
    gbi.handlers[0xBF] = &gbi::notYet<0xBF, kIndex5>; // triangle
    gbi.handlers[0xB1] = &gbi::notYet<0xB1, kIndex5>; // two triangles
    gbi.handlers[0xB5] = &gbi::notYet<0xB5, kIndex5>; // quad
    // Comes after setupF3D because it reassigns opcodes that the base table has just filled.
    twoHalfWordsIndex5(gbi);
}

// The F3D table has to be built first, since the entries below replace some of its handlers. The
// half-word commands stay at 0xB4 and 0xB3.
void setupF3DEX(GBI& gbi) {
    setupF3D(gbi);
    auto& h = gbi.handlers;
    h[0x04] = &gbi::notYet<0x04, kF3DEX>; // vertices
    h[0xAF] = &gbi::loadMicrocode;
    h[0xB0] = &gbi::notYet<0xB0, kF3DEX>; // depth branch
    h[0xB1] = &gbi::notYet<0xB1, kF3DEX>; // two triangles
    h[0xB2] = &gbi::notYet<0xB2, kF3DEX>; // modify vertex
    h[0xB5] = &gbi::notYet<0xB5, kF3DEX>; // quad
    h[0xBE] = nullptr;
    h[0xBF] = &gbi::notYet<0xBF, kF3DEX>; // triangle
    // F3D leaves this hook null. This table has a load command at 0xAF, so a load gets the same
    // hook as a task start.
    gbi.microcodeLoadHook = &f3dTaskStart;
}

} // namespace Glint
