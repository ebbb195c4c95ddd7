// Random command blocks through the joybus walker. The input is one byte of
// pad flags (bit n: channel n does not answer), then up to eight 64-byte
// blocks run one after another on one port; a short last block is padded
// with zeros. Each block sits in a heap allocation of exactly 64 bytes and
// the pak in one of exactly 32 KB, so the address sanitizer sees any byte
// the walker touches outside them; a pak range the walker asks for outside
// the 32 KB stops the run at once.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "kestrel/controller_port.h"

namespace kestrel::test {

namespace {

constexpr std::size_t kMaxBlocks = 8;

class FuzzHost final : public kestrel::ControllerPortHost {
public:
    FuzzHost() : pak_(new uint8_t[kestrel::kPakSize]()) {}

    bool read_pak(uint8_t* destination, std::size_t offset, std::size_t count) override {
        check(offset, count);
        std::memcpy(destination, pak_.get() + offset, count);
        return true;
    }
    bool write_pak(const uint8_t* source, std::size_t offset, std::size_t count) override {
        check(offset, count);
        std::memcpy(pak_.get() + offset, source, count);
        return true;
    }
    void set_motor(bool) override {}
    std::chrono::steady_clock::time_point now() override {
        // Moves on by 100 ms a call, so the input trace both prints and holds back.
        tick_ += std::chrono::milliseconds(100);
        return std::chrono::steady_clock::time_point(tick_);
    }

private:
    static void check(std::size_t offset, std::size_t count) {
        if (count > kestrel::kPakSize || offset > kestrel::kPakSize - count) {
            __builtin_trap();
        }
    }
    std::unique_ptr<uint8_t[]> pak_;
    std::chrono::milliseconds tick_{0};
};

} // namespace

// libFuzzer's entry: C linkage, so the namespace does not change its name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::array<kestrel::PadState, kestrel::kControllerPorts> pads{};
    for (std::size_t n = 0; n < pads.size(); n++) {
        pads[n] = kestrel::PadState{static_cast<uint16_t>(0x1111 * (n + 1)), static_cast<int8_t>(n), -1,
                                    (data[0] >> n) & 1 ? kestrel::kControllerNoResponse : kestrel::kControllerAnswered};
    }
    FuzzHost host;
    kestrel::ControllerPort port(host, true);
    const uint8_t* next = data + 1;
    std::size_t left = size - 1;
    for (std::size_t i = 0; i < kMaxBlocks && left > 0; i++) {
        const std::size_t take = left < kestrel::kPifRamSize ? left : kestrel::kPifRamSize;
        std::unique_ptr<uint8_t[]> block(new uint8_t[kestrel::kPifRamSize]());
        std::memcpy(block.get(), next, take);
        port.run_commands(std::span<uint8_t, kestrel::kPifRamSize>(block.get(), kestrel::kPifRamSize), pads);
        next += take;
        left -= take;
    }
    return 0;
}

} // namespace kestrel::test
