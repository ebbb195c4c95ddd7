// Shared pieces of the interpreter's tests: a scene over the real RDRAM
// reservation with a State that is not set up, hand-made command tables, rows for
// synthetic microcode segments and the digests xxhsum gives for them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "interpreter/gbi_manager.h"
#include "interpreter/interpreter.h"
#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"
#include "state/state.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/xxhsum.h"
#include "workload/workload.h"

namespace Glint::test {

// The test-only way to give a manager rows of its own; the rows are used
// in the order given (sorted by size, as the built-in tables are).
struct GBIManagerRows {
    static void install(GBIManager& manager, std::span<const UCodeHashRow> text, std::span<const UCodeHashRow> data) {
        manager.textRows_ = text;
        manager.dataRows_ = data;
    }
};

const GBIDescriptor* descriptorNamed(const std::string& name);

// Rows with their candidate lists kept alive beside them.
class RowSet {
public:
    void add(bool text, uint32_t size, uint64_t hash, std::initializer_list<const char*> names);
    void install(GBIManager& manager);

private:
    struct Row {
        uint32_t size;
        uint64_t hash;
        std::vector<const GBIDescriptor*> candidates;
    };
    std::vector<Row> text_, data_;
    std::vector<UCodeHashRow> textRows_, dataRows_;
};

using xlate::test::xxhsum;
// The same over RDRAM bytes in console order with each 4-byte group
// reversed (the host's word order), or (consoleOrder) as the console sees them.
uint64_t xxhsumOfSegment(const xlate::test::Rdram& rdram, uint32_t address, uint32_t size, bool consoleOrder = false);

// Builders whose F3DEX table holds the test handlers below, and whose RDP
// commands record every command they see.
GBITableBuilders testBuilders();
inline constexpr uint32_t kMark = 0x01;        // records its offset
inline constexpr uint32_t kConsumeNext = 0x02; // records, then swallows the next command
inline constexpr uint32_t kShadowMarks = 0x03; // records; w1 1 makes kMark the extended opcode, 0 clears it
inline constexpr uint32_t kCall = 0x06;        // F3DEX-style: push unless w0 bit 16, go to w1
inline constexpr uint32_t kEnd = 0xB8;         // pop; null ends the run
inline constexpr uint32_t kExtendedMarkIndex = 5;
inline constexpr uint32_t kExtendedBit = 0x80000000; // trace flag of the extended handler
int familyTableBuilds();

// Synthetic microcode: fills the segments and registers rows naming build.
inline constexpr uint32_t kText = 0x00100000;
inline constexpr uint32_t kData = 0x00180000;
void writeSegment(xlate::test::Rdram& rdram, uint32_t address, uint32_t size, uint32_t seed);

struct Scene {
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // Recognises the synthetic segments as "F3DEX 1.23" through test rows.
    void recogniseF3DEX();
    double run(uint32_t address) { return interpreter.processDisplayLists(address, rdram.base() + address); }
    void put(uint32_t address, std::initializer_list<uint32_t> words) { rdram.set_words(0x80000000 | address, words); }

    // With one framebuffer whose RDRAM does not change, the next run's
    // framebuffer check captures one snapshot region.
    void armFramebufferCheck();
    size_t framebufferChecks();

    // The scene whose handlers run; they record into its trace.
    static inline Scene* active = nullptr;
    xlate::test::Rdram rdram;
    uint32_t miInterrupt = 0;
    State state{rdram.base(), &miInterrupt, nullptr};
    Interpreter interpreter{testBuilders()};
    RowSet rows;
    // Free for the handlers of a test: offsets of the commands they saw.
    std::vector<uint32_t> trace;
};

} // namespace Glint::test
