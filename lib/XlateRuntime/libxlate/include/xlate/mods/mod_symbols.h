// A code mod's "mod_syms.bin" (little-endian words: header, string pool,
// tables) and "mod_binary.bin" (its sections' bytes, big-endian), read into
// the mod's translation context. Messages go to standard output; the load
// step reports every failure as one load error.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>

#include "xlate/xlator/context.h"

namespace xlate::mods {

enum class SymbolFileResult : int32_t {
    Ok = 0,
    BadMagic = 1,
    BadVersion = 2,
    BadBody = 3,
    CodeOutOfRange = 4,
};
const char* symbol_file_result_to_string(SymbolFileResult result);

inline constexpr char kModSymbolsMagic[8] = {'X', 'L', 'T', 'R', 'S', 'Y', 'M', 'S'};
inline constexpr uint32_t kModSymbolsVersion = 1;
inline constexpr uint32_t kModSymbolsHeaderSize = 52;

// Record sizes of the tables, in file order after the string pool.
inline constexpr uint32_t kSymSectionHeaderSize = 28;
inline constexpr uint32_t kSymFunctionSize = 8;
inline constexpr uint32_t kSymRelocSize = 16;
inline constexpr uint32_t kSymDependencySize = 12;
inline constexpr uint32_t kSymImportSize = 12;
inline constexpr uint32_t kSymDependencyEventSize = 12;
inline constexpr uint32_t kSymReplacementSize = 16;
inline constexpr uint32_t kSymExportSize = 12;
inline constexpr uint32_t kSymCallbackSize = 8;
inline constexpr uint32_t kSymEventSize = 8;
inline constexpr uint32_t kSymHookSize = 16;

// Target section vroms of a relocation with a meaning of their own; other
// values with bit 31 set name a section of the mod by their low 16 bits,
// values below it a game section by its ROM address.
inline constexpr uint32_t kRelocTargetImport = 0xFFFFFFFE;
inline constexpr uint32_t kRelocTargetEvent = 0xFFFFFFFD;

// Sections a mod can have: indices from kSectionEvent up mean events,
// imports and absolute symbols, and a section index is 16 bits wide.
inline constexpr uint32_t kModSectionLimit = Xlator::kSectionEvent;

inline constexpr uint32_t kSectionFlagFixedAddress = 1;
inline constexpr uint32_t kSectionFlagGloballyLoaded = 2;
inline constexpr uint32_t kHookFlagAtReturn = 1;
inline constexpr uint32_t kReplacementFlagForce = 1;

// Resets `context`, reads both files into it and resets it again on any
// failure. Every index is checked against the lists as stored, every section
// range against the code file, every relocation against its section; each
// section's relocations end up ascending by address.
SymbolFileResult parse_mod_symbols(std::span<const uint8_t> symbols, std::span<const uint8_t> code,
                                   const std::unordered_map<uint32_t, uint16_t>& sections_by_rom,
                                   Xlator::Context& context);
// The version-1 body on its own; functions get their byte size, not their
// words. False leaves `context` partly filled.
bool parse_mod_symbols_v1(std::span<const uint8_t> symbols,
                          const std::unordered_map<uint32_t, uint16_t>& sections_by_rom, Xlator::Context& context);

} // namespace xlate::mods
