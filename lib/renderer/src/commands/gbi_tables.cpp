/*
 * Holds the command handlers that several microcode tables share and hands out the builders that
 * fill those tables. A handler takes the current command and returns the position from which the
 * walk steps 8 bytes on, which is how calls, branches and returns steer it. Data passes between
 * commands through the State: the two half-word commands store a word there that a later command
 * picks up. The image commands go to the RSP, and the constant maps give each family its own bit
 * values under common keys.
 */
#include "commands/gbi_tables.h"

#include "commands/gbi_handlers.h"
#include "interpreter/interpreter.h"
#include "rsp_rdp/rsp.h"
#include "state/state.h"

namespace Glint {

namespace gbi {

const uint8_t* displayList(State& state, const uint8_t* command) {
    if (GBI::bitsW0(command, 16, 1) == 0) {
        // The call command itself is pushed, not the one after it: when endDisplayList returns
        // this pointer, the walk's own step of 8 moves past the call. A branch pushes nothing, so
        // the end of its target returns to the last caller.
        state.pushReturnAddress(command);
    }
    // The walk checks the target against the RDRAM window before reading it.
    return state.fromRDRAM(state.rsp->fromSegmentedMasked(GBI::w1(command))) - 8;
}

const uint8_t* endDisplayList(State& state, const uint8_t*) {
    return state.popReturnAddress();
}

// Keeps the word until a later command uses it: a branch takes it as its target, loadMicrocode as
// the data address. It is not cleared after use.
const uint8_t* rdpHalf1(State& state, const uint8_t* command) {
    state.rdpHalf1 = GBI::w1(command);
    return command;
}

const uint8_t* rdpHalf2(State& state, const uint8_t* command) {
    state.rdpHalf2 = GBI::w1(command);
    return command;
}

// The second word is the address of the microcode's text, and the address of its data comes from
// the rdpHalf1 command that must precede this one. Without an interpreter the load is skipped.
const uint8_t* loadMicrocode(State& state, const uint8_t* command) {
    if (Interpreter* interpreter = state.external.interpreter) {
        interpreter->loadUCodeGBI(GBI::w1(command), state.rdpHalf1, false);
    }
    return command;
}

// Decodes the fields as the RDP table's handler does, including the width stored less one, but
// passes them to the RSP.
const uint8_t* setTextureImage(State& state, const uint8_t* command) {
    state.rsp->setTextureImage(static_cast<uint8_t>(GBI::bitsW0(command, 21, 3)),
                               static_cast<uint8_t>(GBI::bitsW0(command, 19, 2)),
                               static_cast<uint16_t>(GBI::bitsW0(command, 0, 12) + 1), GBI::w1(command));
    return command;
}

const uint8_t* setDepthImage(State& state, const uint8_t* command) {
    state.rsp->setDepthImage(GBI::w1(command));
    return command;
}

const uint8_t* setColorImage(State& state, const uint8_t* command) {
    state.rsp->setColorImage(static_cast<uint8_t>(GBI::bitsW0(command, 21, 3)),
                             static_cast<uint8_t>(GBI::bitsW0(command, 19, 2)),
                             static_cast<uint16_t>(GBI::bitsW0(command, 0, 12) + 1), GBI::w1(command));
    return command;
}

} // namespace gbi

// Both maps must hold the same keys, since a key stands for one meaning and the value for the
// family's bit: key 5 is 0x4 here and 0x1 in F3DEX2.
void setF3DConstants(GBI& gbi) {
    gbi.constants = {{0, 0},   {1, 0x1},   {2, 0},      {3, 0x2},    {4, 0},      {5, 0x4},
                     {6, 0x2}, {7, 0x200}, {8, 0x1000}, {9, 0x2000}, {10, 0x3000}};
}

void setF3DEX2Constants(GBI& gbi) {
    gbi.constants = {{0, 0}, {1, 0x4},      {2, 0},     {3, 0x2},   {4, 0},     {5, 0x1},
                     {6, 0}, {7, 0x200000}, {8, 0x200}, {9, 0x400}, {10, 0x600}};
}

// Only function pointers are collected here; no table is filled until a builder is called. The
// enum value is the index, so a new family needs both an enumerator and a line here.
GBITableBuilders gbiTableBuilders() {
    GBITableBuilders builders;
    builders.rdpCommands = &setupRDP;
    builders.familyTables[static_cast<std::size_t>(GBIFamily::F3D)] = &setupF3D;
    builders.familyTables[static_cast<std::size_t>(GBIFamily::F3DTri4)] = &setupF3DTri4;
    builders.familyTables[static_cast<std::size_t>(GBIFamily::F3DColorTable)] = &setupF3DColorTable;
    builders.familyTables[static_cast<std::size_t>(GBIFamily::F3DIndex5)] = &setupF3DIndex5;
    builders.familyTables[static_cast<std::size_t>(GBIFamily::F3DEX)] = &setupF3DEX;
    builders.familyTables[static_cast<std::size_t>(GBIFamily::F3DEX2)] = &setupF3DEX2;
    builders.familyTables[static_cast<std::size_t>(GBIFamily::F3DZEX2)] = &setupF3DZEX2;
    builders.familyTables[static_cast<std::size_t>(GBIFamily::L3DEX2)] = &setupL3DEX2;
    builders.familyTables[static_cast<std::size_t>(GBIFamily::S2DEX)] = &setupS2DEX;
    builders.familyTables[static_cast<std::size_t>(GBIFamily::S2DEX2)] = &setupS2DEX2;
    builders.extendedCommands = &setupExtended;
    return builders;
}

} // namespace Glint
