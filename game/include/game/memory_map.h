// The game's fixed RDRAM blocks in one table: address, record size, count
// and stride, and the area they belong to. Overlaps are faults unless they
// are declared: views of one union (blocks that name the same union), or a
// pair in the declared-overlap list with its exact byte range. The two
// overlays share one load address, so their blocks are two maps that never
// meet; each meets the main segment's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "xlate/record.h"

namespace brx::memory_map {

enum class Area : uint8_t { main, front_end, match };
const char* area_text(Area area);

struct MapBlock {
    const char* name;
    uint32_t address;
    uint32_t record_size;
    uint32_t count;
    uint32_t stride;
    Area area;
    const char* union_name; // blocks of one union may overlap; nullptr for none

    constexpr uint32_t end() const { return address + (count - 1) * stride + record_size; }
};

// A fixed block of a typed record (xlate::Block).
template <typename B>
constexpr MapBlock block(const char* name, B, Area area, const char* union_name = nullptr) {
    return {name, B::address, B::record::size, B::count, B::stride, area, union_name};
}
// A single global (xlate::Global), its width its type's.
template <typename T, uint32_t Address>
constexpr MapBlock global(const char* name, xlate::Global<T, Address>, Area area = Area::main) {
    return {name, Address, sizeof(T), 1, sizeof(T), area, nullptr};
}
// A fixed block of plain words or bytes.
constexpr MapBlock raw(const char* name, uint32_t address, uint32_t size, Area area = Area::main) {
    return {name, address, size, 1, size, area, nullptr};
}

// An overlap made on purpose: two blocks by name and the bytes they share.
struct DeclaredOverlap {
    const char* first;
    const char* second;
    uint32_t start;
    uint32_t end; // exclusive
};

std::span<const MapBlock> blocks();
std::span<const DeclaredOverlap> declared_overlaps();

struct Overlap {
    MapBlock first;
    MapBlock second;
    uint32_t start;
    uint32_t end; // exclusive
};
// Every overlap of two blocks that may meet which is neither a union's nor
// declared.
std::vector<Overlap> undeclared_overlaps(std::span<const MapBlock> map, std::span<const DeclaredOverlap> declared);
// "<first> (0x...) overlaps <second> (0x...) at 0x...-0x..."
std::string overlap_text(const Overlap& overlap);

// One line per block, in address order within each area.
std::string describe(std::span<const MapBlock> map);

} // namespace brx::memory_map
