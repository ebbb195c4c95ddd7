// The match overlay mapped by the game's overlay load with data reaching the
// shell's constants and tables and a BSS over the shell's and the
// participants' blocks; the trace starts empty.
#pragma once

#include <cstdint>

#include "front_end_trace.h"
#include "overlay_fixture.h"

namespace brx::match::test {

inline constexpr uint32_t kShellDataEnd = 0x800E8000;
inline constexpr uint32_t kShellBssEnd = 0x800F3400;
inline constexpr brx::test::OverlayImage kShellImage{brx::test::kMatch,
                                                     brx::test::kMatch.rom + (kShellDataEnd - 0x80090000),
                                                     brx::test::kMatchImage.text_end, kShellDataEnd, kShellBssEnd};

class MatchFixture : public brx::test::OverlayFixture {
protected:
    MatchFixture() : OverlayFixture(kShellImage) { front_end::test::reset_trace(); }
    ~MatchFixture() override { front_end::test::reset_trace(); }
};

} // namespace brx::match::test
