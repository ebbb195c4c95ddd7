/*
 * Builds BPS patches, either piece by piece or by searching two images for matches. The writer
 * appends to one buffer and returns itself so calls chain; it doesn't check their order, so the
 * header must come first, then each action directly followed by its offset or literal bytes, then
 * the trailer. The encoder walks the target once, takes the longest match at each position and
 * gathers unmatched bytes into literal runs. It also keeps two running offsets, because a copy's
 * offset counts from where the last copy of its kind ended.
 */
#include "mods_bps_encoder.h"

#include <algorithm>

#include <zlib.h>

namespace xlate::test {

// The inner call gives zlib's starting value. The length is narrowed to uInt, so the input must be
// shorter than 4 GiB.
uint32_t bps_crc32(std::span<const uint8_t> bytes) {
    return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

BpsWriter& BpsWriter::number(uint64_t value) {
    while (true) {
        const uint8_t low = value & 0x7F;
        value >>= 7;
        if (value == 0) {
            bytes.push_back(0x80 | low);
            return *this;
        }
        bytes.push_back(low);
        // Taking one off for each further byte gives every value a single encoding. 128 leaves 1
        // after the shift, which drops to 0, so the bytes are 0x00 0x80; without this step they
        // would be 0x00 0x81, which reads back as 256.
        --value;
    }
}

BpsWriter& BpsWriter::header(uint64_t source_size, uint64_t target_size, std::span<const uint8_t> metadata) {
    number(source_size).number(target_size).number(metadata.size());
    return raw(metadata);
}

BpsWriter& BpsWriter::action(BpsAction kind, uint64_t length) {
    // The length is stored less one, so it must be at least 1; zero would wrap around. A
    // TargetCopy of 5 becomes (4 << 2) | 3 = 19.
    return number(((length - 1) << 2) | static_cast<uint64_t>(kind));
}

BpsWriter& BpsWriter::offset(int64_t change) {
    const uint64_t magnitude = change < 0 ? static_cast<uint64_t>(-change) : static_cast<uint64_t>(change);
    // The sign sits in the lowest bit: 5 becomes 10 and -9 becomes 19.
    return number((magnitude << 1) | (change < 0 ? 1 : 0));
}

BpsWriter& BpsWriter::raw(std::span<const uint8_t> data) {
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}

std::vector<uint8_t> BpsWriter::finish(std::span<const uint8_t> source, std::span<const uint8_t> target) {
    std::vector<uint8_t> out = bytes;
    auto put = [&out](uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    put(bps_crc32(source));
    put(bps_crc32(target));
    // The patch's own checksum covers the two before it, so it has to be computed last. All three
    // are stored low byte first.
    put(bps_crc32(out));
    return out;
}

namespace {

constexpr std::size_t kMinMatch = 4;

std::size_t common(std::span<const uint8_t> a, std::size_t at_a, std::span<const uint8_t> b, std::size_t at_b,
                   std::size_t limit) {
    std::size_t n = 0;
    while (at_a + n < a.size() && at_b + n < b.size() && n < limit && a[at_a + n] == b[at_b + n]) {
        ++n;
    }
    return n;
}

} // namespace

BpsEncoding bps_encode(std::span<const uint8_t> source, std::span<const uint8_t> target) {
    BpsEncoding result;
    BpsWriter writer;
    writer.header(source.size(), target.size());
    std::vector<uint8_t> literal;
    int64_t source_offset = 0;
    int64_t target_offset = 0;
    // Has to run before any other action is written and once more at the end, or pending bytes
    // would land out of order or be lost.
    auto flush = [&] {
        if (!literal.empty()) {
            writer.action(BpsAction::TargetRead, literal.size()).raw(literal);
            result.actions.push_back(BpsAction::TargetRead);
            literal.clear();
        }
    };
    std::size_t at = 0;
    while (at < target.size()) {
        const std::size_t rest = target.size() - at;
        // A SourceRead takes the source bytes at the output's own position, so there is none once
        // the output is longer than the source.
        const std::size_t read = at < source.size() ? common(source, at, target, at, rest) : 0;
        std::size_t copy = 0;
        std::size_t copy_from = 0;
        for (std::size_t from = 0; from < source.size(); ++from) {
            const std::size_t n = common(source, from, target, at, rest);
            if (n > copy) {
                copy = n;
                copy_from = from;
            }
        }
        // A run from earlier output may reach into the bytes it writes.
        std::size_t repeat = 0;
        std::size_t repeat_from = 0;
        for (std::size_t from = 0; from < at; ++from) {
            std::size_t n = 0;
            // `from` is below `at`, so both indexes stay inside the target. In "AAAAAA" at
            // position 1, a match from 0 runs on for 5 bytes.
            while (n < rest && target[from + n] == target[at + n]) {
                ++n;
            }
            if (n > repeat) {
                repeat = n;
                repeat_from = from;
            }
        }
        const std::size_t best = std::max({read, copy, repeat});
        if (best < kMinMatch) {
            literal.push_back(target[at++]);
            continue;
        }
        flush();
        // On a tie SourceRead wins, as it needs no offset, and SourceCopy comes before TargetCopy.
        if (best == read) {
            writer.action(BpsAction::SourceRead, read);
            result.actions.push_back(BpsAction::SourceRead);
        } else if (best == copy) {
            writer.action(BpsAction::SourceCopy, copy).offset(static_cast<int64_t>(copy_from) - source_offset);
            source_offset = static_cast<int64_t>(copy_from + copy);
            result.actions.push_back(BpsAction::SourceCopy);
        } else {
            writer.action(BpsAction::TargetCopy, repeat).offset(static_cast<int64_t>(repeat_from) - target_offset);
            target_offset = static_cast<int64_t>(repeat_from + repeat);
            result.actions.push_back(BpsAction::TargetCopy);
        }
        at += best;
    }
    flush();
    result.patch = writer.finish(source, target);
    return result;
}

} // namespace xlate::test
