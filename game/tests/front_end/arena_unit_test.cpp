// The front end's copy of the arena scene unit over the front-end overlay's
// image (the cases in arena_unit_cases.h).
#include "arena_unit_cases.h"

namespace brx::arena::test {

const ArenaCopy& arena_copy() {
    static const ArenaCopy copy{kFrontEndArena, 0x800C1C20, 0x800C22D0, 0x800C21D4, 0x800C2554, 0x800C21F4, 0x800C25DC};
    return copy;
}
const brx::test::OverlayImage& arena_image() {
    return brx::test::kFrontEndImage;
}

INSTANTIATE_TEST_SUITE_P(FrontEnd, ArenaUnitTest, ::testing::ValuesIn(kArenaCases), arena_case_name);

} // namespace brx::arena::test
