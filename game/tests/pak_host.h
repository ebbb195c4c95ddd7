// A Controller Pak of B banks behind the controller port, for the pak tests
// and the pak fuzz target (no test framework here).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "kestrel/controller_port.h"
#include "pak_image.h"

namespace brx::test {

// A pak of B banks behind the port: the bank select picks the bank later
// offsets address, wrapping modulo B as the pak's own decoder does. Counts
// reads and writes per block and can fail chosen reads.
class BankedPakHost final : public kestrel::ControllerPortHost {
public:
    explicit BankedPakHost(pak_image::Bytes image) : image_(std::move(image)) {}

    bool read_pak(uint8_t* destination, std::size_t offset, std::size_t count) override;
    bool write_pak(const uint8_t* source, std::size_t offset, std::size_t count) override;
    void set_motor(bool) override {}
    std::chrono::steady_clock::time_point now() override { return {}; }
    void select_bank(uint8_t bank) override {
        selects.push_back(bank);
        bank_ = bank % banks();
    }

    int banks() const { return static_cast<int>(image_.size() / pak_image::kBankBytes); }
    pak_image::Bytes& image() { return image_; }
    int bank() const { return bank_; }

    // Counts over all banks, by block of the bank addressed.
    int reads = 0;
    int writes = 0;
    std::map<std::size_t, int> reads_of_block;
    std::vector<std::size_t> written_blocks; // bank 0's blocks only
    // The n-th read (from 1) of this bank-0 block fails.
    std::optional<std::pair<std::size_t, int>> fail_read;
    // The n-th write (from 1) of this block of the given bank fails.
    struct FailWrite {
        int bank;
        std::size_t block;
        int nth;
    };
    std::optional<FailWrite> fail_write;
    std::map<std::size_t, int> writes_of_block; // by bank << 16 | block
    std::vector<uint8_t> selects;               // every bank select heard
    // Block 0 of every bank keeps its bytes: a pak whose banks fail the
    // marker test.
    bool block_zero_read_only = false;

private:
    pak_image::Bytes image_;
    int bank_ = 0;
};

inline bool BankedPakHost::read_pak(uint8_t* destination, std::size_t offset, std::size_t count) {
    const std::size_t at = static_cast<std::size_t>(bank_) * pak_image::kBankBytes + offset;
    if (offset + count > pak_image::kBankBytes || at + count > image_.size()) {
        return false;
    }
    const std::size_t block = offset / pak_image::kBlock;
    reads++;
    const int nth = ++reads_of_block[bank_ == 0 ? block : 0x10000 + block];
    if (bank_ == 0 && fail_read && fail_read->first == block && fail_read->second == nth) {
        return false;
    }
    std::copy_n(image_.begin() + static_cast<std::ptrdiff_t>(at), count, destination);
    return true;
}

inline bool BankedPakHost::write_pak(const uint8_t* source, std::size_t offset, std::size_t count) {
    const std::size_t at = static_cast<std::size_t>(bank_) * pak_image::kBankBytes + offset;
    if (offset + count > pak_image::kBankBytes || at + count > image_.size()) {
        return false;
    }
    writes++;
    const std::size_t block = offset / pak_image::kBlock;
    const int nth = ++writes_of_block[static_cast<std::size_t>(bank_) << 16 | block];
    if (fail_write && fail_write->bank == bank_ && fail_write->block == block && fail_write->nth == nth) {
        return false;
    }
    if (block_zero_read_only && offset < pak_image::kBlock) {
        return true;
    }
    if (bank_ == 0) {
        written_blocks.push_back(offset / pak_image::kBlock);
    }
    std::copy_n(source, count, image_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

} // namespace brx::test
