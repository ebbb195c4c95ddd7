// Patches the test encoder makes from real pairs of images apply back to the
// target, whichever actions they take.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mods_bps_encoder.h"
#include "xlate/mods/bps_patch.h"

namespace xlate::test {

namespace {

using Bytes = std::vector<uint8_t>;

// The standard fixes mt19937's sequence, so a seed gives the same bytes on every platform. Equal
// seeds and sizes give equal bytes, which the repeated-stretch case relies on.
Bytes random_bytes(std::size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (uint8_t& b : out) {
        b = static_cast<uint8_t>(random());
    }
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The caller keeps at + size within `from`; the iterators are not checked.
Bytes slice(const Bytes& from, std::size_t at, std::size_t size) {
    return Bytes(from.begin() + at, from.begin() + at + size);
}

// "123123...": a run whose copy overlaps itself by all but three bytes.
Bytes period_three(std::size_t size) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<uint8_t>('1' + i % 3);
    }
    return out;
}

// With at_least 0 this holds for any encoding, which the empty target needs, as it takes no action
// at all.
bool uses(const BpsEncoding& encoding, BpsAction kind, std::size_t at_least = 1) {
    return static_cast<std::size_t>(std::count(encoding.actions.begin(), encoding.actions.end(), kind)) >= at_least;
}

} // namespace

TEST(BpsEncodedPatch, RealPairsApplyBackToTheirTarget) {
    const Bytes rom = random_bytes(2048, 1);
    // The XOR is sure to change byte 100, so unchanged stretches lie on both sides of it and at
    // least two SourceReads follow, even if byte 1500 already held 0x42.
    Bytes edited = rom;
    edited[100] ^= 0xFF;
    edited[1500] = 0x42;
    const Bytes run = join({slice(rom, 0, 64), Bytes(300, 0x5A), period_three(90), slice(rom, 64, 200)});

    struct Case {
        const char* name;
        Bytes source;
        Bytes target;
        BpsAction needs;
        std::size_t times;
    };
    // In the moved-blocks case the first two blocks need a SourceCopy each, while the last 512
    // bytes still sit at 1536 and come from a SourceRead, hence exactly two copies. From an empty
    // source, the first zero of the run is a literal and a TargetCopy that overlaps itself
    // supplies the other 49.
    const std::vector<Case> cases = {
        {"two bytes changed in place", rom, edited, BpsAction::SourceRead, 2},
        {"blocks of the source moved", rom, join({slice(rom, 1024, 512), slice(rom, 0, 1024), slice(rom, 1536, 512)}),
         BpsAction::SourceCopy, 2},
        {"a long overlapping run", rom, run, BpsAction::TargetCopy, 1},
        {"a repeated stretch of new bytes", rom,
         join({slice(rom, 0, 16), random_bytes(40, 2), random_bytes(40, 2), random_bytes(40, 2)}),
         BpsAction::TargetCopy, 1},
        {"all new", rom, random_bytes(700, 3), BpsAction::TargetRead, 1},
        {"from an empty source", {}, join({random_bytes(10, 4), Bytes(50, 0x00)}), BpsAction::TargetCopy, 1},
        {"to an empty target", rom, {}, BpsAction::TargetRead, 0},
    };
    for (const Case& c : cases) {
        const BpsEncoding encoding = bps_encode(c.source, c.target);
        // Without this check a case could pass while the encoder reached the target by other
        // actions.
        EXPECT_TRUE(uses(encoding, c.needs, c.times)) << c.name << ": the case misses the action it covers";
        Bytes output;
        mods::BpsRefusal refusal = mods::BpsRefusal::None;
        ASSERT_EQ(mods::apply_bps_patch(c.source, encoding.patch, output, &refusal), mods::kBpsApplied)
            << c.name << ": " << mods::bps_refusal_to_string(refusal);
        EXPECT_EQ(output, c.target) << c.name;
    }
}

TEST(BpsEncodedPatch, AnyFlippedPatchByteIsRefusedAndChangesNothing) {
    const Bytes rom = random_bytes(512, 5);
    // The pieces bring in source copies, an overlapping target copy and literal bytes, so the
    // flips reach action numbers, offsets and literals as well as the header and the trailer.
    const Bytes target = join({slice(rom, 256, 256), Bytes(64, 0x33), slice(rom, 0, 100), random_bytes(30, 6)});
    const Bytes patch = bps_encode(rom, target).patch;
    for (std::size_t at = 0; at < patch.size(); ++at) {
        Bytes broken = patch;
        // CRC-32 detects every single-bit change, so no flip can slip through. Only the refusal is
        // checked, not its reason, because that depends on where the flip lands.
        broken[at] ^= 0x01;
        Bytes output{0xEE};
        EXPECT_NE(mods::apply_bps_patch(rom, broken, output), mods::kBpsApplied) << "byte " << at;
        EXPECT_EQ(output, Bytes{0xEE}) << "byte " << at;
    }
}

} // namespace xlate::test
