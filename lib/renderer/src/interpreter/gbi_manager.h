// The twelve command tables and microcode recognition: prefixes of a task's
// text and data segments are hashed and looked up in the built-in database.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "interpreter/gbi.h"

struct XXH3_state_s;

namespace Glint {

namespace test {
struct GBIManagerRows;
}

inline constexpr std::size_t kExtendedCommandCount = 52;
using ExtendedCommandTable = std::array<GBIHandler, kExtendedCommandCount>;

// The process-wide table of extended commands; every manager refills it.
extern ExtendedCommandTable extendedCommandTable;

// Who fills the tables: the command tables of the families supply these.
// A null entry leaves its table empty (every command skipped).
struct GBITableBuilders {
    // The RDP commands, in display-list numbering or, when rdpListNumbering
    // is set, 192 slots lower with the raw triangles 0x08 to 0x0F.
    void (*rdpCommands)(GBI& gbi, bool rdpListNumbering) = nullptr;
    // Family table set-up, indexed by family (2 to 11 are used).
    std::array<void (*)(GBI& gbi), kGBIFamilyCount> familyTables{};
    void (*extendedCommands)(ExtendedCommandTable& table) = nullptr;
};

class GBIManager {
public:
    explicit GBIManager(const GBITableBuilders& builders = {});
    ~GBIManager();
    GBIManager(const GBIManager&) = delete;
    GBIManager& operator=(const GBIManager&) = delete;

    // The command table of the microcode whose segments start at the given
    // RDRAM offsets (masked with 0xFFFFF8), or null when it is not
    // recognised or not supported; each failure says why on standard error.
    GBI* getGBIForUCode(const uint8_t* rdram, uint32_t textAddress, uint32_t dataAddress);
    // Record 1, with the RDP commands in RDP-list numbering.
    GBI* getRDPOnlyGBI();
    static GBIHandler getDefaultExtendedCallback();
    void fillExtendedTable();

    // Diagnostic for a microcode nobody knows: the name its data segment
    // carries and, for two families, the segment sizes it implies.
    static void detectUCodeName(const uint8_t* rdram, uint32_t dataAddress);

private:
    friend struct test::GBIManagerRows;

    struct Pass;
    const UCodeHashRow* bestRow(std::span<const UCodeHashRow> rows, const uint8_t* rdram, uint32_t address);
    void checkSegmentHash(const UCodeHashRow& row, Pass& pass);
    GBI& fillRecord(const GBIDescriptor& descriptor);

    GBITableBuilders builders_;
    std::array<GBI, kGBIFamilyCount> records_;
    std::span<const UCodeHashRow> textRows_;
    std::span<const UCodeHashRow> dataRows_;
    std::unique_ptr<XXH3_state_s, void (*)(XXH3_state_s*)> stream_;
};

} // namespace Glint
