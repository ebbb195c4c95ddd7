// The pending rows against the registrations: a routine that has landed
// takes its row out, so a row whose address has a routine of its own is a
// fault of the list.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/code_sections.h"
#include "xlate/code_registry.h"

namespace brx::front_end::test {
namespace {

// The rows whose address has a registration other than the row's stand-in,
// or whose stand-in is not the one registration in the front end's section.
std::vector<std::string> rows_with_routines(std::span<const PendingRoutine> rows) {
    std::vector<std::string> faults;
    for (const PendingRoutine& row : rows) {
        int stand_ins = 0;
        for (const xlate::CodeRegistration* r = xlate::registered_code(); r != nullptr; r = r->next) {
            if (r->address != row.address) {
                continue;
            }
            if (r->func == row.stand_in && r->section == brx::code::kFrontEndOverlay) {
                stand_ins++;
            } else {
                char line[80];
                std::snprintf(line, sizeof line, "0x%08X has a routine in section %u", row.address, r->section);
                faults.emplace_back(line);
            }
        }
        if (stand_ins != 1) {
            char line[80];
            std::snprintf(line, sizeof line, "0x%08X has %d stand-ins", row.address, stand_ins);
            faults.emplace_back(line);
        }
    }
    return faults;
}

void landed_routine(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B3E48, 0, landed_routine);

TEST(PendingRoutines, NoRowNamesARoutineThatHasLanded) {
    std::vector<PendingRoutine> rows;
    for (const PendingRoutine& row : pending_routines()) {
        if (row.address != 0x800B3E48) {
            rows.push_back(row);
        }
    }
    EXPECT_EQ(rows_with_routines(rows), std::vector<std::string>{});
}

// A routine registered at a row's address, here in the match's section so
// that the front end's table stays whole, is named.
TEST(PendingRoutines, ARowWhoseRoutineHasLandedIsNamed) {
    std::vector<PendingRoutine> rows;
    for (const PendingRoutine& row : pending_routines()) {
        if (row.address == 0x800B3E48) {
            rows.push_back(row);
        }
    }
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows_with_routines(rows), std::vector<std::string>{"0x800B3E48 has a routine in section 3"});
}

// The front end's own routines, its drawers and dialogs among them, have all
// landed: what stays pending is the rest of the menu logic's screens.
TEST(PendingRoutines, OnlyTheMenuLogicsRoutinesArePending) {
    const std::set<std::string> menu_logic = {"button_screen", "statistics", "profiles", "keyboard", "variant_edit"};
    std::vector<std::string> others;
    for (const PendingRoutine& row : pending_routines()) {
        if (!menu_logic.contains(row.group)) {
            char line[80];
            std::snprintf(line, sizeof line, "0x%08X (%s)", row.address, row.group);
            others.emplace_back(line);
        }
    }
    EXPECT_EQ(others, std::vector<std::string>{});
}

} // namespace
} // namespace brx::front_end::test
