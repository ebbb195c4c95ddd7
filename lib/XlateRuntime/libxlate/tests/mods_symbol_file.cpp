/*
 * Turns the record lists of a SymFile into the bytes of a symbol file. Names go into one string
 * pool through name(), which returns the start and size that records then carry. bytes() writes
 * the magic, version and counts, the padded pool, each section followed by its functions and
 * relocations, and then the other tables. Counts come from the lists unless an override or a patch
 * replaces them.
 */
#include "mods_symbol_file.h"

namespace xlate::test {

namespace {

// Least significant byte first on any host: 0x80001000 becomes 00 10 00 80.
void put(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

template <std::size_t N>
void put_records(std::vector<uint8_t>& out, const std::vector<std::array<uint32_t, N>>& records) {
    for (const auto& record : records) {
        for (uint32_t value : record) {
            put(out, value);
        }
    }
}

} // namespace

std::pair<uint32_t, uint32_t> SymFile::name(const std::string& text) {
    const auto start = static_cast<uint32_t>(strings.size());
    strings += text;
    return {start, static_cast<uint32_t>(text.size())};
}

uint32_t SymFile::pool_size() const {
    // Rounds up to a multiple of 4: 49 gives 52, 44 stays 44.
    return static_cast<uint32_t>((strings.size() + 3) / 4 * 4);
}

std::vector<uint8_t> SymFile::bytes() const {
    std::vector<uint8_t> out = {'X', 'L', 'T', 'R', 'S', 'Y', 'M', 'S'};
    put(out, version);
    for (std::size_t count : {sections.size(), dependencies.size(), imports.size(), dependency_events.size(),
                              replacements.size(), exports.size(), callbacks.size(), events.size(), hooks.size()}) {
        put(out, static_cast<uint32_t>(count));
    }
    // An override changes this word only; the pool written below keeps its real size.
    put(out, string_size.value_or(pool_size()));
    out.insert(out.end(), strings.begin(), strings.end());
    out.resize(out.size() + (pool_size() - strings.size()), 0);
    for (const SymFileSection& section : sections) {
        put(out, section.flags);
        put(out, section.rom);
        put(out, section.vram);
        put(out, section.size);
        put(out, section.bss_size);
        put(out, section.function_count.value_or(static_cast<uint32_t>(section.functions.size())));
        put(out, section.reloc_count.value_or(static_cast<uint32_t>(section.relocs.size())));
        put_records(out, section.functions);
        put_records(out, section.relocs);
    }
    put_records(out, dependencies);
    put_records(out, imports);
    put_records(out, dependency_events);
    put_records(out, replacements);
    put_records(out, exports);
    put_records(out, callbacks);
    put_records(out, events);
    put_records(out, hooks);
    // Patches come last because their offsets count from the start of the finished file; bytes
    // past its end are dropped.
    for (const auto& [offset, value] : patches) {
        for (int i = 0; i < 4 && offset + i < out.size(); ++i) {
            out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    }
    return out;
}

} // namespace xlate::test
