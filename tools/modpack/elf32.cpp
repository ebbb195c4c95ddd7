// The ELF reader. The header's table positions and every name, symbol and
// relocation index are outside input and bounded before use.
#include "elf32.h"

#include <cstring>

namespace modpack {

namespace {

// Smallest sizes of the records read here. Section headers may be larger in the file; symbols and
// relocations are stepped at exactly these sizes.
constexpr uint32_t kHeaderSize = 52;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kSymbolSize = 16;
constexpr uint32_t kRelSize = 8;
constexpr uint16_t kMachineMips = 8;

// Does no bounds check: the caller must know that both bytes exist.
uint16_t be16(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

// Subtracts instead of adding offset and size, so a huge offset cannot wrap round and pass. An
// empty range right at the end of the file is accepted.
bool in_file(std::span<const uint8_t> file, uint64_t offset, uint64_t size) {
    return offset <= file.size() && size <= file.size() - offset;
}

// A NUL-terminated name inside the string table.
bool table_name(std::span<const uint8_t> table, uint32_t at, std::string& name) {
    // An empty table fails here for any offset, which covers a string table that has no bytes in
    // the file.
    if (at >= table.size()) {
        return false;
    }
    const auto* start = reinterpret_cast<const char*>(table.data() + at);
    // The search stops at the end of the table, so a last name without its NUL is refused instead
    // of running on.
    const void* end = std::memchr(start, 0, table.size() - at);
    if (end == nullptr) {
        return false;
    }
    name.assign(start, static_cast<const char*>(end));
    return true;
}

} // namespace

// Does no bounds check: offset + 4 must lie within the span. The bytes are widened before
// shifting, since a byte of 0x80 or more shifted left by 24 would not fit an int.
uint32_t read_be32(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// Works in passes because a table may refer to one that comes later in the file: headers, section
// names, symbols, then relocations. After a failure image may be partly filled.
bool read_elf32_be(std::span<const uint8_t> file, ElfImage& image, std::string& error) {
    image = ElfImage{};
    if (file.size() < kHeaderSize || std::memcmp(file.data(),
                                                 "\x7F"
                                                 "ELF",
                                                 4) != 0) {
        error = "not an ELF file";
        return false;
    }
    if (file[4] != 1 || file[5] != 2) {
        error = "not a 32-bit big-endian ELF file";
        return false;
    }
    if (be16(file, 18) != kMachineMips) {
        error = "not a MIPS ELF file";
        return false;
    }
    const uint32_t shoff = read_be32(file, 32);
    const uint16_t shentsize = be16(file, 46);
    const uint16_t shnum = be16(file, 48);
    const uint16_t shstrndx = be16(file, 50);
    // The table's size is computed in 64 bits. Entries larger than 40 bytes are allowed, and the
    // loop below steps by the size the file states.
    if (shentsize < kSectionHeaderSize || !in_file(file, shoff, uint64_t{shentsize} * shnum)) {
        error = "section headers outside the file";
        return false;
    }
    // Also refuses a file with no sections, because no index is below zero.
    if (shstrndx >= shnum) {
        error = "no section name table";
        return false;
    }
    // Name offsets are set aside because the table they point into is itself one of the sections
    // being read.
    std::vector<uint32_t> name_offsets(shnum);
    image.sections.resize(shnum);
    for (uint32_t i = 0; i < shnum; ++i) {
        const std::size_t at = shoff + std::size_t{i} * shentsize;
        ElfSection& s = image.sections[i];
        name_offsets[i] = read_be32(file, at);
        s.type = read_be32(file, at + 4);
        s.flags = read_be32(file, at + 8);
        s.addr = read_be32(file, at + 12);
        s.offset = read_be32(file, at + 16);
        s.size = read_be32(file, at + 20);
        s.link = read_be32(file, at + 24);
        s.info = read_be32(file, at + 28);
        // NOBITS and type 0 sections have no bytes in the file, so their offset and size go
        // unchecked and their span stays empty.
        if (s.type != kShtNobits && s.type != 0) {
            if (!in_file(file, s.offset, s.size)) {
                error = "section " + std::to_string(i) + " lies outside the file";
                return false;
            }
            s.bytes = file.subspan(s.offset, s.size);
        }
    }
    const std::span<const uint8_t> names = image.sections[shstrndx].bytes;
    for (uint32_t i = 0; i < shnum; ++i) {
        if (!table_name(names, name_offsets[i], image.sections[i].name)) {
            error = "section " + std::to_string(i) + " has a name outside the name table";
            return false;
        }
    }

    // One list for each section, empty where nothing applies, so callers can index it with any
    // section number.
    image.relocations.resize(shnum);
    for (uint32_t i = 0; i < shnum; ++i) {
        const ElfSection& s = image.sections[i];
        if (s.type != kShtSymtab) {
            continue;
        }
        if (!image.symbols.empty()) {
            error = "more than one symbol table";
            return false;
        }
        if (s.link >= shnum) {
            error = "the symbol table names no string table";
            return false;
        }
        const std::span<const uint8_t> strings = image.sections[s.link].bytes;
        // Rounds down, so a partial entry at the end is ignored.
        image.symbols.resize(s.size / kSymbolSize);
        for (std::size_t k = 0; k < image.symbols.size(); ++k) {
            const std::size_t at = k * kSymbolSize;
            ElfSymbol& symbol = image.symbols[k];
            if (!table_name(strings, read_be32(s.bytes, at), symbol.name)) {
                error = "symbol " + std::to_string(k) + " has a name outside the string table";
                return false;
            }
            symbol.value = read_be32(s.bytes, at + 4);
            symbol.size = read_be32(s.bytes, at + 8);
            // The low four bits hold the type; the high four hold the binding and are dropped.
            symbol.type = s.bytes[at + 12] & 0xF;
            // Kept as stored and not checked against the section count. It may be a reserved value
            // such as kShnAbs, so users must look it up before indexing with it.
            symbol.section = be16(s.bytes, at + 14);
        }
    }
    // Runs after the symbols are complete, since a relocation section may come before the symbol
    // table.
    for (uint32_t i = 0; i < shnum; ++i) {
        const ElfSection& s = image.sections[i];
        if (s.type != kShtRel) {
            continue;
        }
        if (s.info >= shnum) {
            error = "relocation section " + s.name + " applies to no section";
            return false;
        }
        // Several REL sections for one target add to the same list.
        std::vector<ElfRel>& out = image.relocations[s.info];
        for (std::size_t at = 0; at + kRelSize <= s.bytes.size(); at += kRelSize) {
            const uint32_t info = read_be32(s.bytes, at + 4);
            // The low byte is the type and the rest the symbol: 0x00000305 means type 5 and symbol
            // 3.
            ElfRel rel{read_be32(s.bytes, at), static_cast<uint8_t>(info & 0xFF), info >> 8};
            // Without a symbol table any relocation fails here, so users of the image can index
            // symbols directly.
            if (rel.symbol >= image.symbols.size()) {
                error = "relocation in " + s.name + " names symbol " + std::to_string(rel.symbol) +
                        " past the symbol table";
                return false;
            }
            out.push_back(rel);
        }
    }
    return true;
}

} // namespace modpack
