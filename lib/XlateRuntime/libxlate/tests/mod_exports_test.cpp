// The export and event tables: first registration wins, unknown names, the
// program's patch functions as base exports.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xlate/mod_exports.h"
#include "xlate/overlays.h"

namespace xlate::test {

namespace {

// The tests only compare the addresses of these functions, so empty bodies are enough.
void first(uint8_t*, xlate_context*) {}
void second(uint8_t*, xlate_context*) {}
void indexed_first(uint8_t*, xlate_context*, std::size_t) {}
void indexed_second(uint8_t*, xlate_context*, std::size_t) {}
void patch_a(uint8_t*, xlate_context*) {}
void patch_b(uint8_t*, xlate_context*) {}

} // namespace

TEST(ModExports, FirstRegistrationWinsInBothTables) {
    // Each name goes twice into each table with different functions, so a later registration that
    // replaced the earlier one would show. Nothing here removes an entry again, so these names
    // must stay distinct from those of other tests in the same process.
    register_mod_export("exports_test_twice", first);
    register_mod_export("exports_test_twice", second);
    register_mod_indexed_export("exports_test_twice", indexed_first);
    register_mod_indexed_export("exports_test_twice", indexed_second);
    EXPECT_EQ(find_mod_export("exports_test_twice"), first);
    EXPECT_EQ(find_mod_indexed_export("exports_test_twice"), indexed_first);
    // The tables are apart: a name in one is not in the other.
    register_mod_export("exports_test_plain_only", second);
    EXPECT_EQ(find_mod_indexed_export("exports_test_plain_only"), nullptr);
    EXPECT_EQ(find_mod_export("exports_test_unknown"), nullptr);
    EXPECT_EQ(find_mod_indexed_export("exports_test_unknown"), nullptr);
}

TEST(ModExports, BaseExportsAreThePatchFunctionsAtTheirAddresses) {
    // Offsets count from the section's start: patch_b at 0x40 is found at kPatchImageAddress +
    // 0x40. Static storage keeps the tables and the image alive after the test returns, whatever
    // the registration holds on to.
    static const SectionFunction kFuncs[] = {{patch_a, 0x0, 0x20}, {patch_b, 0x40, 0x10}};
    static SectionTableEntry sections[] = {{0x0, kPatchImageAddress, 0x100, kFuncs, 2, nullptr, 0, 0}};
    static const uint8_t image[0x100] = {};
    // This has to come before register_base_exports, which looks up each row's address among the
    // patch functions.
    overlays::register_patches(image, sizeof(image), sections, 1);
    // The null name ends the list, so the row behind it must stay unknown. The second
    // "exports_test_a" row points at patch_b and loses to the first.
    const overlays::BaseExport rows[] = {
        {"exports_test_b", kPatchImageAddress + 0x40},  {"exports_test_a", kPatchImageAddress},
        {"exports_test_a", kPatchImageAddress + 0x40},  {nullptr, 0},
        {"exports_test_after_end", kPatchImageAddress},
    };
    overlays::register_base_exports(rows);
    EXPECT_EQ(find_mod_export("exports_test_a"), patch_a);
    EXPECT_EQ(find_mod_export("exports_test_b"), patch_b);
    EXPECT_EQ(find_mod_export("exports_test_after_end"), nullptr);
    // The program's own list is empty.
    const overlays::BaseExport none[] = {{nullptr, 0}};
    overlays::register_base_exports(none);
}

TEST(ModExportsDeathTest, ABaseExportNamingNoPatchFunctionIsFatal) {
    // The threadsafe style runs the statement in a freshly started copy of the test program, so
    // patches registered by an earlier test are not there. The child has to print the name and
    // address and exit with code 1.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const overlays::BaseExport rows[] = {{"exports_test_nowhere", 0x80123456}, {nullptr, 0}};
    EXPECT_EXIT(overlays::register_base_exports(rows), ::testing::ExitedWithCode(1),
                "base export \"exports_test_nowhere\" names no patch function \\(0x80123456\\)");
}

// Runs first in its own process state: no events registered yet.
TEST(BaseEvents, NoneRegisteredThenIndexesByFirstPosition) {
    EXPECT_EQ(get_base_event_count(), 0u);
    EXPECT_EQ(find_base_event("race_start"), kNoBaseEvent);
    EXPECT_EQ(kNoBaseEvent, ~std::size_t{0});

    const char* const empty[] = {nullptr};
    overlays::register_base_events(empty);
    EXPECT_EQ(get_base_event_count(), 0u);

    // The repeated "race_start" keeps index 0 and adds nothing to the count, yet its place in the
    // list is still used up. So "race_end" gets 3, its position, while the count is 3: an index
    // can equal the count and must not be checked against it.
    const char* const names[] = {"race_start", "lap_done", "race_start", "race_end", nullptr};
    overlays::register_base_events(names);
    EXPECT_EQ(find_base_event("race_start"), 0u);
    EXPECT_EQ(find_base_event("lap_done"), 1u);
    EXPECT_EQ(find_base_event("race_end"), 3u);
    EXPECT_EQ(get_base_event_count(), 3u);
    EXPECT_EQ(find_base_event("pit_stop"), kNoBaseEvent);
}

} // namespace xlate::test
