// The BPS patch applier; every number read from the patch is bounded before
// it sizes, offsets or lengthens anything.
#include "xlate/mods/bps_patch.h"

#include <cstring>
#include <utility>

#include <zlib.h>

namespace xlate::mods {

namespace {

// Three little-endian CRC-32 values of four bytes each: source, target, then the patch itself.
constexpr uint64_t kTrailerSize = 12;

// Numbers that do not fit 64 bits are refused rather than wrapped, so no
// length or offset can be made to look small.
enum class Number { Ok, PastEnd, TooLarge };

// Reads seven bits per byte, lowest first, with the high bit marking the last byte. Each
// continuation also adds the new weight, so longer forms do not repeat shorter ones. For example
// 0x05 0x81 gives 5, plus 128 for continuing, plus 1 * 128, which is 261. `value` is written only
// on Ok, but `position` advances past the bytes read even on failure.
Number read_number(std::span<const uint8_t> patch, uint64_t& position, uint64_t& value) {
    uint64_t result = 0;
    uint64_t weight = 1;
    while (true) {
        if (position >= patch.size()) {
            return Number::PastEnd;
        }
        const uint8_t byte = patch[position++];
        uint64_t part = 0;
        if (__builtin_mul_overflow(static_cast<uint64_t>(byte & 0x7F), weight, &part) ||
            __builtin_add_overflow(result, part, &result)) {
            return Number::TooLarge;
        }
        if ((byte & 0x80) != 0) {
            value = result;
            return Number::Ok;
        }
        // Tested before the shift, since a shift drops high bits without any sign of it. The
        // weight can reach 2^63, and a further continuation from there is refused.
        if (weight > (UINT64_MAX >> 7)) {
            return Number::TooLarge;
        }
        weight <<= 7;
        if (__builtin_add_overflow(result, weight, &result)) {
            return Number::TooLarge;
        }
    }
}

// A signed step: bit 0 is the sign and the remaining bits the magnitude, so 6 moves by +3 and 7 by
// -3. `offset` is changed only on success. The result may be negative, which callers have to
// check.
bool read_offset(std::span<const uint8_t> patch, uint64_t& position, int64_t& offset) {
    uint64_t number = 0;
    if (read_number(patch, position, number) != Number::Ok) {
        return false;
    }
    // After the shift the magnitude is at most 2^63 - 1, so both the cast and the negation below
    // fit an int64_t.
    const int64_t change = static_cast<int64_t>(number >> 1);
    int64_t moved = 0;
    if (__builtin_add_overflow(offset, (number & 1) != 0 ? -change : change, &moved)) {
        return false;
    }
    offset = moved;
    return true;
}

// The caller must make sure that four bytes exist at `at`; nothing is checked here. Each byte is
// widened before its shift because a plain uint8_t would promote to signed int, and a set top bit
// would not fit after a shift by 24.
uint32_t read_le32(std::span<const uint8_t> bytes, uint64_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint32_t crc32_of(std::span<const uint8_t> bytes) {
    // zlib takes at most 4 GiB per call; patches and images stay far below.
    return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

// Records the reason when the caller asked for one and passes the result code through, so an exit
// can be a single return. Success uses it too, with None and kBpsApplied.
int refuse(BpsRefusal* refusal, BpsRefusal why, int result = kBpsMalformed) {
    if (refusal != nullptr) {
        *refusal = why;
    }
    return result;
}

} // namespace

const char* bps_refusal_to_string(BpsRefusal refusal) {
    switch (refusal) {
        case BpsRefusal::None:
            return "applied";
        case BpsRefusal::BadMagic:
            return "not a BPS patch";
        case BpsRefusal::NumberPastEnd:
            return "a number runs past the end of the patch";
        case BpsRefusal::NumberTooLarge:
            return "a number does not fit 64 bits";
        case BpsRefusal::HeaderNoRoom:
            return "the header leaves no room for the checksums";
        case BpsRefusal::PatchChecksum:
            return "the patch checksum does not match";
        case BpsRefusal::SourceSize:
            return "the patch is for a ROM of another size";
        case BpsRefusal::SourceChecksum:
            return "the patch is for another ROM";
        case BpsRefusal::TargetTooLarge:
            return "the patched ROM would exceed 64 MiB";
        case BpsRefusal::SourceReadOutside:
            return "a source read lies outside the ROM";
        case BpsRefusal::TargetReadPastEnd:
            return "a target read runs past the end of the patch";
        case BpsRefusal::SourceCopyOutside:
            return "a source copy lies outside the ROM";
        case BpsRefusal::TargetCopyOutside:
            return "a target copy lies outside the output written so far";
        case BpsRefusal::OutputPastTarget:
            return "the actions produce more than the declared size";
        case BpsRefusal::TrailerOverrun:
            return "the last action runs into the checksums";
        case BpsRefusal::OutputSize:
            return "the actions produce less than the declared size";
        case BpsRefusal::TargetChecksum:
            return "the patched ROM's checksum does not match";
    }
    // Reached only by a value that is none of the cases above.
    return "unknown refusal";
}

// Appends `length` bytes of the source, starting at a place given relative to where the previous
// source copy ended. It works on local copies of the position and offset, so a refused copy leaves
// the output and both cursors as they were.
bool bps_source_copy(std::span<const uint8_t> patch, std::span<const uint8_t> source, std::vector<uint8_t>& output,
                     uint64_t& position, int64_t& source_offset, uint64_t length) {
    uint64_t at = position;
    int64_t offset = source_offset;
    if (!read_offset(patch, at, offset) || offset < 0) {
        return false;
    }
    const uint64_t start = static_cast<uint64_t>(offset);
    // `start` is compared first so that the subtraction cannot wrap. Comparing `start + length`
    // with the size instead could overflow for a huge length.
    if (start > source.size() || length > source.size() - start) {
        return false;
    }
    output.insert(output.end(), source.begin() + static_cast<std::ptrdiff_t>(start),
                  source.begin() + static_cast<std::ptrdiff_t>(start + length));
    position = at;
    // The next copy counts from the end of this one. From offset 0, a step of +4 and a length of 3
    // copy source bytes 4 to 6 and leave the offset at 7.
    source_offset = static_cast<int64_t>(start + length);
    return true;
}

// Appends bytes taken from the output itself, using its own running offset, separate from the
// source one. `length` is not bounded here: the caller must do so before the call, as
// apply_bps_patch does against the declared target size.
bool bps_target_copy(std::span<const uint8_t> patch, std::vector<uint8_t>& output, uint64_t& position,
                     int64_t& target_offset, uint64_t length) {
    uint64_t at = position;
    int64_t offset = target_offset;
    // The start must lie in bytes already written, so an empty output refuses every target copy.
    // The end need not, because the run supplies those bytes as it goes.
    if (!read_offset(patch, at, offset) || offset < 0 || static_cast<uint64_t>(offset) >= output.size()) {
        return false;
    }
    // Indexes rather than pointers or iterators, since the resize below may move the buffer. With
    // output "AB", a start of 1 and a length of 3, each step reads the byte just written and the
    // result is "ABBBB", with the offset left at 4.
    std::size_t from = static_cast<std::size_t>(offset);
    std::size_t to = output.size();
    output.resize(to + length);
    // Byte by byte in increasing order: the run may read bytes it writes.
    for (uint64_t i = 0; i < length; ++i) {
        output[to++] = output[from++];
    }
    position = at;
    target_offset = static_cast<int64_t>(from);
    return true;
}

// Checks the header, the checksums and the sizes before any action runs, then builds the result in
// a local buffer. `output` is replaced only after the target checksum matches, so a refusal leaves
// it untouched. kBpsWrongSource is returned when the patch does not belong to this source, and
// kBpsMalformed for the other refusals.
int apply_bps_patch(std::span<const uint8_t> source, std::span<const uint8_t> patch, std::vector<uint8_t>& output,
                    BpsRefusal* refusal) {
    // The size test comes first so that memcmp never reads past a short patch.
    if (patch.size() < 4 || std::memcmp(patch.data(), "BPS1", 4) != 0) {
        return refuse(refusal, BpsRefusal::BadMagic);
    }
    uint64_t position = 4;
    uint64_t source_size = 0;
    uint64_t target_size = 0;
    uint64_t metadata_size = 0;
    // The order of the list is the order of the fields in the header, so it must not change.
    for (uint64_t* field : {&source_size, &target_size, &metadata_size}) {
        const Number read = read_number(patch, position, *field);
        if (read != Number::Ok) {
            return refuse(refusal, read == Number::PastEnd ? BpsRefusal::NumberPastEnd : BpsRefusal::NumberTooLarge);
        }
    }
    // The actions start past the metadata and end where the checksums begin.
    if (patch.size() < kTrailerSize || position > patch.size() - kTrailerSize ||
        metadata_size > patch.size() - kTrailerSize - position) {
        return refuse(refusal, BpsRefusal::HeaderNoRoom);
    }
    // The metadata is skipped unread. The checks above keep this sum from wrapping or passing the
    // start of the checksums.
    position += metadata_size;
    const uint64_t actions_end = patch.size() - kTrailerSize;
    // Covers everything except the checksum's own four bytes. It comes before the source checks so
    // that a damaged patch is reported as malformed and not as meant for another ROM.
    if (crc32_of(patch.first(patch.size() - 4)) != read_le32(patch, patch.size() - 4)) {
        return refuse(refusal, BpsRefusal::PatchChecksum);
    }
    if (source_size != source.size()) {
        return refuse(refusal, BpsRefusal::SourceSize, kBpsWrongSource);
    }
    if (crc32_of(source) != read_le32(patch, actions_end)) {
        return refuse(refusal, BpsRefusal::SourceChecksum, kBpsWrongSource);
    }
    // Must stay ahead of the reserve below, which would otherwise allocate whatever size the
    // header names.
    if (target_size > kBpsMaxTargetSize) {
        return refuse(refusal, BpsRefusal::TargetTooLarge);
    }

    std::vector<uint8_t> target;
    target.reserve(static_cast<std::size_t>(target_size));
    int64_t source_offset = 0;
    int64_t target_offset = 0;
    // An action's number or literal bytes may run beyond actions_end, because those reads are
    // bounded by the whole patch. The loop then stops and the test after it refuses the patch.
    while (position < actions_end) {
        uint64_t action = 0;
        const Number read = read_number(patch, position, action);
        if (read != Number::Ok) {
            return refuse(refusal, read == Number::PastEnd ? BpsRefusal::NumberPastEnd : BpsRefusal::NumberTooLarge);
        }
        // The low two bits select the action and the rest hold the length minus one, so no action
        // is empty. The value 14 is action 2 with length 4. The shift leaves room for the added
        // one, so it cannot overflow.
        const uint64_t length = (action >> 2) + 1;
        // Every action grows the output, which may not pass the declared size.
        if (length > target_size - target.size()) {
            return refuse(refusal, BpsRefusal::OutputPastTarget);
        }
        switch (action & 3) {
            case 0: {
                // A source read has no offset of its own: it copies from the same position that
                // the output has reached. With 100 bytes written, a length of 5 takes source bytes
                // 100 to 104.
                const uint64_t at = target.size();
                if (at > source.size() || length > source.size() - at) {
                    return refuse(refusal, BpsRefusal::SourceReadOutside);
                }
                target.insert(target.end(), source.begin() + static_cast<std::ptrdiff_t>(at),
                              source.begin() + static_cast<std::ptrdiff_t>(at + length));
                break;
            }
            // The new bytes stand in the patch itself, right after the action number, so
            // `position` has to step over them.
            case 1:
                if (length > patch.size() - position) {
                    return refuse(refusal, BpsRefusal::TargetReadPastEnd);
                }
                target.insert(target.end(), patch.begin() + static_cast<std::ptrdiff_t>(position),
                              patch.begin() + static_cast<std::ptrdiff_t>(position + length));
                position += length;
                break;
            case 2:
                if (!bps_source_copy(patch, source, target, position, source_offset, length)) {
                    return refuse(refusal, BpsRefusal::SourceCopyOutside);
                }
                break;
            // Only 3 is left of the two-bit values, the copy from earlier output.
            default:
                if (!bps_target_copy(patch, target, position, target_offset, length)) {
                    return refuse(refusal, BpsRefusal::TargetCopyOutside);
                }
                break;
        }
    }
    // Catches a last action that consumed checksum bytes as if they were data.
    if (position != actions_end) {
        return refuse(refusal, BpsRefusal::TrailerOverrun);
    }
    // The loop refuses only output that is too long, so output that is too short is found here.
    if (target.size() != target_size) {
        return refuse(refusal, BpsRefusal::OutputSize);
    }
    if (crc32_of(target) != read_le32(patch, actions_end + 4)) {
        return refuse(refusal, BpsRefusal::TargetChecksum);
    }
    output = std::move(target);
    return refuse(refusal, BpsRefusal::None, kBpsApplied);
}

} // namespace xlate::mods
