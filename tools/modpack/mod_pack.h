// Turns a linked mod image and its side description into the three files of
// a code mod: "mod_syms.bin", "mod_binary.bin" and "mod.json".
//
// Side description (JSON): "manifest" (written as "mod.json"),
// "dependencies" (mod ids, "*" for the system, "." for the mod itself),
// "imports" [{"name", "dependency"}], "events" [names], "exports"
// [{"function", "name"}], "callbacks" [{"dependency", "event", "function"}],
// "hooks" [{"function", "section_vrom", "vram", "at_return"}] and
// "replacements" [{"function", "section_vrom", "vram", "force"}]. Numbers
// are JSON numbers or "0x" strings; functions are named by their symbols.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "elf32.h"

namespace modpack {

struct PackedMod {
    std::vector<uint8_t> symbols;
    std::vector<uint8_t> binary;
    std::string manifest;
    // Relocations of types the system does not act on, left out.
    std::size_t dropped_relocations = 0;
};

// False with a reason for a description or image the files cannot express.
bool pack_mod(const ElfImage& image, const nlohmann::json& side, PackedMod& out, std::string& error);

// Assignments for the linker that give every import and event an address
// near the code, so calls to them link; the packer recognises them by name.
bool link_symbols(const nlohmann::json& side, uint32_t address, std::string& script, std::string& error);

} // namespace modpack
