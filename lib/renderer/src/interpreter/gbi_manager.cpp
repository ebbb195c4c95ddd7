/*
 * Identifies a task's microcode by hashing prefixes of its text and data segments, then returns
 * the command table of its family. Each segment is matched against its own list of known hashes,
 * and a build counts only if both matches name it. A family's table is built on first use and kept
 * in the manager, so callers share one record per family, whose flags are rewritten by the next
 * match. All matching goes through a single hash state, so two matches must not run at the same
 * time.
 */
#include "interpreter/gbi_manager.h"

#include <cstdio>

#include <xxhash.h>

#include "interpreter/interpreter.h"
#include "interpreter/ucode_database.h"
#include "xlate/rdram.h"

namespace Glint {

// One table for the whole process: constructing another manager clears and refills it.
ExtendedCommandTable extendedCommandTable{};

const char* gbiFamilyName(GBIFamily family) {
    // The order must follow the values of GBIFamily, which index this array.
    static const char* const names[kGBIFamilyCount] = {"Unsupported",   "RDPOnly",   "F3D",    "F3DTri4",
                                                       "F3DColorTable", "F3DIndex5", "F3DEX",  "F3DEX2",
                                                       "F3DZEX2",       "S2DEX",     "S2DEX2", "L3DEX2"};
    const auto index = static_cast<std::size_t>(family);
    return index < kGBIFamilyCount ? names[index] : "unknown";
}

// One pass over a segment: the prefix hashed so far and its digest.
struct GBIManager::Pass {
    const uint8_t* segment;
    uint32_t available; // bytes of RDRAM from the segment's start
    uint32_t hashedLength = 0;
    uint64_t digest = 0;
    // Points into the row list itself and stays null until a row matches.
    const UCodeHashRow* best = nullptr;
};

GBIManager::GBIManager(const GBITableBuilders& builders)
    : builders_(builders), textRows_(ucodeTextRows()), dataRows_(ucodeDataRows()),
      stream_(XXH3_createState(), [](XXH3_state_s* s) { XXH3_freeState(s); }) {
    fillExtendedTable();
}

GBIManager::~GBIManager() = default;

void GBIManager::fillExtendedTable() {
    // Cleared first so that no entry from an earlier builder survives.
    extendedCommandTable.fill(nullptr);
    if (builders_.extendedCommands != nullptr) {
        builders_.extendedCommands(extendedCommandTable);
    }
}

GBIHandler GBIManager::getDefaultExtendedCallback() {
    return &Interpreter::defaultExtendedCallback;
}

// Hashes only the bytes that earlier rows haven't covered: after a row of 0x800 bytes, one of
// 0x1000 adds just the second 0x800. Taking a digest leaves the stream open for more. Rows must
// therefore come in ascending size, and rows of equal size share a digest.
void GBIManager::checkSegmentHash(const UCodeHashRow& row, Pass& pass) {
    if (row.size > pass.hashedLength) {
        XXH3_64bits_update(stream_.get(), pass.segment + pass.hashedLength, row.size - pass.hashedLength);
        pass.digest = XXH3_64bits_digest(stream_.get());
        pass.hashedLength = row.size;
    }
    // A later match replaces an earlier one, so the longest matching prefix wins.
    if (row.hash == pass.digest) {
        pass.best = &row;
    }
    // A row whose hash is all ones makes the pass print the digest and length reached so far.
    if (row.hash == 0xFFFFFFFFFFFFFFFFull) {
        std::printf("HASH: 0x%016llXULL SIZE: 0x%X\n", static_cast<unsigned long long>(pass.digest), pass.hashedLength);
    }
}

const UCodeHashRow* GBIManager::bestRow(std::span<const UCodeHashRow> rows, const uint8_t* rdram, uint32_t address) {
    if (address >= xlate::kRdramWindowSize) {
        return nullptr;
    }
    Pass pass{rdram + address, static_cast<uint32_t>(xlate::kRdramWindowSize - address)};
    // The stream is shared by the text and data passes, so the bytes of the last pass have to be
    // dropped.
    XXH3_64bits_reset(stream_.get());
    for (const UCodeHashRow& row : rows) {
        // Sorted by size: a row past the end of RDRAM ends the pass.
        if (row.size > pass.available) {
            break;
        }
        checkSegmentHash(row, pass);
    }
    return pass.best;
}

// The family field doubles as the built mark, so handlers are set once. Flags and lighting are set
// on each call, because builds of one family share the record but may differ in them.
GBI& GBIManager::fillRecord(const GBIDescriptor& descriptor) {
    GBI& record = records_[static_cast<std::size_t>(descriptor.family)];
    if (record.family == GBIFamily::Unsupported) {
        record.family = descriptor.family;
        // The RDP commands go in before the family's builder so that the family can override them.
        if (builders_.rdpCommands != nullptr) {
            builders_.rdpCommands(record, false);
        }
        if (auto build = builders_.familyTables[static_cast<std::size_t>(descriptor.family)]) {
            build(record);
        }
    }
    record.pointLighting = static_cast<uint32_t>(descriptor.pointLighting);
    // Flag values 1, 0, 0, 1 pack into 0x01000001.
    record.flags = static_cast<uint32_t>(descriptor.flags[0]) | static_cast<uint32_t>(descriptor.flags[1]) << 8 |
                   static_cast<uint32_t>(descriptor.flags[2]) << 16 | static_cast<uint32_t>(descriptor.flags[3]) << 24;
    return record;
}

GBI* GBIManager::getGBIForUCode(const uint8_t* rdram, uint32_t textAddress, uint32_t dataAddress) {
    const UCodeHashRow* text = bestRow(textRows_, rdram, textAddress);
    const UCodeHashRow* data = bestRow(dataRows_, rdram, dataAddress);
    if (text == nullptr || data == nullptr) {
        std::fprintf(stderr,
                     "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n");
        detectUCodeName(rdram, dataAddress);
        return nullptr;
    }
    const GBIDescriptor* chosen = nullptr;
    // Candidates are compared by address, so both lists must point to the same descriptor objects.
    // The search doesn't stop at the first hit: if text lists A, B, C and data lists C, B, then C
    // is chosen.
    for (const GBIDescriptor* candidate : text->candidates) {
        for (const GBIDescriptor* other : data->candidates) {
            if (other == candidate) {
                chosen = candidate;
            }
        }
    }
    if (chosen == nullptr) {
        std::fprintf(stderr, "Unable to find a GBI that is shared between the text and data segment. Is the GBI "
                             "database configured incorrectly?\n");
        return nullptr;
    }
    std::fprintf(stderr, "[brx][gbi] matched ucode: name='%s' enum=%d (text=0x%X data=0x%X)\n", chosen->name,
                 static_cast<int>(chosen->family), textAddress, dataAddress);
    // An unsupported build's record would hold only the RDP commands and no
    // end-of-list command, so its lists could never end.
    if (chosen->family == GBIFamily::Unsupported) {
        std::fprintf(stderr, "[brx][gbi] ucode '%s' is not supported in HLE; its display lists are not run\n",
                     chosen->name);
        return nullptr;
    }
    return &fillRecord(*chosen);
}

// Needs no hashing. The record is built on the first call, without any family builder.
GBI* GBIManager::getRDPOnlyGBI() {
    GBI& record = records_[static_cast<std::size_t>(GBIFamily::RDPOnly)];
    if (record.family == GBIFamily::Unsupported) {
        record.family = GBIFamily::RDPOnly;
        if (builders_.rdpCommands != nullptr) {
            builders_.rdpCommands(record, true);
        }
    }
    return &record;
}

} // namespace Glint
