// The BPS applier on hand-built patches: the header, each action and its
// bounds, the trailer, the checksums and sizes, and an output left untouched
// by every refusal.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mods_bps_encoder.h"
#include "xlate/mods/bps_patch.h"

namespace xlate::test {

namespace {

using mods::BpsRefusal;
using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

struct Outcome {
    int result;
    BpsRefusal refusal;
    Bytes output;
};

// Applies to an output that holds a sentinel, so a refusal that wrote it shows.
Outcome apply(const Bytes& source, const Bytes& patch) {
    Bytes output{0xEE};
    BpsRefusal refusal = BpsRefusal::None;
    const int result = mods::apply_bps_patch(source, patch, output, &refusal);
    if (result != mods::kBpsApplied) {
        EXPECT_EQ(output, Bytes{0xEE}) << "a refused patch wrote the output";
    }
    return {result, refusal, output};
}

// Writes low byte first, as the trailer stores its checksums. The four bytes must already exist.
void set_le32(Bytes& patch, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        patch[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Rewrites the patch's own checksum after a test changed a byte before it.
Bytes reseal(Bytes patch) {
    // The last four bytes are the patch's own checksum and are left out of the sum. With it made
    // right again, a refusal comes from the change under test and not from PatchChecksum. The
    // patch must hold at least four bytes.
    set_le32(patch, patch.size() - 4, bps_crc32(std::span(patch).first(patch.size() - 4)));
    return patch;
}

} // namespace

TEST(BpsPatch, HeaderOnlyPatchGivesAnEmptyImageForAnEmptySource) {
    const Bytes patch = BpsWriter{}.header(0, 0).finish({}, {});
    // Behind the four magic bytes, each of the three zeros (source size, target size, metadata
    // size) takes one byte, 0x80.
    ASSERT_EQ(Bytes(patch.begin() + 4, patch.begin() + 7), (Bytes{0x80, 0x80, 0x80}));
    const Outcome applied = apply({}, patch);
    EXPECT_EQ(applied.result, mods::kBpsApplied);
    EXPECT_TRUE(applied.output.empty());
    // A single source byte where the header declares none is a wrong source, not a broken patch.
    EXPECT_EQ(apply({0x00}, patch).result, mods::kBpsWrongSource);
}

TEST(BpsPatch, NumbersUseTheFormatsVariableLengthEncoding) {
    // The values sit at the edges of the encoding: 127 is the largest in one byte, 128 the
    // smallest in two, and 16512 = 128 + 16384 the smallest in three.
    for (const auto& [value, encoded] : std::vector<std::pair<uint64_t, Bytes>>{
             {0, {0x80}}, {127, {0xFF}}, {128, {0x00, 0x80}}, {16512, {0x00, 0x00, 0x80}}}) {
        BpsWriter writer;
        writer.bytes.clear();
        EXPECT_EQ(writer.number(value).bytes, encoded) << value;
        // The applier reads the same value back as the declared source size.
        const Bytes source(value <= 16512 ? value : 0, 0x11);
        // With a declared target size of zero no action is needed, so the patch applies only if
        // the source size was read back exactly.
        const Bytes patch = BpsWriter{}.number(value).number(0).number(0).finish(source, {});
        EXPECT_EQ(apply(source, patch).result, mods::kBpsApplied) << value;
    }
}

TEST(BpsPatch, EveryRefusalHasItsResultAndReason) {
    const Bytes source = bytes_of("ABCDEFGH");
    const Bytes target = bytes_of("ABCD");
    // The patch is 20 bytes long: magic 4, header 3, action 1, trailer 12. The broken variants
    // below start from it.
    const Bytes good = BpsWriter{}.header(8, 4).action(BpsAction::SourceRead, 4).finish(source, target);
    ASSERT_EQ(apply(source, good).result, mods::kBpsApplied);

    Bytes bad_magic = good;
    // The checksum is left stale here, so BadMagic also shows that the magic is judged before the
    // patch checksum.
    bad_magic[3] = '2';
    // 0x81 is a complete source size of 1, after which the target size is missing.
    Bytes only_source_size{'B', 'P', 'S', '1', 0x81};
    Bytes wrong_source_crc = good;
    // The trailer's checksums start 12, 8 and 4 bytes from the end: source, target, patch. XOR
    // with 1 makes sure that the stored value differs; the table reseals these two patches so that
    // only the intended sum is wrong.
    set_le32(wrong_source_crc, good.size() - 12, bps_crc32(source) ^ 1);
    Bytes wrong_target_crc = good;
    set_le32(wrong_target_crc, good.size() - 8, bps_crc32(target) ^ 1);
    Bytes wrong_patch_crc = good;
    wrong_patch_crc.back() ^= 1;
    Bytes endless_number = BpsWriter{}.bytes;
    // None of these bytes has the high bit that ends a number, so reading runs off the end.
    endless_number.insert(endless_number.end(), 3, 0x00);

    struct Case {
        const char* name;
        Bytes source;
        Bytes patch;
        // 1 means the patch itself is refused, 2 that it was made for another source.
        int result;
        BpsRefusal refusal;
    };
    // Eleven groups of seven bits overflow 64. Metadata of 20 bytes would take the 8 present and
    // the whole trailer. A target read of 40 leaves the file, while one of 4 with 2 bytes given
    // stays inside it but eats into the trailer. UINT64_MAX - 1 decodes to the offset INT64_MAX,
    // which overflows when added to the 2 left by the first copy. UINT64_MAX - 3 is a SourceRead
    // of 2^62 bytes, so the length has to be checked without wrapping.
    const std::vector<Case> cases = {
        {"magic only", source, bytes_of("BPS1"), 1, BpsRefusal::NumberPastEnd},
        {"short of the magic", source, bytes_of("BPS"), 1, BpsRefusal::BadMagic},
        {"wrong magic", source, bad_magic, 1, BpsRefusal::BadMagic},
        {"source size is the last byte", Bytes(5), only_source_size, 1, BpsRefusal::NumberPastEnd},
        {"number never ends", source, endless_number, 1, BpsRefusal::NumberPastEnd},
        {"number past 64 bits", source,
         reseal(BpsWriter{}.raw(Bytes(10, 0x7F)).raw(Bytes{0xFF}).number(0).number(0).finish(source, target)), 1,
         BpsRefusal::NumberTooLarge},
        {"no room for the trailer", {}, bytes_of("BPS1\x80\x80\x80"), 1, BpsRefusal::HeaderNoRoom},
        {"metadata into the trailer", source,
         reseal(BpsWriter{}.number(8).number(4).number(20).raw(Bytes(8)).finish(source, target)), 1,
         BpsRefusal::HeaderNoRoom},
        {"source of another size", bytes_of("ABCDEFG"), good, 2, BpsRefusal::SourceSize},
        {"source of another content", bytes_of("ABCDEFGX"), good, 2, BpsRefusal::SourceChecksum},
        {"source checksum wrong", source, reseal(wrong_source_crc), 2, BpsRefusal::SourceChecksum},
        {"target checksum wrong", source, reseal(wrong_target_crc), 1, BpsRefusal::TargetChecksum},
        {"patch checksum wrong", source, wrong_patch_crc, 1, BpsRefusal::PatchChecksum},
        {"declared target above 64 MiB", source,
         BpsWriter{}.header(8, mods::kBpsMaxTargetSize + 1).action(BpsAction::SourceRead, 4).finish(source, target), 1,
         BpsRefusal::TargetTooLarge},
        {"declared target larger than produced", source,
         BpsWriter{}.header(8, 5).action(BpsAction::SourceRead, 4).finish(source, target), 1, BpsRefusal::OutputSize},
        {"declared target smaller than produced", source,
         BpsWriter{}.header(8, 3).action(BpsAction::SourceRead, 4).finish(source, target), 1,
         BpsRefusal::OutputPastTarget},
        {"source read past the source", source,
         BpsWriter{}.header(8, 9).action(BpsAction::SourceRead, 9).finish(source, Bytes(9)), 1,
         BpsRefusal::SourceReadOutside},
        {"target read past the patch", source,
         reseal(BpsWriter{}.header(8, 40).action(BpsAction::TargetRead, 40).raw(bytes_of("AB")).finish(source, target)),
         1, BpsRefusal::TargetReadPastEnd},
        {"target read into the trailer", source,
         reseal(BpsWriter{}.header(8, 4).action(BpsAction::TargetRead, 4).raw(bytes_of("AB")).finish(source, target)),
         1, BpsRefusal::TrailerOverrun},
        {"source copy before the source", source,
         BpsWriter{}.header(8, 4).action(BpsAction::SourceCopy, 4).offset(-1).finish(source, target), 1,
         BpsRefusal::SourceCopyOutside},
        {"source copy past the source", source,
         BpsWriter{}.header(8, 4).action(BpsAction::SourceCopy, 4).offset(5).finish(source, target), 1,
         BpsRefusal::SourceCopyOutside},
        {"target copy as the first action", source,
         BpsWriter{}.header(8, 4).action(BpsAction::TargetCopy, 4).offset(0).finish(source, target), 1,
         BpsRefusal::TargetCopyOutside},
        {"target copy at the output's end", source,
         BpsWriter{}
             .header(8, 5)
             .action(BpsAction::SourceRead, 1)
             .action(BpsAction::TargetCopy, 4)
             .offset(1)
             .finish(source, target),
         1, BpsRefusal::TargetCopyOutside},
        {"copy offset beyond 64-bit range", source,
         BpsWriter{}
             .header(8, 5)
             .action(BpsAction::SourceRead, 1)
             .action(BpsAction::SourceCopy, 1)
             .offset(1)
             .action(BpsAction::SourceCopy, 1)
             .number(UINT64_MAX - 1)
             .finish(source, target),
         1, BpsRefusal::SourceCopyOutside},
        {"action length beyond the declared size", source,
         BpsWriter{}.header(8, 4).number(UINT64_MAX - 3).finish(source, target), 1, BpsRefusal::OutputPastTarget},
    };
    for (const Case& c : cases) {
        const Outcome outcome = apply(c.source, c.patch);
        EXPECT_EQ(outcome.result, c.result) << c.name;
        EXPECT_EQ(outcome.refusal, c.refusal) << c.name << ": " << mods::bps_refusal_to_string(outcome.refusal);
        // Every refusal in the table must also have a text to show.
        EXPECT_STRNE(mods::bps_refusal_to_string(outcome.refusal), "") << c.name;
    }
}

TEST(BpsPatch, TargetReadEndingAtTheTrailerApplies) {
    const Bytes source = bytes_of("xyz");
    const Bytes target = bytes_of("hello");
    // The ten bytes of metadata have to be skipped without reaching the output. The literal bytes
    // end exactly where the trailer starts, the last position a target read may reach.
    const Bytes patch = BpsWriter{}
                            .header(3, 5, bytes_of("{\"meta\":1}"))
                            .action(BpsAction::TargetRead, 5)
                            .raw(target)
                            .finish(source, target);
    const Outcome outcome = apply(source, patch);
    EXPECT_EQ(outcome.result, mods::kBpsApplied);
    EXPECT_EQ(outcome.output, target);
}

TEST(BpsPatch, TargetCopyRepeatsTheBytesItWrites) {
    const Bytes source = bytes_of("A");
    const Bytes target = bytes_of("AAAAAA");
    // When the copy starts, only one byte of output exists. Each of the five bytes must be written
    // before the next is read, so copying them as one block would read past the output.
    const Bytes patch = BpsWriter{}
                            .header(1, 6)
                            .action(BpsAction::SourceRead, 1)
                            .action(BpsAction::TargetCopy, 5)
                            .offset(0)
                            .finish(source, target);
    const Outcome outcome = apply(source, patch);
    EXPECT_EQ(outcome.result, mods::kBpsApplied);
    EXPECT_EQ(outcome.output, target);
}

TEST(BpsPatch, SecondSourceCopyIsRelativeToWhereTheFirstEnded) {
    const Bytes source = bytes_of("0123456789");
    // "34" then, two on from where it ended ("5"), "78"; then back to "01".
    const Bytes target = bytes_of("347801");
    // The offset runs 0 + 3 = 3, then 5 after two bytes; 5 + 2 = 7, then 9; 9 - 9 = 0. Counting
    // from the previous copy's start instead would take the second pair from 5.
    const Bytes patch = BpsWriter{}
                            .header(10, 6)
                            .action(BpsAction::SourceCopy, 2)
                            .offset(3)
                            .action(BpsAction::SourceCopy, 2)
                            .offset(2)
                            .action(BpsAction::SourceCopy, 2)
                            .offset(-9)
                            .finish(source, target);
    const Outcome outcome = apply(source, patch);
    EXPECT_EQ(outcome.result, mods::kBpsApplied) << mods::bps_refusal_to_string(outcome.refusal);
    EXPECT_EQ(outcome.output, target);
}

TEST(BpsPatch, CopyStepsLeaveTheirStateAloneWhenRefused) {
    const Bytes source = bytes_of("abcd");
    const Bytes offsets = BpsWriter{}.offset(1).offset(-3).bytes;
    // Skips the magic that a new writer starts with, leaving one byte for each offset: +1 at
    // position 0 and -3 at position 1.
    const std::span<const uint8_t> patch(offsets.begin() + 4, offsets.end());
    Bytes output;
    uint64_t position = 0;
    int64_t source_offset = 0;
    // Success moves all three: the position past the offset's byte, the source offset to 1 + 2 =
    // 3, and the output by "bc".
    ASSERT_TRUE(mods::bps_source_copy(patch, source, output, position, source_offset, 2));
    EXPECT_EQ(output, bytes_of("bc"));
    EXPECT_EQ(source_offset, 3);
    // -3 from 3 is 0, but 5 bytes run past the source.
    EXPECT_FALSE(mods::bps_source_copy(patch, source, output, position, source_offset, 5));
    EXPECT_EQ(output, bytes_of("bc"));
    // The offset byte had to be read before the range could be judged, yet the position still
    // points at it, so the step stores its progress only once everything has passed.
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(source_offset, 3);

    int64_t target_offset = 0;
    // Starts at the -3, with a target offset that is separate from the source's.
    uint64_t at = 1;
    // -3 from 0 is before the output.
    EXPECT_FALSE(mods::bps_target_copy(patch, output, at, target_offset, 1));
    EXPECT_EQ(output, bytes_of("bc"));
    EXPECT_EQ(at, 1u);
    // Back to the +1. The refused call left the target offset at 0, so this copy starts at 1, the
    // "c", and ends at 1 + 3 = 4.
    at = 0;
    // From offset 1, three copies of the byte just written.
    ASSERT_TRUE(mods::bps_target_copy(patch, output, at, target_offset, 3));
    EXPECT_EQ(output, bytes_of("bcccc"));
    EXPECT_EQ(target_offset, 4);
    // Both offset bytes are used up, so there is no number left to read.
    at = 2;
    EXPECT_FALSE(mods::bps_target_copy(patch, output, at, target_offset, 1)) << "the offset number is past the end";
}

} // namespace xlate::test
