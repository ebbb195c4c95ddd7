// The pending rows against the registrations: a routine that has landed
// takes its row out, so a row whose address has a routine of its own is a
// fault of the list.
#include <gtest/gtest.h>

#include <cstdio>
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

TEST(PendingRoutines, NoRowNamesARoutineThatHasLanded) {
    EXPECT_EQ(rows_with_routines(pending_routines()), std::vector<std::string>{});
}

// A row left behind by a routine that has landed is named.
TEST(PendingRoutines, ARowWhoseRoutineHasLandedIsNamed) {
    const PendingRoutine rows[] = {{0x800B3E48, 0x158, nullptr, "profiles"}};
    EXPECT_EQ(rows_with_routines(rows),
              (std::vector<std::string>{"0x800B3E48 has a routine in section 2", "0x800B3E48 has 0 stand-ins"}));
}

// Every routine of the front end has landed, the menu logic's screens last:
// a row still in the list is named.
TEST(PendingRoutines, NoRoutineOfTheFrontEndIsPending) {
    std::vector<std::string> rows;
    for (const PendingRoutine& row : pending_routines()) {
        char line[80];
        std::snprintf(line, sizeof line, "0x%08X (%s)", row.address, row.group);
        rows.emplace_back(line);
    }
    EXPECT_EQ(rows, std::vector<std::string>{});
}

} // namespace
} // namespace brx::front_end::test
