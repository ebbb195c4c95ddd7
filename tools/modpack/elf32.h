// A reader of big-endian 32-bit MIPS ELF images, as the cross linker writes
// them with --emit-relocs: section headers, the symbol table and REL
// sections. Every offset, size and index is checked against the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace modpack {

inline constexpr uint32_t kShtProgbits = 1;
inline constexpr uint32_t kShtSymtab = 2;
inline constexpr uint32_t kShtNobits = 8;
inline constexpr uint32_t kShtRel = 9;
inline constexpr uint32_t kShfAlloc = 2;
inline constexpr uint16_t kShnUndef = 0;
inline constexpr uint16_t kShnAbs = 0xFFF1;
inline constexpr uint8_t kSttFunc = 2;

struct ElfSection {
    std::string name;
    uint32_t type = 0;
    uint32_t flags = 0;
    uint32_t addr = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t link = 0;
    uint32_t info = 0;
    std::span<const uint8_t> bytes; // empty for NOBITS
};

struct ElfSymbol {
    std::string name;
    uint32_t value = 0;
    uint32_t size = 0;
    uint8_t type = 0;
    uint16_t section = 0;
};

struct ElfRel {
    uint32_t offset = 0; // an address in a linked image
    uint8_t type = 0;
    uint32_t symbol = 0; // index into `symbols`
};

struct ElfImage {
    std::vector<ElfSection> sections;
    std::vector<ElfSymbol> symbols;
    // Per section index, the relocations of the REL section that applies to it.
    std::vector<std::vector<ElfRel>> relocations;
};

// The bytes stay owned by the caller and must outlive the image. False with
// a reason in `error` for anything that is not such an image or points
// outside the file.
bool read_elf32_be(std::span<const uint8_t> file, ElfImage& image, std::string& error);

uint32_t read_be32(std::span<const uint8_t> bytes, std::size_t offset);

} // namespace modpack
