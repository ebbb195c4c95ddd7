// The mod symbol reader over arbitrary bytes. The input is a 2-byte length,
// that many bytes of symbol file and the rest as "mod_binary.bin", so section
// and function ranges meet a code file of any size. Counts in a short file
// must never size anything large.
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "xlate/mods/mod_symbols.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t rest = size - 2;
    std::size_t symbols_size = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8;
    if (symbols_size > rest) {
        symbols_size = rest;
    }
    const std::span<const uint8_t> symbols(data + 2, symbols_size);
    const std::span<const uint8_t> code(data + 2 + symbols_size, rest - symbols_size);
    static const std::unordered_map<uint32_t, uint16_t> sections_by_rom = {{0x1000, 0}, {0x40000, 3}};
    Xlator::Context context;
    const xlate::mods::SymbolFileResult result =
        xlate::mods::parse_mod_symbols(symbols, code, sections_by_rom, context);
    if (result == xlate::mods::SymbolFileResult::Ok) {
        // Whatever was accepted is consistent with both files.
        for (const Xlator::Function& function : context.functions) {
            if (function.words.size() * 4 != function.size || function.rom + uint64_t{function.size} > code.size()) {
                __builtin_trap();
            }
        }
        for (const Xlator::Section& section : context.sections) {
            for (std::size_t i = 1; i < section.relocs.size(); ++i) {
                if (section.relocs[i - 1].address > section.relocs[i].address) {
                    __builtin_trap();
                }
            }
        }
    } else if (!context.functions.empty() || !context.sections.empty() || !context.dependencies.empty()) {
        __builtin_trap();
    }
    return 0;
}
