// The match's pending rows against the registrations: a routine that has
// landed takes its row out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/code_sections.h"
#include "match_pending.h"
#include "xlate/code_registry.h"

namespace brx::match::test {
namespace {

TEST(MatchPendingRoutines, EachRowHasItsStandInAloneInTheMatchSection) {
    std::vector<std::string> faults;
    for (const front_end::test::PendingRoutine& row : match_pending_routines()) {
        int stand_ins = 0;
        for (const xlate::CodeRegistration* r = xlate::registered_code(); r != nullptr; r = r->next) {
            if (r->address != row.address || r->section != brx::code::kMatchOverlay) {
                continue;
            }
            if (r->func == row.stand_in) {
                stand_ins++;
            } else {
                char line[64];
                std::snprintf(line, sizeof line, "0x%08X has a routine", row.address);
                faults.emplace_back(line);
            }
        }
        if (stand_ins != 1) {
            char line[64];
            std::snprintf(line, sizeof line, "0x%08X has %d stand-ins", row.address, stand_ins);
            faults.emplace_back(line);
        }
    }
    // Compared as a whole, so that one run prints all the faults.
    EXPECT_EQ(faults, std::vector<std::string>{});
}

} // namespace
} // namespace brx::match::test
