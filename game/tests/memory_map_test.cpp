// The game's memory map has no overlap it does not declare, and names both
// blocks of one it finds.
#include <gtest/gtest.h>

#include <vector>

#include "game/match/participant_records.h"
#include "game/memory_map.h"

namespace brx::test {

namespace {

namespace mm = brx::memory_map;

std::vector<mm::MapBlock> map_with(std::initializer_list<mm::MapBlock> extra) {
    std::vector<mm::MapBlock> map(mm::blocks().begin(), mm::blocks().end());
    map.insert(map.end(), extra);
    return map;
}

TEST(MemoryMap, HasNoUndeclaredOverlap) {
    for (const mm::Overlap& o : mm::undeclared_overlaps(mm::blocks(), mm::declared_overlaps())) {
        ADD_FAILURE() << mm::overlap_text(o);
    }
}

TEST(MemoryMap, ABlockOverParticipantZeroNamesBothBlocks) {
    const auto map = map_with({mm::raw("stray buffer", match::kParticipantRecords.address + 0x10, 8, mm::Area::match)});
    const auto found = mm::undeclared_overlaps(map, mm::declared_overlaps());
    ASSERT_EQ(found.size(), 1u);
    const std::string text = mm::overlap_text(found[0]);
    EXPECT_NE(text.find("participant records"), std::string::npos) << text;
    EXPECT_NE(text.find("stray buffer"), std::string::npos) << text;
    EXPECT_NE(text.find("0x800F0800-0x800F0807"), std::string::npos) << text;
}

TEST(MemoryMap, OverlaysMeetTheMainSegmentButNotEachOther) {
    const uint32_t a = match::kParticipantRecords.address;
    EXPECT_TRUE(mm::undeclared_overlaps(map_with({mm::raw("front-end buffer", a, 4, mm::Area::front_end)}),
                                        mm::declared_overlaps())
                    .empty());
    EXPECT_EQ(mm::undeclared_overlaps(map_with({mm::raw("main buffer", a, 4, mm::Area::main)}), mm::declared_overlaps())
                  .size(),
              1u);
}

TEST(MemoryMap, ADeclaredOverlapHoldsOnlyForItsBytes) {
    // Without the declaration the move set header is reported; a declaration
    // of other bytes does not excuse it.
    EXPECT_EQ(mm::undeclared_overlaps(mm::blocks(), {}).size(), 1u);
    const mm::DeclaredOverlap shifted[] = {{"step animations", "move sets", 0x800F32A0, 0x800F32A4}};
    EXPECT_EQ(mm::undeclared_overlaps(mm::blocks(), shifted).size(), 1u);
}

} // namespace

} // namespace brx::test
