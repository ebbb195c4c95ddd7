// The action and CPU tables are called through the function lookup: their
// entries resolve to the functions registered under those addresses, an
// entry without one ends the process, and a stand-in cannot take an address
// the game's code already has.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/code_sections.h"
#include "game/functions.h"
#include "game/match/action_records.h"
#include "game/match/cpu_records.h"
#include "table_fixture.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/code_registry.h"
#include "xlate/function_lookup.h"
#include "xlate/overlays.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using xlate::test::Rdram;

constexpr uint32_t kMatchOverlayRom = 0xA69570;
constexpr uint32_t kMatchOverlaySize = 0x55F70;

void map_match_overlay() {
    brx::code::register_code_tables();
    xlate::overlays::init_overlays();
    xlate::overlays::load_overlays(kMatchOverlayRom, xlate::kOverlayArea, kMatchOverlaySize);
}

void call_entry(const Rdram& rdram, uint32_t entry) {
    xlate_context ctx = xlate::test::make_context();
    xlate::get_function(xlate::read(rdram.base(), entry, match::ActionEntry::function))(rdram.base(), &ctx);
}

// Calls every row's id; an entry that several ids name runs once for each.
bool each_row_runs_its_entry(const Rdram& rdram) {
    std::map<uint32_t, int> named;
    for (const ActionRow& row : derived_action_rows()) {
        call_entry(rdram, match::kActionTable.at(static_cast<uint32_t>(row.id)));
        named[row.entry]++;
    }
    for (const auto& [address, count] : named) {
        if (stand_in_calls(address) != count) {
            return false;
        }
    }
    return true;
}

TEST(ActionTable, EntriesResolveThroughTheFunctionLookup) {
    // Registration is once per process: the scenario runs in a child.
    EXPECT_EXIT(
        {
            map_match_overlay();
            Rdram rdram;
            write_action_table(rdram);
            write_cpu_table(rdram);
            if (!each_row_runs_its_entry(rdram)) {
                std::exit(2);
            }
            for (uint32_t k = 0; k < match::kCpuStateCount; k++) {
                call_entry(rdram, match::kCpuRoutineTable.at(k));
            }
            for (uint32_t address : cpu_state_routines()) {
                if (stand_in_calls(address) != 1) {
                    std::exit(3);
                }
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// The entrances' ids: the set-up's action 0 is the waiting pose, which
// sends an entrance to 0x74, the pose sequence, and the released ones to
// standing or the corner wait; the walk step's crossing 0x04 has the edge
// crossing's handler; an id no starting code names (0x2A) keeps 0.
TEST(ActionTable, TheEntrancesIdsNameTheirRoutines) {
    Rdram rdram;
    write_action_table(rdram);
    const struct {
        uint32_t id, entry;
    } cases[] = {
        {0x00, 0x800B02D8}, {0x74, 0x800B0300}, {0x01, 0x800A7EE4}, {0x70, 0x800B02B0}, {0x03, 0x800A888C},
        {0x27, 0x800ABA58}, {0x04, 0x800A8F94}, {0x76, 0x800B0238}, {0x2A, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xlate::read(rdram.base(), match::kActionTable.at(c.id), match::ActionEntry::function), c.entry)
            << std::hex << c.id;
    }
}

TEST(ActionTable, AnEntryWithoutAFunctionEndsTheProcess) {
    EXPECT_EXIT(
        {
            map_match_overlay();
            Rdram rdram;
            write_action_table(rdram);
            const uint32_t last = match::kActionTable.at(match::kActionCount - 1);
            xlate::write(rdram.base(), last, match::ActionEntry::function, 0x800A0004u);
            call_entry(rdram, last);
            std::exit(0);
        },
        testing::ExitedWithCode(1), "Failed to find function at 0x800A0004");
}

// Every section at a range wide enough for its functions: only the
// duplicate check matters here.
std::vector<xlate::CodeSectionLayout> wide_layout() {
    return {{0, 0x80000000, 0x00800000, brx::code::kEntrySection},
            {0, 0x80000000, 0x00800000, brx::code::kMainSegment},
            {0, 0x80000000, 0x00800000, brx::code::kFrontEndOverlay},
            {0, 0x80000000, 0x00800000, brx::code::kMatchOverlay}};
}

void stand_in_entry(uint8_t*, xlate_context*) {}

TEST(ActionTable, AStandInAtAnAddressTheGameProvidesIsRefused) {
    std::vector<xlate::CodeFunction> functions;
    for (const xlate::CodeRegistration* r = xlate::registered_code(); r != nullptr; r = r->next) {
        functions.push_back({r->section, r->address, r->rom_size, r->func});
    }
    const auto layout = wide_layout();
    xlate::CodeTables tables;
    ASSERT_EQ(xlate::build_code_tables(layout, functions, tables), xlate::CodeTableError::None)
        << "the stand-ins take addresses the game code does not have";

    functions.push_back({brx::code::kEntrySection, 0x80000400, 0, stand_in_entry});
    EXPECT_EQ(xlate::build_code_tables(layout, functions, tables), xlate::CodeTableError::DuplicateAddress);
    EXPECT_EQ(tables.failed.address, 0x80000400u);
    EXPECT_TRUE(tables.sections.empty());
}

} // namespace

} // namespace brx::test
