// Assembling the section tables from the registrations beside the code.
#include <vector>

#include <gtest/gtest.h>

#include "xlate/code_registry.h"

namespace xlate::test {

namespace {

// The bodies stay empty because the tests compare the function pointers; nothing here calls them
// directly.
void fa(uint8_t*, xlate_context*) {}
void fb(uint8_t*, xlate_context*) {}
void fc(uint8_t*, xlate_context*) {}

// Section 0 spans 0x80000400 up to but not including 0x80000450, where section 1 begins, so an
// address on that border belongs to section 1.
const xlate::CodeSectionLayout kLayout[] = {
    {0x1000, 0x80000400, 0x50, 0},
    {0x1050, 0x80000450, 0x100, 1},
};

TEST(CodeRegistry, FunctionsLandInTheirSectionSortedByOffset) {
    // The list is not in address order: fb at 0x80000500 comes first but must end up second in
    // section 1, at offset 0x80000500 - 0x80000450 = 0xB0. A size of 0 is accepted and kept.
    const xlate::CodeFunction functions[] = {
        {1, 0x80000500, 8, fb}, {0, 0x80000400, 56, fa}, {1, 0x80000450, 0, fa}};
    xlate::CodeTables tables;
    ASSERT_EQ(xlate::build_code_tables(kLayout, functions, tables), xlate::CodeTableError::None);
    ASSERT_EQ(tables.sections.size(), 2u);
    const xlate::SectionTableEntry& main = tables.sections[1];
    EXPECT_EQ(main.rom_addr, 0x1050u);
    EXPECT_EQ(main.index, 1u);
    ASSERT_EQ(main.num_funcs, 2u);
    EXPECT_EQ(main.funcs[0].offset, 0u);
    EXPECT_EQ(main.funcs[0].rom_size, 0u);
    EXPECT_EQ(main.funcs[1].offset, 0xB0u);
    EXPECT_EQ(main.funcs[1].func, fb);
    EXPECT_EQ(tables.sections[0].funcs[0].rom_size, 56u);
}

TEST(CodeRegistry, FaultyRegistrationsAreRefused) {
    struct Case {
        xlate::CodeFunction bad;
        xlate::CodeTableError error;
    };
    const Case cases[] = {
        {{7, 0x80123450, 24, fc}, xlate::CodeTableError::UnknownSection},
        {{0, 0x800003FC, 4, fb}, xlate::CodeTableError::OutsideSection},  // below the VRAM
        {{0, 0x80000450, 4, fb}, xlate::CodeTableError::OutsideSection},  // at the section's end
        {{0, 0x80000400, 4, fb}, xlate::CodeTableError::DuplicateAddress}, // fa is there already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(xlate::code_table_error_text(c.error));
        // The good fa goes in first, so the duplicate case has something to collide with, and the
        // other cases show that one bad entry rejects the whole set.
        const xlate::CodeFunction functions[] = {{0, 0x80000400, 56, fa}, c.bad};
        xlate::CodeTables tables;
        EXPECT_EQ(xlate::build_code_tables(kLayout, functions, tables), c.error);
        // A refused build leaves no sections behind, not even the one fa would have filled, and
        // names the culprit by its address.
        EXPECT_TRUE(tables.sections.empty());
        EXPECT_EQ(tables.failed.address, c.bad.address);
    }
}

TEST(CodeRegistry, AFaultyRegistrationIsFatalAtStartUp) {
    // The test game's functions register themselves in sections 0, 2 and 3
    // (game_code_start_test.cpp), which this layout lacks.
    const xlate::CodeSectionLayout main_only[] = {kLayout[1]};
    // Which of the other file's registrations is met first is not relied on, so the pattern admits
    // their three addresses: 0x80000400, 0x80090000 and 0x80090020.
    EXPECT_EXIT(xlate::register_code_tables(main_only, 2, {}), testing::ExitedWithCode(1),
                "Bad code tables: function registered for a section the game does not have \\(section [023], "
                "address 0x800[09]0[04][02]0\\)");
}

} // namespace

} // namespace xlate::test
