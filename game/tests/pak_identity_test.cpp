// The identity area, bank select and page-table transfer through the real
// port: the two sums, the bank count of the repair on paks of one, three and
// no working banks, the identity copies at opening, and the table read's
// backup fallback.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game/system_library/controller_pak.h"
#include "game/system_library/pak_records.h"
#include "pak_fixture.h"

namespace brx::test {

namespace {

using namespace brx::syslib;
namespace img = pak_image;

// Where the identity sum routine puts its two halfwords: past the 32 bytes it reads, and inside
// the 256 bytes filled with 0xFF earlier in the test, so a zero result must have been written.
constexpr uint32_t kSumLow = kPakBuffer + 0x40;

bool is_identity_block(std::size_t b) {
    return b == 1 || b == 3 || b == 4 || b == 6;
}

// Keeps the order and the repeats of the writes, so a test can see which copy was written first
// and how often. The host records bank 0 only, where the copies are.
std::vector<std::size_t> identity_writes(const BankedPakHost& host) {
    std::vector<std::size_t> out;
    std::copy_if(host.written_blocks.begin(), host.written_blocks.end(), std::back_inserter(out), is_identity_block);
    return out;
}

// Flips one bit among the 28 summed bytes without resealing, so both checksums of that copy fail.
// On a formatted image byte 5 goes from 0x34 to 0x74: the sum is 0x40 too high and the inverted
// sum 0x40 too low. A second call on the same block would undo it.
void damage(img::Bytes& image, std::size_t block) {
    image[block * img::kBlock + 5] ^= 0x40;
}

class PakIdentity : public PakTest {};

// 256 bytes of 0xFF add up to 0xFF00. A length of 0 or 0xFFFFFFFF adds nothing. For an all-zero
// identity the inverted sum is 14 * 0xFFFF = 0xDFFF2, cut to 0xFFF2.
TEST_F(PakIdentity, SumsOverBytesAndIdentityHalfwords) {
    rdram.fill(kPakBuffer, 256, 0xFF);
    EXPECT_EQ(call(func_80024480, {kPakBuffer, 256}).v0_u32(), 0xFF00u);
    EXPECT_EQ(call(func_80024480, {kPakBuffer, 0}).v0_u32(), 0u);
    EXPECT_EQ(call(func_80024480, {kPakBuffer, 0xFFFFFFFF}).v0_u32(), 0u);
    rdram.fill(kPakBuffer, 32, 0);
    EXPECT_EQ(call(func_800244DC, {kPakBuffer, kSumLow, kSumLow + 2}).v0_u32(), 0u);
    EXPECT_EQ(rdram.u16(kSumLow), 0u);
    EXPECT_EQ(rdram.u16(kSumLow + 2), 0xFFF2u);
}

TEST_F(PakIdentity, GoodPakOpensWithoutWritingAnIdentityBlock) {
    BankedPakHost& host = use_banked(img::formatted(1));
    EXPECT_EQ(open(), 0u);
    EXPECT_TRUE(identity_writes(host).empty());
    EXPECT_EQ(xlate::read(rdram.base(), kPakHandleAddress, PakHandle::status) & 1u, 1u);
    EXPECT_IMAGE_SOUND(host.image());
    EXPECT_TRUE(guards_intact());
}

TEST_F(PakIdentity, BadMainCopyAndFirstCopyAreRewrittenFromTheSecond) {
    img::Bytes image = img::formatted(1);
    damage(image, 1);
    damage(image, 3);
    BankedPakHost& host = use_banked(image);
    EXPECT_EQ(open(), 0u);
    // The good copy in block 4 is the source and is not written. Block 6 is rewritten although it
    // was good.
    EXPECT_EQ(identity_writes(host), (std::vector<std::size_t>{1, 3, 6}));
    EXPECT_EQ(img::block(host.image(), 1), img::block(image, 4));
    EXPECT_IMAGE_SOUND(host.image());
}

TEST_F(PakIdentity, AllCopiesBadFailsTheOpeningAndTheReloadRepairs) {
    img::Bytes image = img::formatted(1);
    for (const std::size_t b : {1, 3, 4, 6}) {
        damage(image, b);
    }
    BankedPakHost& host = use_banked(image);
    // The opening only reports the damage: the status stays zero and no copy is written. The
    // repair comes with the separate reload call below, which uses the handle as this opening left
    // it.
    EXPECT_EQ(open(), static_cast<uint32_t>(PakResult::identity_damaged));
    EXPECT_EQ(xlate::read(rdram.base(), kPakHandleAddress, PakHandle::status), 0u);
    EXPECT_TRUE(identity_writes(host).empty());

    EXPECT_EQ(run(func_800185A0, {kPakHandleAddress}), 0u);
    EXPECT_EQ(identity_writes(host), (std::vector<std::size_t>{1, 3, 4, 6}));
    const img::Bytes id = img::block(host.image(), 1);
    EXPECT_EQ(img::Bytes(id.begin(), id.begin() + 4), img::filled_bytes(0xFF, 4));
    // Byte 40 of the image is byte 8 of block 1, so the repaired identity keeps the 16 serial
    // bytes of the damaged main copy, while its first four bytes become 0xFF.
    EXPECT_EQ(img::Bytes(id.begin() + 8, id.begin() + 24), img::Bytes(image.begin() + 40, image.begin() + 56));
    EXPECT_EQ(id[26], 1) << "one bank: the marker through bank 1 shows in bank 0";
    EXPECT_EQ(id[25] & 1, 1);
    EXPECT_EQ(rdram.bytes(PakHandle::id.at(kPakHandleAddress), 32), id);
    EXPECT_EQ(xlate::read(rdram.base(), kPakHandleAddress, PakHandle::status), 0u) << "the reload opens nothing";
    EXPECT_IMAGE_SOUND(host.image());
}

// The repair's bank count, seen in the identity it writes: the pak's
// device id shows no working bank, so the opening repairs.
struct BankCountCase {
    const char* name;
    int banks;
    // Makes the host report writes to block 0 as done but drop them, so a marker written there
    // cannot be read back.
    bool block_zero_read_only;
    uint32_t result;
    // The bank count expected in byte 26 of the rewritten identity. Zero also means that the low
    // bit of the device id stays clear.
    uint8_t counted;
};

TEST_F(PakIdentity, RepairCountsTheBanksItCanMark) {
    const BankCountCase cases[] = {
        {"one bank", 1, false, 0, 1},
        {"three banks", 3, false, 0, 3},
        {"bank 0 fails its marker", 1, true, 11, 0},
    };
    for (const BankCountCase& c : cases) {
        SCOPED_TRACE(c.name);
        img::Bytes image = img::formatted(c.banks);
        for (const std::size_t b : {1, 3, 4, 6}) {
            // These identities carry correct checksums, so it is the device id of 0x0000, with its
            // low bit clear, that sends the opening into the repair.
            img::set_block(image, b, img::identity(c.banks, 0x10, 0x0000));
        }
        BankedPakHost& host = use_banked(image);
        host.block_zero_read_only = c.block_zero_read_only;
        EXPECT_EQ(open(), c.result);
        const img::Bytes id = img::block(host.image(), 1);
        EXPECT_EQ(id[26], c.counted);
        EXPECT_EQ(id[25] & 1, c.counted > 0 ? 1 : 0);
        if (c.result == 0) {
            // Marking goes on until a bank number wraps round to bank 0. With three banks,
            // selecting bank 3 reaches bank 0 and leaves 0x83 there; with one bank, bank 1 leaves
            // 0x81.
            EXPECT_EQ(host.image()[0], 0x80 | c.banks) << "bank 0 seen again through the first bank past the last";
            EXPECT_IMAGE_SOUND(host.image());
        }
    }
}

TEST_F(PakIdentity, LoaderRepairsTwiceOnAPakWithoutAWorkingBank) {
    img::Bytes image = img::formatted(1);
    for (const std::size_t b : {1, 3, 4, 6}) {
        damage(image, b);
    }
    BankedPakHost& host = use_banked(image);
    host.block_zero_read_only = true;
    EXPECT_EQ(run(func_80018800, {kSiQueue, kPakHandleAddress, 0}), static_cast<uint32_t>(PakResult::no_bank));
    // Each repair writes the four identity copies, so eight writes are two repairs.
    EXPECT_EQ(identity_writes(host).size(), 8u);
}

TEST_F(PakIdentity, BankCountAboveTheLargestIsNoWorkingBankAndTouchesNoTable) {
    img::Bytes image = img::formatted(1);
    for (const std::size_t b : {1, 3, 4, 6}) {
        // The checksums are correct, so the opening can refuse the pak only for its count of 63.
        // The image checker accepts 62 at most.
        img::set_block(image, b, img::identity(63));
    }
    BankedPakHost& host = use_banked(image);
    EXPECT_EQ(open(), static_cast<uint32_t>(PakResult::no_bank));
    for (std::size_t b = 8; b < 0x400; b++) {
        EXPECT_EQ(host.reads_of_block.count(b), 0u) << "block " << b;
    }
    EXPECT_TRUE(host.written_blocks.empty());
    EXPECT_EQ(xlate::read(rdram.base(), kPakHandleAddress, PakHandle::status), 0u);
}

TEST_F(PakIdentity, TableReadFallsBackToABackupWhoseChecksumMatches) {
    for (const bool backup_matches : {true, false}) {
        SCOPED_TRACE(backup_matches ? "backup matches" : "backup differs");
        img::Bytes image = img::formatted(1);
        const std::size_t main = 8 * img::kBlock;
        const std::size_t backup = 16 * img::kBlock;
        // The link goes from 0x0003 to 0x0001, so the table's sum falls from 0x171 to 0x16F and no
        // longer agrees with the stored 0x71.
        image[main + 2 * 40 + 1] = 0x01; // page 40 in use: the main sum changes
        unsigned sum = 0;
        for (std::size_t i = 10; i < 256; i++) {
            sum += image[main + i];
        }
        // The backup's stored byte is set to the sum of the changed main table, 0x6F, or to 0x70
        // for the case that must fail. The backup's own links are left alone.
        image[backup + 1] = static_cast<uint8_t>(backup_matches ? sum : sum + 1);
        BankedPakHost& host = use_banked(image);
        ASSERT_EQ(run(func_80018040, {kSiQueue, kPakHandleAddress, 0}), backup_matches ? 0u : 0u);
        // The opening's check repaired both copies; read again from the damage.
        host.image() = image;
        // Drops the writes of the opening, so the count below belongs to the table read alone.
        host.written_blocks.clear();
        const uint32_t r = run(func_80024E4C, {kPakHandleAddress, kPakBuffer, 0, 0});
        EXPECT_EQ(r, backup_matches ? 0u : 3u);
        const img::Bytes after(host.image().begin() + main, host.image().begin() + main + 256);
        const img::Bytes backup_bytes(image.begin() + backup, image.begin() + backup + 256);
        const img::Bytes main_bytes(image.begin() + main, image.begin() + main + 256);
        EXPECT_EQ(after, backup_matches ? backup_bytes : main_bytes);
        // The buffer holds the backup in both cases, so after a result of 3 its contents are not
        // the main table.
        EXPECT_EQ(rdram.bytes(kPakBuffer, 256), backup_bytes);
        // A restored main table is 256 bytes, written as 8 blocks. If the backup does not match,
        // nothing is written.
        EXPECT_EQ(host.written_blocks.size(), backup_matches ? 8u : 0u);
    }
}

TEST_F(PakIdentity, BankSelectReachesTheHostAndTheSaveBufferPakIgnoresIt) {
    BankedPakHost& host = use_banked(img::formatted(3));
    ASSERT_EQ(open(), 0u);
    xlate::write(rdram.base(), kPakHandleAddress, PakHandle::active_bank, 2);
    EXPECT_EQ(run(func_8002516C, {kPakHandleAddress}), 0u);
    EXPECT_EQ(host.bank(), 2);
    xlate::write(rdram.base(), kPakHandleAddress, PakHandle::active_bank, 4);
    // Bank 4 on a pak of three banks is 4 % 3 = 1.
    EXPECT_EQ(run(func_8002516C, {kPakHandleAddress}), 0u);
    EXPECT_EQ(host.bank(), 1) << "bank numbers wrap at the pak's count";

    use_save_buffer(img::formatted(1));
    ASSERT_EQ(open(), 0u);
    xlate::write(rdram.base(), kPakHandleAddress, PakHandle::active_bank, 1);
    EXPECT_EQ(run(func_8002516C, {kPakHandleAddress}), 0u);
    EXPECT_EQ(kestrel::controller_pak_identity(), kestrel::PakIdentity::ControllerPak);
    // The routine finds the same pak although bank 1 is selected.
    EXPECT_EQ(run(func_80024D50, {kPakHandleAddress}), 0u) << "bank 1 of the save buffer pak is bank 0";
}

} // namespace

} // namespace brx::test
