// Applying a mod's "patch.bps" to the ROM image: a pure function over the
// source image and the patch that hands over the patched image only when the
// whole patch applied and every checksum and size matched.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace xlate::mods {

// Results of apply_bps_patch.
inline constexpr int kBpsApplied = 0;
inline constexpr int kBpsMalformed = 1;
inline constexpr int kBpsWrongSource = 2;

// The largest image a patch may produce: the largest cartridge, and the ROM
// intake's own limit.
inline constexpr uint64_t kBpsMaxTargetSize = 64ull * 1024 * 1024;

// Why a patch was refused; the ROM-patch step of mod loading shows the text.
enum class BpsRefusal {
    None,
    BadMagic,
    NumberPastEnd,
    NumberTooLarge,
    HeaderNoRoom,
    PatchChecksum,
    SourceSize,
    SourceChecksum,
    TargetTooLarge,
    SourceReadOutside,
    TargetReadPastEnd,
    SourceCopyOutside,
    TargetCopyOutside,
    OutputPastTarget,
    TrailerOverrun,
    OutputSize,
    TargetChecksum,
};
const char* bps_refusal_to_string(BpsRefusal refusal);

// kBpsApplied, kBpsMalformed or kBpsWrongSource (a source of another length
// or checksum). `output` is written only on success; `refusal`, when given,
// receives the reason.
int apply_bps_patch(std::span<const uint8_t> source, std::span<const uint8_t> patch, std::vector<uint8_t>& output,
                    BpsRefusal* refusal = nullptr);

// One SourceCopy after its action number: reads the relative offset at
// `position`, moves `source_offset` by it and appends `length` source bytes
// from there. False (nothing appended) when the number runs off the patch or
// the range leaves the source.
bool bps_source_copy(std::span<const uint8_t> patch, std::span<const uint8_t> source, std::vector<uint8_t>& output,
                     uint64_t& position, int64_t& source_offset, uint64_t length);
// One TargetCopy likewise: the new target offset must lie inside the output
// written so far; bytes are copied one at a time, so a run closer to the end
// than its length repeats the last bytes. The caller bounds `length`.
bool bps_target_copy(std::span<const uint8_t> patch, std::vector<uint8_t>& output, uint64_t& position,
                     int64_t& target_offset, uint64_t length);

} // namespace xlate::mods
