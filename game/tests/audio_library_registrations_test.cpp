// Every audio library routine the engine calls by address is registered by
// the library itself, once, in the main segment, with the library's own
// function.
#include <gtest/gtest.h>

#include <cstdint>

#include "audio_library_named_routines.h"
#include "game/code_sections.h"
#include "xlate/code_registry.h"

namespace brx::test {

namespace {

TEST(AudioLibraryRegistrations, EveryRoutineTheEngineNamesIsTheLibrarysOwn) {
    for (const NamedAudioRoutine& n : kEngineNamedAudioRoutines) {
        int found = 0;
        for (const xlate::CodeRegistration* r = xlate::registered_code(); r != nullptr; r = r->next) {
            if (r->address == n.address) {
                found++;
                EXPECT_EQ(r->func, n.func) << std::hex << n.address;
                EXPECT_EQ(r->section, brx::code::kMainSegment) << std::hex << n.address;
            }
        }
        EXPECT_EQ(found, 1) << std::hex << n.address;
    }
}

} // namespace

} // namespace brx::test
