// The RDP commands every table holds, in display-list numbering (0xE4 to
// 0xFF) or, for RDP-list mode, 0xC0 lower.
#include <array>

#include "commands/gbi_handlers.h"
#include "commands/gbi_tables.h"
#include "rsp_rdp/rdp.h"
#include "state/state.h"
#include "xlate/rdram.h"

namespace Glint {
namespace {

RDP& rdp(State& state) {
    return *state.rdp;
}

// The two narrowing helpers drop high bits silently, so a field passed to them must already fit;
// the widest given to u16 is 16 bits.
uint8_t u8(uint32_t v) {
    return static_cast<uint8_t>(v);
}

uint16_t u16(uint32_t v) {
    return static_cast<uint16_t>(v);
}

// The rectangle's corners and tile from its own two words.
void texRect(State& state, const uint8_t* c, uint32_t coordinates, uint32_t steps) {
    // The first word holds the lower-right corner and the second the upper-left, so the second
    // word's fields are passed first. The last argument marks the flipped form: six opcode bits
    // are compared, so 0xE5 and the RDP list's 0x25 both match 0x25. Coordinates and steps are
    // signed halves of their words, the high half first: 0xFFFF is -1.
    rdp(state).texRect(static_cast<int32_t>(GBI::bitsW1(c, 12, 12)), static_cast<int32_t>(GBI::bitsW1(c, 0, 12)),
                       static_cast<int32_t>(GBI::bitsW0(c, 12, 12)), static_cast<int32_t>(GBI::bitsW0(c, 0, 12)),
                       u8(GBI::bitsW1(c, 24, 3)), static_cast<int16_t>(coordinates >> 16),
                       static_cast<int16_t>(coordinates & 0xFFFF), static_cast<int16_t>(steps >> 16),
                       static_cast<int16_t>(steps & 0xFFFF), GBI::bitsW0(c, 24, 6) == 0x25);
}

// In a display list the rectangle's texture coordinates and steps are the
// w1 of the two commands that follow, whatever their opcodes. A rectangle
// whose two commands would lie past RDRAM is not drawn; the walk ends at
// the window's edge.
const uint8_t* textureRectangleDisplayList(State& state, const uint8_t* command) {
    // The rectangle needs three 8-byte commands, 24 bytes in all, inside the window before the
    // second words at 8 and 16 may be read.
    const uint8_t* end = stateRDRAM(state) + xlate::kRdramWindowSize;
    if (command + 24 <= end) {
        texRect(state, command, GBI::w1(command + 8), GBI::w1(command + 16));
    }
    // The walk steps 8 bytes on from the pointer it gets back, so returning the third command
    // makes it go on after all three. This holds also when nothing was drawn; otherwise the two
    // operand commands would be run as commands of their own.
    return command + 16;
}

// The RDP list's command is 16 bytes long: the third and fourth words.
const uint8_t* textureRectangleRDPList(State& state, const uint8_t* command) {
    // No extra step is added to the returned pointer, so the walk over an RDP list has to account
    // for the 16 bytes itself.
    texRect(state, command, GBI::w0(command + 8), GBI::w1(command + 8));
    return command;
}

// As in texRect, the lower-right corner is in the first word and the upper-left in the second.
// Coordinates are 10.2 fixed point, so 1276 means pixel 319.
const uint8_t* fillRectangle(State& state, const uint8_t* c) {
    rdp(state).fillRect(static_cast<int32_t>(GBI::bitsW1(c, 12, 12)), static_cast<int32_t>(GBI::bitsW1(c, 0, 12)),
                        static_cast<int32_t>(GBI::bitsW0(c, 12, 12)), static_cast<int32_t>(GBI::bitsW0(c, 0, 12)));
    return c;
}

// The walk hands over the command whole, also one carried across spans.
const uint8_t* rawTriangle(State& state, const uint8_t* command) {
    rdp(state).drawRawTriangle(command);
    return command;
}

// The sync comes before the interrupt, which on the console tells the CPU that the RDP has
// finished. The other order would announce the end ahead of the sync.
const uint8_t* fullSync(State& state, const uint8_t* command) {
    state.fullSync();
    state.dpInterrupt();
    return command;
}

const uint8_t* setKeyGB(State& state, const uint8_t* c) {
    rdp(state).setKeyGB(GBI::bitsW1(c, 24, 8), GBI::bitsW1(c, 16, 8), GBI::bitsW0(c, 12, 12), GBI::bitsW1(c, 8, 8),
                        GBI::bitsW1(c, 0, 8));
    return c;
}

// All of red's key fits in the second word: centre in bits 8 to 15, scale in bits 0 to 7 and the
// 12-bit width from bit 16.
const uint8_t* setKeyR(State& state, const uint8_t* c) {
    rdp(state).setKeyR(GBI::bitsW1(c, 8, 8), GBI::bitsW1(c, 0, 8), GBI::bitsW1(c, 16, 12));
    return c;
}

const uint8_t* setConvert(State& state, const uint8_t* c) {
    // Six 9-bit coefficients are packed without gaps, so the third one straddles the words: the
    // low 4 bits of the first word are its top and the high 5 bits of the second its bottom. Parts
    // of 3 and 1 give 3 << 5 | 1 = 97.
    const std::array<int32_t, 6> k = {
        static_cast<int32_t>(GBI::bitsW0(c, 13, 9)),
        static_cast<int32_t>(GBI::bitsW0(c, 4, 9)),
        static_cast<int32_t>(GBI::bitsW0(c, 0, 4) << 5 | GBI::bitsW1(c, 27, 5)),
        static_cast<int32_t>(GBI::bitsW1(c, 18, 9)),
        static_cast<int32_t>(GBI::bitsW1(c, 9, 9)),
        static_cast<int32_t>(GBI::bitsW1(c, 0, 9)),
    };
    rdp(state).setConvert(k);
    return c;
}

// Unlike the rectangle commands, the scissor has its upper-left corner in the first word and its
// lower-right in the second.
const uint8_t* setScissor(State& state, const uint8_t* c) {
    rdp(state).setScissor(u8(GBI::bitsW1(c, 24, 2)), static_cast<int32_t>(GBI::bitsW0(c, 12, 12)),
                          static_cast<int32_t>(GBI::bitsW0(c, 0, 12)), static_cast<int32_t>(GBI::bitsW1(c, 12, 12)),
                          static_cast<int32_t>(GBI::bitsW1(c, 0, 12)));
    return c;
}

// The primitive's depth is the high half of the second word and its delta the low half.
const uint8_t* setPrimDepth(State& state, const uint8_t* c) {
    rdp(state).setPrimDepth(u16(GBI::bitsW1(c, 16, 16)), u16(GBI::bitsW1(c, 0, 16)));
    return c;
}

const uint8_t* setOtherMode(State& state, const uint8_t* c) {
    rdp(state).setOtherMode(GBI::bitsW0(c, 0, 24), GBI::w1(c));
    return c;
}

// The fields lie exactly as in loadCommand, but this sets the tile's bounds without loading
// texels.
const uint8_t* setTileSize(State& state, const uint8_t* c) {
    rdp(state).setTileSize(u8(GBI::bitsW1(c, 24, 3)), u16(GBI::bitsW0(c, 12, 12)), u16(GBI::bitsW0(c, 0, 12)),
                           u16(GBI::bitsW1(c, 12, 12)), u16(GBI::bitsW1(c, 0, 12)));
    return c;
}

// LoadTile, LoadBlock and LoadTLUT share one layout: the upper-left corner
// in the first word, the tile and the lower-right corner (dxt for a block)
// in the second.
template <void (RDP::*load)(uint8_t, uint16_t, uint16_t, uint16_t, uint16_t)>
const uint8_t* loadCommand(State& state, const uint8_t* c) {
    (rdp(state).*load)(u8(GBI::bitsW1(c, 24, 3)), u16(GBI::bitsW0(c, 12, 12)), u16(GBI::bitsW0(c, 0, 12)),
                       u16(GBI::bitsW1(c, 12, 12)), u16(GBI::bitsW1(c, 0, 12)));
    return c;
}

// The first word describes the texels: format, size, line length and TMEM address, the last two in
// 64-bit words. The second holds the tile, the palette and then the addressing, with the T axis in
// bits 10 to 19 above the S axis in bits 0 to 9; each axis has a mode, a mask and a shift.
const uint8_t* setTile(State& state, const uint8_t* c) {
    rdp(state).setTile(u8(GBI::bitsW1(c, 24, 3)), u8(GBI::bitsW0(c, 21, 3)), u8(GBI::bitsW0(c, 19, 2)),
                       u16(GBI::bitsW0(c, 9, 9)), u16(GBI::bitsW0(c, 0, 9)), u8(GBI::bitsW1(c, 20, 4)),
                       u8(GBI::bitsW1(c, 18, 2)), u8(GBI::bitsW1(c, 14, 4)), u8(GBI::bitsW1(c, 10, 4)),
                       u8(GBI::bitsW1(c, 8, 2)), u8(GBI::bitsW1(c, 4, 4)), u8(GBI::bitsW1(c, 0, 4)));
    return c;
}

const uint8_t* setFillColor(State& state, const uint8_t* c) {
    rdp(state).setFillColor(GBI::w1(c));
    return c;
}
const uint8_t* setFogColor(State& state, const uint8_t* c) {
    rdp(state).setFogColor(GBI::w1(c));
    return c;
}
const uint8_t* setBlendColor(State& state, const uint8_t* c) {
    rdp(state).setBlendColor(GBI::w1(c));
    return c;
}
const uint8_t* setEnvColor(State& state, const uint8_t* c) {
    rdp(state).setEnvColor(GBI::w1(c));
    return c;
}

// The first word carries the level-of-detail values beside the colour: the fraction in bits 0 to 7
// and the minimum level in the 5 bits above.
const uint8_t* setPrimColor(State& state, const uint8_t* c) {
    rdp(state).setPrimColor(u8(GBI::bitsW0(c, 0, 8)), u8(GBI::bitsW0(c, 8, 5)), GBI::w1(c));
    return c;
}

const uint8_t* setCombine(State& state, const uint8_t* c) {
    // The first word low, the second high, as the State reads the fields.
    rdp(state).setCombine(uint64_t{GBI::w1(c)} << 32 | GBI::w0(c));
    return c;
}

// The width is stored less one, so 319 means 320 and the 12-bit field covers 1 to 4096. The sum is
// made before the cast to 16 bits, which holds 4096. setColorImage below decodes its width the
// same way.
const uint8_t* setTextureImage(State& state, const uint8_t* c) {
    rdp(state).setTextureImage(u8(GBI::bitsW0(c, 21, 3)), u8(GBI::bitsW0(c, 19, 2)), u16(GBI::bitsW0(c, 0, 12) + 1),
                               GBI::w1(c));
    return c;
}

const uint8_t* setDepthImage(State& state, const uint8_t* c) {
    rdp(state).setDepthImage(GBI::w1(c));
    return c;
}

const uint8_t* setColorImage(State& state, const uint8_t* c) {
    rdp(state).setColorImage(u8(GBI::bitsW0(c, 21, 3)), u8(GBI::bitsW0(c, 19, 2)), u16(GBI::bitsW0(c, 0, 12) + 1),
                             GBI::w1(c));
    return c;
}

} // namespace

// Only the display-list form is exported, because tables that replace slot 0xE4 still need it once
// their own test has passed.
const uint8_t* gbi::textureRectangle(State& state, const uint8_t* command) {
    return textureRectangleDisplayList(state, command);
}

// Fills the RDP part of a table in either numbering. The sync commands 0xE6 to 0xE8 and the
// half-word command 0xF1 are not written here, so their slots keep what they held.
void setupRDP(GBI& gbi, bool rdpListNumbering) {
    // Opcodes below are written in display-list numbering and moved down by this base: 0xE4 lands
    // in slot 0x24 of an RDP list and 0xFF in slot 0x3F.
    const uint32_t base = rdpListNumbering ? 0xC0 : 0;
    auto set = [&](uint32_t opcode, GBIHandler handler) { gbi.handlers[opcode - base] = handler; };
    gbi.handlers[0] = nullptr; // no-op
    set(0xE4, rdpListNumbering ? &textureRectangleRDPList : &textureRectangleDisplayList);
    set(0xE5, rdpListNumbering ? &textureRectangleRDPList : &textureRectangleDisplayList);
    set(0xE9, &fullSync);
    set(0xEA, &setKeyGB);
    set(0xEB, &setKeyR);
    set(0xEC, &setConvert);
    set(0xED, &setScissor);
    set(0xEE, &setPrimDepth);
    set(0xEF, &setOtherMode);
    set(0xF0, &loadCommand<&RDP::loadTLUT>);
    set(0xF2, &setTileSize);
    set(0xF3, &loadCommand<&RDP::loadBlock>);
    set(0xF4, &loadCommand<&RDP::loadTile>);
    set(0xF5, &setTile);
    set(0xF6, &fillRectangle);
    set(0xF7, &setFillColor);
    set(0xF8, &setFogColor);
    set(0xF9, &setBlendColor);
    set(0xFA, &setPrimColor);
    set(0xFB, &setEnvColor);
    set(0xFC, &setCombine);
    set(0xFD, &setTextureImage);
    set(0xFE, &setDepthImage);
    set(0xFF, &setColorImage);
    // Only an RDP list has raw triangles at 0x08 to 0x0F. In a display list those numbers belong
    // to the microcode, such as F3DEX2's line at 0x08.
    if (rdpListNumbering) {
        // The raw triangles, edge to shaded, textured and depth forms.
        for (uint32_t opcode = 0x08; opcode <= 0x0F; opcode++) {
            gbi.handlers[opcode] = &rawTriangle;
        }
    }
}

} // namespace Glint
