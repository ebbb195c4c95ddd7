// The Controller Pak's bytes: the checks of accessory traffic and the empty
// file system a blank save gets.
#include <cstdio>
#include <cstring>

#include "kestrel/controller_port.h"

namespace kestrel {

namespace {

// Both check polynomials leave out their top term, which is the bit shifted out of the register.
constexpr uint8_t kDataCrcPolynomial = 0x85;
constexpr uint8_t kAddressCrcGenerator = 0x15;
constexpr int kAddressBits = 11;
constexpr int kAddressCrcBits = 5;

// Identity blocks: the four copies the pak's file system looks for.
constexpr std::size_t kIdBlockOffsets[] = {0x020, 0x060, 0x080, 0x0C0};
constexpr char kIdText[] = "BRXTRANSCODEDPAK";
constexpr std::size_t kIdSerialOffset = 16; // eight bytes 0x00..0x07
constexpr std::size_t kIdDeviceOffset = 24; // device id 0x0001, big-endian
constexpr std::size_t kIdBanksOffset = 26;
constexpr std::size_t kIdChecksumOffset = 28;
constexpr std::size_t kIdInverseOffset = 30;
constexpr uint16_t kIdInverseBase = 0xFFF2;

// Page table of bank 0 and its backup; five system pages, then free ones.
constexpr std::size_t kPageTableOffset = 0x100;
constexpr std::size_t kPageTableBackupOffset = 0x200;
constexpr std::size_t kPageTableSize = 0x100;
constexpr std::size_t kSystemPages = 5;
constexpr uint8_t kPageFree = 0x03;
constexpr std::size_t kPageTableChecksumByte = 0x01;

constexpr std::size_t kBlankCheckBlock = 256;

void put_be16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v >> 8);
    at[1] = static_cast<uint8_t>(v);
}

// Expects a zeroed block: the byte after the bank count is not written here, yet it goes into the
// sum.
void build_id_block(uint8_t* block) {
    std::memcpy(block, kIdText, sizeof(kIdText) - 1);
    for (uint8_t i = 0; i < 8; i++) {
        block[kIdSerialOffset + i] = i;
    }
    put_be16(block + kIdDeviceOffset, 0x0001);
    block[kIdBanksOffset] = 1;
    uint16_t sum = 0;
    // Adds the 14 big-endian words before the checksum, modulo 65536.
    for (std::size_t i = 0; i < kIdChecksumOffset; i += 2) {
        sum = static_cast<uint16_t>(sum + ((block[i] << 8) | block[i + 1]));
    }
    put_be16(block + kIdChecksumOffset, sum);
    // The two check words add up to 0xFFF2 modulo 65536: a sum of 0x1234 is paired with 0xEDBE.
    put_be16(block + kIdInverseOffset, static_cast<uint16_t>(kIdInverseBase - sum));
}

// Entries are two bytes and only the low one is set, so the table must come in zeroed. Pages 5 to
// 127 are marked free, which makes the sum 123 * 3 = 369, stored as 0x71.
void build_page_table(uint8_t* table) {
    for (std::size_t page = kSystemPages; page < kPageTableSize / 2; page++) {
        table[page * 2 + 1] = kPageFree;
    }
    uint8_t sum = 0;
    // The sum starts past the system pages' entries, so the checksum byte itself is not part of
    // it.
    for (std::size_t i = kSystemPages * 2; i < kPageTableSize; i++) {
        sum = static_cast<uint8_t>(sum + table[i]);
    }
    table[kPageTableChecksumByte] = sum;
}

} // namespace

// Shifts the bits through an 8-bit register, highest bit first. A block of zeros gives 0; 31 zeros
// followed by 0x01 give 0x85.
uint8_t pak_data_crc(std::span<const uint8_t, kPakBlockSize> data) {
    uint8_t crc = 0;
    auto step = [&crc](unsigned bit) {
        const bool out = (crc & 0x80) != 0;
        crc = static_cast<uint8_t>((crc << 1) | bit);
        if (out) {
            crc ^= kDataCrcPolynomial;
        }
    };
    for (const uint8_t byte : data) {
        for (int j = 7; j >= 0; j--) {
            step((byte >> j) & 1u);
        }
    }
    // Eight zero bits push the last data byte through the register; without them it would not be
    // fully divided.
    for (int j = 0; j < 8; j++) {
        step(0);
    }
    return crc;
}

// Same division with a 5-bit register over the low eleven bits of the block number, then five zero
// bits. Block 1 gives 0x15; block 0x400, which is address 0x8000, gives 1.
uint8_t pak_address_crc(uint16_t block) {
    unsigned crc = 0;
    for (int i = 0; i < kAddressBits + kAddressCrcBits; i++) {
        const unsigned bit = i < kAddressBits ? (block >> (kAddressBits - 1 - i)) & 1u : 0u;
        const bool out = (crc & 0x10) != 0;
        crc = ((crc << 1) | bit) & 0x1F;
        if (out) {
            crc ^= kAddressCrcGenerator;
        }
    }
    return static_cast<uint8_t>(crc);
}

std::array<uint8_t, kBlankPakImageSize> blank_controller_pak_image() {
    std::array<uint8_t, kBlankPakImageSize> image{};
    for (const std::size_t offset : kIdBlockOffsets) {
        build_id_block(image.data() + offset);
    }
    build_page_table(image.data() + kPageTableOffset);
    std::memcpy(image.data() + kPageTableBackupOffset, image.data() + kPageTableOffset, kPageTableSize);
    return image;
}

// Runs ahead of each pak read or write but does its work once per port, so the scan sees the save
// before the game's first write changes it.
void ControllerPort::format_if_blank() {
    if (format_checked_) {
        return;
    }
    // Set before the scan, so a failed read or write is not tried again.
    format_checked_ = true;
    std::array<uint8_t, kBlankCheckBlock> block;
    for (std::size_t offset = 0; offset < kPakSize; offset += kBlankCheckBlock) {
        // A buffer too small to hold the pak is left as it is.
        if (!host_->read_pak(block.data(), offset, block.size())) {
            return;
        }
        for (const uint8_t b : block) {
            if (b != 0) {
                // One non-zero byte means the save is in use, and it is kept unchanged.
                return;
            }
        }
    }
    const auto image = blank_controller_pak_image();
    // Anything beyond the image needs no write, since the scan has just found it to be zero.
    if (host_->write_pak(image.data(), 0, image.size())) {
        std::fprintf(stderr, "[brx][pak] fresh save image - formatted empty Controller Pak filesystem\n");
    }
}

} // namespace kestrel
