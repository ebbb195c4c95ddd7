// The extended commands: the control command in each family's no-op slot
// (probe, extended opcode, call and branch) and the 52 commands that the
// extended opcode reaches, by the index in w0 bits 0 to 23.
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "commands/gbi_handlers.h"
#include "commands/gbi_tables.h"
#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"
#include "state/state.h"
#include "xlate/rdram.h"

namespace Glint {
namespace {

// Decodes the extended commands and forwards them to the RSP, the RDP or the state. A no-op whose
// low 24 bits hold this marker is a control command, and the top four bits of its second word
// choose a probe write, setting or clearing the extended opcode, a call or a branch. The remaining
// handlers are reached by index through the table that setupExtended fills. A handler receives its
// command and returns the last one it consumed, so the walk's step of 8 bytes lands on the next.
// Operands that do not fit in one command are read from those that follow it.
constexpr uint32_t kMagic = 0x474C49;

// Keeps the low half and reads it as signed: 0xFFF0 becomes -16. Callers shift the word right by
// 16 first to reach the high half.
int16_t s16(uint32_t v) {
    return static_cast<int16_t>(v & 0xFFFF);
}

uint16_t u16(uint32_t v) {
    return static_cast<uint16_t>(v & 0xFFFF);
}

// The commands after an extended one, or null when `count` of them would
// pass the end of RDRAM; the walk then ends at the window's edge.
const uint8_t* following(State& state, const uint8_t* command, uint32_t count) {
    // The command itself counts too: with count 2 it needs 24 bytes, so one that starts 24 bytes
    // before the end still passes and one at 16 bytes gives null.
    const uint8_t* end = stateRDRAM(state) + xlate::kRdramWindowSize;
    return command + 8 * (count + 1) <= end ? command + 8 : nullptr;
}

// Four signed halves of a following command: w0 high and low, w1 high and low.
struct Corners {
    // Wider than the 16-bit source fields, which arrive here already sign-extended.
    int32_t left, top, right, bottom;
};
// For w0 = 0xFFF00020 the left value is -16 and the top value is 32.
Corners cornersOf(const uint8_t* c) {
    return {s16(GBI::w0(c) >> 16), s16(GBI::w0(c)), s16(GBI::w1(c) >> 16), s16(GBI::w1(c))};
}

// Fills the two origins alone; offsets and bounds keep what AlignRecord starts with until
// offsetsOf or scissorAlign sets them.
AlignRecord originsOf(uint32_t left, uint32_t right) {
    AlignRecord align;
    align.originLeft = u16(left);
    align.originRight = u16(right);
    return align;
}

// Takes the record by value and returns it, so it chains onto originsOf without losing the origins
// already set.
AlignRecord offsetsOf(AlignRecord align, const uint8_t* c) {
    const Corners k = cornersOf(c);
    align.offsetLeft = k.left;
    align.offsetTop = k.top;
    align.offsetRight = k.right;
    align.offsetBottom = k.bottom;
    return align;
}

// ---- Control command ------------------------------------------------------------

void writeProbe(State& state, uint32_t operand) {
    const uint32_t address = state.rsp->fromSegmentedMasked(operand);
    // The sum is made in 64 bits, so an address near the top of the 32-bit range cannot wrap round
    // and pass the check.
    if (uint64_t{address} + 4 > xlate::kRdramWindowSize) {
        static xlate::TraceOnce said;
        if (said.first()) {
            std::fprintf(stderr, "[brx][gbi] extended probe at 0x%X lies outside RDRAM; not written\n", address);
        }
        return;
    }
    const uint32_t one = 1;
    // Copied bytewise, since the masked address need not suit a direct 32-bit store.
    std::memcpy(stateRDRAM(state) + address, &one, 4);
}

// ---- Extended commands ----------------------------------------------------------

using Handler = const uint8_t* (*)(State&, const uint8_t*);

// Needs two operand commands: the first holds the corners, the second four signed halves for the
// texture coordinates.
const uint8_t* texRectAligned(State& state, const uint8_t* c) {
    const uint8_t* next = following(state, c, 2);
    if (next == nullptr) {
        // The operands are stepped over even when they cannot be read, so the walk does not take
        // them for commands. The other handlers with operands do the same.
        return c + 16;
    }
    const Corners k = cornersOf(next);
    const uint8_t* coords = next + 8;
    const uint32_t w1 = GBI::w1(c);
    state.rdp->texRectExtended(k.left, k.top, k.right, k.bottom, static_cast<uint8_t>(GBI::bits(w1, 0, 3)),
                               s16(GBI::w0(coords) >> 16), s16(GBI::w0(coords)), s16(GBI::w1(coords) >> 16),
                               s16(GBI::w1(coords)), GBI::bits(w1, 7, 1) != 0,
                               originsOf(GBI::bits(w1, 3, 12), GBI::bits(w1, 15, 12)));
    return c + 16;
}

// The origins are 12-bit fields of w1: 0x00200400 gives 0x400 on the left and 0x200 on the right.
// The corners come from the following command.
const uint8_t* fillRectAligned(State& state, const uint8_t* c) {
    if (const uint8_t* next = following(state, c, 1)) {
        const Corners k = cornersOf(next);
        state.rdp->fillRectExtended(k.left, k.top, k.right, k.bottom,
                                    originsOf(GBI::bitsW1(c, 0, 12), GBI::bitsW1(c, 12, 12)));
    }
    return c + 8;
}

const uint8_t* viewportAligned(State& state, const uint8_t* c) {
    if (const uint8_t* next = following(state, c, 1)) {
        // The viewport's address is the second word of the following command; the two trailing
        // offsets are fixed at zero, unlike in viewportAlign, which reads a pair of them.
        state.rsp->setViewportAligned(GBI::w1(next), u16(GBI::bitsW1(c, 0, 12)), 0, 0);
    }
    return c + 8;
}

const uint8_t* scissorAligned(State& state, const uint8_t* c) {
    if (const uint8_t* next = following(state, c, 1)) {
        const Corners k = cornersOf(next);
        // Bits 0 and 1 of w1 hold the mode, which moves the origins up to bits 2 to 13 and 14 to
        // 25.
        state.rdp->setScissorExtended(static_cast<uint8_t>(GBI::bitsW1(c, 0, 2)), k.left, k.top, k.right, k.bottom,
                                      originsOf(GBI::bitsW1(c, 2, 12), GBI::bitsW1(c, 14, 12)));
    }
    return c + 8;
}

const uint8_t* rectAlign(State& state, const uint8_t* c) {
    if (const uint8_t* next = following(state, c, 1)) {
        // Built from the inside out: origins from this command's w1, then the four offsets from
        // the following command.
        state.rdp->setRectAlign(offsetsOf(originsOf(GBI::bitsW1(c, 0, 12), GBI::bitsW1(c, 12, 12)), next));
    }
    return c + 8;
}

const uint8_t* viewportAlign(State& state, const uint8_t* c) {
    if (const uint8_t* next = following(state, c, 1)) {
        // Carries no viewport address: only the origin and the signed offsets from the halves of
        // the next w0 are handed over.
        state.rsp->setViewportAlign(u16(GBI::bitsW1(c, 0, 12)), s16(GBI::w0(next) >> 16), s16(GBI::w0(next)));
    }
    return c + 8;
}

const uint8_t* scissorAlign(State& state, const uint8_t* c) {
    if (const uint8_t* next = following(state, c, 2)) {
        // The first operand command gives the offsets and the second the bounds, so their order in
        // the list matters.
        AlignRecord align = offsetsOf(originsOf(GBI::bitsW1(c, 0, 12), GBI::bitsW1(c, 12, 12)), next);
        const Corners bounds = cornersOf(next + 8);
        align.minX = bounds.left;
        align.minY = bounds.top;
        align.maxX = bounds.right;
        align.maxY = bounds.bottom;
        state.rdp->setScissorAlign(align);
    }
    return c + 16;
}

// The group record from the following command's first word.
TransformGroup groupOf(uint32_t id, uint32_t w) {
    // Bits 0 and 1 of the word are not part of the record; transformGroup passes them separately.
    // The fields fill bits 2 to 25 without overlap, but not in the order assigned here: 0x18 sets
    // position to 3 and leaves the others at zero.
    TransformGroup g;
    g.groupId = id;
    g.groupFlag = static_cast<uint8_t>(GBI::bits(w, 2, 1));
    g.position = static_cast<uint8_t>(GBI::bits(w, 3, 2));
    g.rotation = static_cast<uint8_t>(GBI::bits(w, 5, 2));
    g.scale = static_cast<uint8_t>(GBI::bits(w, 7, 2));
    g.skew = static_cast<uint8_t>(GBI::bits(w, 9, 2));
    g.perspective = static_cast<uint8_t>(GBI::bits(w, 11, 2));
    g.vertex = static_cast<uint8_t>(GBI::bits(w, 13, 2));
    g.texcoord = static_cast<uint8_t>(GBI::bits(w, 22, 2));
    g.tile = static_cast<uint8_t>(GBI::bits(w, 15, 2));
    g.lookAt = static_cast<uint8_t>(GBI::bits(w, 24, 2));
    g.order = static_cast<uint8_t>(GBI::bits(w, 17, 2));
    g.aspect = static_cast<uint8_t>(GBI::bits(w, 20, 2));
    g.editable = static_cast<uint8_t>(GBI::bits(w, 19, 1));
    return g;
}

// One body serves two table entries, index 12 with Edit false and index 19 with Edit true. The
// group id is the whole w1 of the command itself; the flags are in the next w0.
template <bool Edit>
const uint8_t* transformGroup(State& state, const uint8_t* c) {
    if (const uint8_t* next = following(state, c, 1)) {
        const uint32_t w = GBI::w0(next);
        state.rsp->matrixGroup(groupOf(GBI::w1(c), w), GBI::bits(w, 0, 1) != 0, GBI::bits(w, 1, 1) != 0, Edit);
    }
    return c + 8;
}

// The count in w1 bits 0 to 7 and the projection flag in w1 bit 8: w0's
// low bits hold the command's index.
const uint8_t* popTransformGroups(State& state, const uint8_t* c) {
    state.rsp->popMatrixGroup(static_cast<uint8_t>(GBI::bitsW1(c, 0, 8)), GBI::bitsW1(c, 8, 1) != 0);
    return c;
}

const uint8_t* verticesWithPrevious(State& state, const uint8_t* c) {
    if (const uint8_t* next = following(state, c, 1)) {
        // For w1 = 0x2004 the call receives the address from the next command, then 0x20, then 4.
        state.rsp->setVertexExtended(GBI::w1(next), GBI::bitsW1(c, 8, 8), GBI::bitsW1(c, 0, 8));
    }
    return c + 8;
}

const uint8_t* floatMatrix(State& state, const uint8_t* c) {
    if (const uint8_t* next = following(state, c, 1)) {
        // The exclusive or inverts the bits named by the push mask and leaves the rest, which
        // adapts the parameters to the microcode's own push convention: with a mask of 4, 0x05
        // becomes 0x01.
        const uint32_t parameters = GBI::bitsW1(c, 0, 8) ^ state.rsp->matrixPushMask;
        state.rsp->matrixFloat(GBI::w1(next), static_cast<uint8_t>(parameters));
    }
    return c + 8;
}

const uint8_t* vertexOverride(State& state, const uint8_t* c) {
    if (const uint8_t* next = following(state, c, 1)) {
        // Bit 0 of w1 is the flag and bits 1 to 4 the index, 0 to 15: 0x0B gives index 5 with the
        // flag set. Both words of the next command pass whole.
        state.rsp->setVertexOverride(GBI::bitsW1(c, 1, 4), GBI::bitsW1(c, 0, 1) != 0, GBI::w0(next), GBI::w1(next));
    }
    return c + 8;
}

// A model operation without operands.
template <typename Model, void (Model::*operation)()>
const uint8_t* plain(State& state, const uint8_t* c) {
    // The operation is a template argument, so a push or pop needs no handler of its own. A Model
    // other than RSP is taken from the RDP. The raw pointer is fetched because the smart pointer
    // offers no member pointer operator.
    if constexpr (std::is_same_v<Model, RSP>) {
        (state.rsp.get()->*operation)();
    } else {
        (state.rdp.get()->*operation)();
    }
    return c;
}

const uint8_t* gameFramerate(State& state, const uint8_t* c) {
    // The low 16 bits are taken unsigned, so 0xFFFF arrives as 65535 and not as -1.
    state.setGameFramerateOverride(u16(GBI::w1(c)));
    return c;
}
const uint8_t* vertexTestZ(State& state, const uint8_t* c) {
    state.rsp->vertexTestZ(static_cast<uint8_t>(GBI::bitsW1(c, 0, 8)));
    return c;
}
const uint8_t* extendedFlag0(State& state, const uint8_t* c) {
    state.rdp->setExtendedFlag0(GBI::bitsW1(c, 0, 1) != 0);
    return c;
}
const uint8_t* extendedFlags12(State& state, const uint8_t* c) {
    // Both flags travel together as a number from 0 to 3, where the neighbouring handlers pass a
    // single bit as a bool.
    state.rdp->setExtendedFlags12(GBI::bitsW1(c, 0, 2));
    return c;
}
const uint8_t* extendedFlag3(State& state, const uint8_t* c) {
    state.rdp->setExtendedFlag3(GBI::bitsW1(c, 0, 1) != 0);
    return c;
}
const uint8_t* forceBranch(State& state, const uint8_t* c) {
    state.rsp->setForceBranch(GBI::bitsW1(c, 0, 1) != 0);
    return c;
}
const uint8_t* renderToRAM(State& state, const uint8_t* c) {
    // Passed as the number 0 or 1, because the setter takes a byte and not a bool.
    state.setRenderToRAMOverride(static_cast<uint8_t>(GBI::bitsW1(c, 0, 1)));
    return c;
}
const uint8_t* ditherNoise(State& state, const uint8_t* c) {
    state.setDitherNoiseStrength(u16(GBI::w1(c)));
    return c;
}
const uint8_t* extendedRDRAM(State& state, const uint8_t* c) {
    state.setExtendedRDRAM(GBI::bitsW1(c, 0, 1) != 0);
    return c;
}
const uint8_t* projectionAdjustment(State& state, const uint8_t* c) {
    // The word is handed over as it stands, without resolving a segment here; viewAdjustment does
    // the same.
    state.rsp->setProjectionAdjustment(GBI::w1(c));
    return c;
}
const uint8_t* viewAdjustment(State& state, const uint8_t* c) {
    state.rsp->setViewAdjustment(GBI::w1(c));
    return c;
}
const uint8_t* nearClipping(State& state, const uint8_t* c) {
    state.rsp->setNearClipping(GBI::bitsW1(c, 0, 1) != 0);
    return c;
}
const uint8_t* extendedCoordinates(State& state, const uint8_t* c) {
    // Two signed halves, high one first: 0x0140FFF0 gives 320 and -16.
    state.setExtendedCoordinates(s16(GBI::w1(c) >> 16), s16(GBI::w1(c)));
    return c;
}
const uint8_t* rectFlag(State& state, const uint8_t* c) {
    state.rdp->setRectFlag(static_cast<uint8_t>(GBI::bitsW1(c, 0, 2)));
    return c;
}

} // namespace

const uint8_t* gbi::extendedNoOp(State& state, const uint8_t* command) {
    // Without the marker the command stays a plain no-op, and returning it unchanged moves the
    // walk on by one.
    if (GBI::bitsW0(command, 0, 24) != kMagic) {
        return command;
    }
    // The top four bits of w1 select the action and the other 28 are its operand: 0x30001000 is a
    // call, action 3, to 0x1000.
    const uint32_t operand = GBI::bitsW1(command, 0, 28);
    switch (GBI::bitsW1(command, 28, 4)) {
        case 0:
            writeProbe(state, operand);
            return command;
        case 1:
            state.setExtendedOpcode(static_cast<uint8_t>(operand));
            return command;
        case 2:
            state.clearExtendedOpcode();
            return command;
        case 3:
            // A call is a branch that first saves this command as the place to return to, hence
            // the fall through.
            state.pushReturnAddress(command);
            [[fallthrough]];
        // The walk adds 8 after each handler, so the result is placed one command before the
        // target.
        case 4:
            // The walk checks the target against the RDRAM window.
            return state.fromRDRAM(state.rsp->fromSegmentedMasked(operand)) - 8;
        default:
            return command;
    }
}

void setupExtended(ExtendedCommandTable& table) {
    // The position in this list is the command's index, so an entry inserted or removed in the
    // middle renumbers those after it. The first two indices have no handler, and missing entries
    // at the end would become null.
    const Handler handlers[kExtendedCommandCount] = {
        nullptr,
        nullptr,
        &texRectAligned,
        &fillRectAligned,
        &viewportAligned,
        &scissorAligned,
        &rectAlign,
        &viewportAlign,
        &scissorAlign,
        &gameFramerate,
        &vertexTestZ,
        &plain<RSP, &RSP::endVertexTestZ>,
        &transformGroup<false>,
        &popTransformGroups,
        &extendedFlag0,
        &extendedFlags12,
        &extendedFlag3,
        &forceBranch,
        &renderToRAM,
        &transformGroup<true>,
        &verticesWithPrevious,
        &plain<RSP, &RSP::pushViewport>,
        &plain<RSP, &RSP::popViewport>,
        &plain<RDP, &RDP::pushScissor>,
        &plain<RDP, &RDP::popScissor>,
        &plain<RSP, &RSP::pushOtherMode>,
        &plain<RSP, &RSP::popOtherMode>,
        &plain<RDP, &RDP::pushCombine>,
        &plain<RDP, &RDP::popCombine>,
        &plain<RSP, &RSP::pushProjection>,
        &plain<RSP, &RSP::popProjection>,
        &plain<RDP, &RDP::pushEnvColor>,
        &plain<RDP, &RDP::popEnvColor>,
        &plain<RDP, &RDP::pushBlendColor>,
        &plain<RDP, &RDP::popBlendColor>,
        &plain<RDP, &RDP::pushFogColor>,
        &plain<RDP, &RDP::popFogColor>,
        &plain<RDP, &RDP::pushFillColor>,
        &plain<RDP, &RDP::popFillColor>,
        &plain<RDP, &RDP::pushPrimColor>,
        &plain<RDP, &RDP::popPrimColor>,
        &plain<RSP, &RSP::pushGeometryMode>,
        &plain<RSP, &RSP::popGeometryMode>,
        &ditherNoise,
        &extendedRDRAM,
        &projectionAdjustment,
        &viewAdjustment,
        &nearClipping,
        &floatMatrix,
        &vertexOverride,
        &extendedCoordinates,
        &rectFlag,
    };
    for (std::size_t i = 0; i < kExtendedCommandCount; i++) {
        table[i] = handlers[i];
    }
}

} // namespace Glint
