// The match's copy of the arena scene unit over a match overlay image whose
// data reaches the unit's tables (the cases in arena_unit_cases.h).
#include "arena_unit_cases.h"

namespace brx::arena::test {

namespace {
constexpr uint32_t kDataEnd = 0x800E6900;
static_assert(kMatchArena.ring_step + 8 <= kDataEnd);
constexpr brx::test::OverlayImage kImage{brx::test::kMatch, brx::test::kMatch.rom + (kDataEnd - 0x80090000),
                                         brx::test::kMatchImage.text_end, kDataEnd, 0x800EC000};
static_assert(kMatchArena.state + ArenaState::size <= kImage.bss_end);
} // namespace

const ArenaCopy& arena_copy() {
    static const ArenaCopy copy{kMatchArena, 0x80091100, 0x800917B0, 0x800916B4, 0x80091A34, 0x800916D4, 0x80091ABC};
    return copy;
}
const brx::test::OverlayImage& arena_image() {
    return kImage;
}

INSTANTIATE_TEST_SUITE_P(Match, ArenaUnitTest, ::testing::ValuesIn(kArenaCases), arena_case_name);

} // namespace brx::arena::test
