// A writer of "mod_syms.bin" for the reader's tests: records as the file
// holds them, with the counts written from the lists unless a test patches
// a word afterwards to make the file lie.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xlate::test {

struct SymFileSection {
    uint32_t flags = 0;
    uint32_t rom = 0;
    uint32_t vram = 0;
    uint32_t size = 0;
    uint32_t bss_size = 0;
    std::vector<std::array<uint32_t, 2>> functions; // offset, size
    std::vector<std::array<uint32_t, 4>> relocs;    // offset, type, target offset, target section vrom
    std::optional<uint32_t> function_count;         // written instead of the list's size
    std::optional<uint32_t> reloc_count;
};

struct SymFile {
    uint32_t version = 1;
    std::string strings; // padded with zeros to a multiple of 4
    std::optional<uint32_t> string_size;
    std::vector<SymFileSection> sections;
    std::vector<std::array<uint32_t, 3>> dependencies;      // reserved, name start, name size
    std::vector<std::array<uint32_t, 3>> imports;           // name start, name size, dependency
    std::vector<std::array<uint32_t, 3>> dependency_events; // name start, name size, dependency
    std::vector<std::array<uint32_t, 4>> replacements;      // function, section vrom, vram, flags
    std::vector<std::array<uint32_t, 3>> exports;           // function, name start, name size
    std::vector<std::array<uint32_t, 2>> callbacks;         // dependency event, function
    std::vector<std::array<uint32_t, 2>> events;            // name start, name size
    std::vector<std::array<uint32_t, 4>> hooks;             // function, section vrom, vram, flags
    // Words overwritten in the finished file: (byte offset, value).
    std::vector<std::pair<uint32_t, uint32_t>> patches;

    // Appends a name to the pool: (start, size).
    std::pair<uint32_t, uint32_t> name(const std::string& text);
    uint32_t pool_size() const;
    std::vector<uint8_t> bytes() const;
};

} // namespace xlate::test
