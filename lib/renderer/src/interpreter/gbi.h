// Command tables of the microcode families and the records of the microcode
// database. A command is 8 bytes of RDRAM read as two native 32-bit words,
// w0 (opcode in bits 24 to 31) and w1.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <unordered_map>

namespace Glint {

class State;

// A handler returns the command the walk goes on after: the one it was
// given, a later one when it consumed those following it, a branch target
// minus 8, or null to end the stream. Taking and returning the pointer by
// value lets the walk keep it in a register.
using GBIHandler = const uint8_t* (*)(State& state, const uint8_t* command);
using GBIHook = void (*)(State& state);

// The index of a family's command table in the manager.
enum class GBIFamily : uint32_t {
    Unsupported = 0,
    RDPOnly = 1,
    F3D = 2,
    F3DTri4 = 3,
    F3DColorTable = 4,
    F3DIndex5 = 5,
    F3DEX = 6,
    F3DEX2 = 7,
    F3DZEX2 = 8,
    S2DEX = 9,
    S2DEX2 = 10,
    L3DEX2 = 11,
};
inline constexpr std::size_t kGBIFamilyCount = 12;

const char* gbiFamilyName(GBIFamily family);

// One known microcode build.
struct GBIDescriptor {
    enum Flag : std::size_t { LX = 0, NoN = 1, Rej = 2, H = 3 };

    const char* name;
    GBIFamily family;
    std::array<uint8_t, 4> flags; // indexed by Flag
    uint64_t pointLighting;
};

// One row of a hash table: the XXH3-64 of a segment prefix as host memory
// holds it (every aligned group of four bytes reversed).
struct UCodeHashRow {
    uint32_t size;
    uint64_t hash;
    std::span<const GBIDescriptor* const> candidates;
};

struct GBI {
    GBIFamily family = GBIFamily::Unsupported; // stays Unsupported until filled
    GBIHook taskStartHook = nullptr;
    GBIHook microcodeLoadHook = nullptr;
    std::array<GBIHandler, 256> handlers{};
    std::unordered_map<uint32_t, uint32_t> constants;
    uint32_t flags = 0; // LX bits 0..7, NoN 8..15, Rej 16..23, H 24..31
    uint32_t pointLighting = 0;

    static uint32_t w0(const uint8_t* command) { return word(command); }
    static uint32_t w1(const uint8_t* command) { return word(command + 4); }
    static uint32_t bits(uint32_t word, uint32_t shift, uint32_t width) {
        return (word >> shift) & static_cast<uint32_t>((uint64_t{1} << width) - 1);
    }
    static uint32_t bitsW0(const uint8_t* command, uint32_t shift, uint32_t width) {
        return bits(w0(command), shift, width);
    }
    static uint32_t bitsW1(const uint8_t* command, uint32_t shift, uint32_t width) {
        return bits(w1(command), shift, width);
    }

private:
    static uint32_t word(const uint8_t* at) {
        uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
};

} // namespace Glint
