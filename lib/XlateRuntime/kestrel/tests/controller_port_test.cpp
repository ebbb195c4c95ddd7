// The controller port: command blocks through the walker (answers,
// no-response bits, where the walk stops), the Controller Pak's memory and
// its checks, the Rumble Pak identity and motor, the blank pak image, the
// traces, and the raw SI transfer of the process with its SI event.
#include "kestrel/controller_port.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "event_fixture.h"
#include "kestrel/callbacks.h"
#include "testsupport/call.h"
#include "xlate/os_wrappers.h"
#include "xlate/save_data.h"

namespace kestrel::test {

namespace {

using kestrel::ControllerPort;
using kestrel::kPakBlockSize;
using kestrel::kPakSize;
using kestrel::PadState;
using kestrel::PakIdentity;
using Bytes = std::vector<uint8_t>;
using Block = std::array<uint8_t, kestrel::kPifRamSize>;
using Pads = std::array<PadState, kestrel::kControllerPorts>;
using namespace std::chrono_literals;

// ---- Independent checks, straight from the polynomials -----------------------

// Remainder of the message bits followed by `width` zero bits, divided by the
// polynomial (given with its top bit), by long division over a bit vector.
uint32_t long_division_remainder(const std::vector<bool>& message, uint32_t polynomial, int width) {
    // Each set bit is cancelled by XORing the polynomial in from that position, and what is left
    // in the added bits is the remainder. For the message 1 with polynomial 0x35 and width 5,
    // 100000 XOR 110101 leaves 10101, which is the 0x15 expected for block 1.
    std::vector<bool> bits = message;
    bits.resize(message.size() + static_cast<std::size_t>(width), false);
    for (std::size_t i = 0; i < message.size(); i++) {
        if (bits[i]) {
            // Runs through k == width, because the polynomial has width + 1 bits including its top
            // one.
            for (int k = 0; k <= width; k++) {
                if ((polynomial >> (width - k)) & 1u) {
                    bits[i + static_cast<std::size_t>(k)] = !bits[i + static_cast<std::size_t>(k)];
                }
            }
        }
    }
    uint32_t remainder = 0;
    for (std::size_t i = message.size(); i < bits.size(); i++) {
        remainder = (remainder << 1) | (bits[i] ? 1u : 0u);
    }
    return remainder;
}

// x^8 + x^7 + x^2 + 1
uint8_t reference_data_crc(std::span<const uint8_t> data) {
    std::vector<bool> message;
    for (const uint8_t byte : data) {
        // Bits go in most significant first; the order decides the remainder.
        for (int j = 7; j >= 0; j--) {
            message.push_back(((byte >> j) & 1) != 0);
        }
    }
    return static_cast<uint8_t>(long_division_remainder(message, 0x185, 8));
}

// x^5 + x^4 + x^2 + 1 (generator bits 0x15 below the top bit), over 11 bits.
uint8_t reference_address_crc(uint16_t block) {
    // Only bits 10 to 0 enter the message, so anything above them cannot affect the reference.
    std::vector<bool> message;
    for (int j = 10; j >= 0; j--) {
        message.push_back(((block >> j) & 1) != 0);
    }
    return static_cast<uint8_t>(long_division_remainder(message, 0x35, 5));
}

std::array<uint8_t, kPakBlockSize> filled(uint8_t v) {
    std::array<uint8_t, kPakBlockSize> data;
    data.fill(v);
    return data;
}

std::array<uint8_t, kPakBlockSize> counting(uint8_t first) {
    std::array<uint8_t, kPakBlockSize> data;
    for (std::size_t i = 0; i < data.size(); i++) {
        // The cast wraps the values at 256: a first value of 0xFF is followed by 0x00.
        data[i] = static_cast<uint8_t>(first + i);
    }
    return data;
}

// The fixed values guard against the implementation and the long division sharing a mistake; the
// random blocks then compare the two over far more data.
TEST(PakChecks, DataCheckMatchesTheKnownValuesAndTheLongDivision) {
    const std::pair<std::array<uint8_t, kPakBlockSize>, uint8_t> known[] = {
        {filled(0x00), 0x00}, {filled(0x01), 0xEB}, {filled(0x80), 0xB8}, {filled(0xFF), 0x0A}, {counting(0), 0x33},
    };
    for (const auto& [data, crc] : known) {
        SCOPED_TRACE(int{data[1]});
        EXPECT_EQ(kestrel::pak_data_crc(data), crc);
        EXPECT_EQ(reference_data_crc(data), crc);
    }
    // The fixed seed produces the same 500 blocks on each run, so a failure can be repeated from
    // its index.
    std::mt19937 random(7);
    for (int i = 0; i < 500; i++) {
        std::array<uint8_t, kPakBlockSize> data;
        for (uint8_t& b : data) {
            b = static_cast<uint8_t>(random());
        }
        ASSERT_EQ(kestrel::pak_data_crc(data), reference_data_crc(data)) << i;
    }
}

TEST(PakChecks, AddressCheckCoversElevenBitsLikeTheLongDivision) {
    const std::pair<uint16_t, uint8_t> known[] = {
        {0, 0x00}, {1, 0x15}, {3, 0x0A}, {4, 0x0B}, {6, 0x14}, {7, 0x01}, {0x400, 0x01}, {0x600, 0x1B}, {0x7FF, 0x0D},
    };
    for (const auto& [block, crc] : known) {
        EXPECT_EQ(kestrel::pak_address_crc(block), crc) << block;
    }
    // Covers all 2048 block numbers. Setting the five bits above them must leave the check
    // unchanged.
    for (uint32_t block = 0; block < 0x800; block++) {
        const uint8_t crc = kestrel::pak_address_crc(static_cast<uint16_t>(block));
        ASSERT_EQ(crc, reference_address_crc(static_cast<uint16_t>(block))) << block;
        ASSERT_EQ(kestrel::pak_address_crc(static_cast<uint16_t>(block | 0xF800)), crc) << block;
    }
}

// ---- A port over a host of our own --------------------------------------------

class FakeHost final : public kestrel::ControllerPortHost {
public:
    // Tests pass a size below or above 32 KB to see how the port treats a save buffer that does
    // not match the pak.
    explicit FakeHost(std::size_t size = kPakSize, uint8_t fill = 0) : pak(size, fill) {}

    bool read_pak(uint8_t* destination, std::size_t offset, std::size_t count) override {
        // A range that runs past the end is refused as a whole, with nothing copied.
        if (offset + count > pak.size()) {
            return false;
        }
        std::memcpy(destination, pak.data() + offset, count);
        return true;
    }
    bool write_pak(const uint8_t* source, std::size_t offset, std::size_t count) override {
        if (offset + count > pak.size()) {
            return false;
        }
        std::memcpy(pak.data() + offset, source, count);
        // Counts successful writes only, so zero means that no pak byte changed.
        writes++;
        return true;
    }
    // Each call is kept, repeats included, so the tests can see redundant motor calls.
    void set_motor(bool on) override { motor.push_back(on); }
    // Time stands still until a test moves it, which makes the half-second limit of the input
    // trace exact.
    std::chrono::steady_clock::time_point now() override { return time; }
    void select_bank(uint8_t bank) override { banks.push_back(bank); }

    std::vector<uint8_t> pak;
    int writes = 0;
    std::vector<uint8_t> banks; // the bank selects heard
    std::vector<bool> motor;
    std::chrono::steady_clock::time_point time{};
};

constexpr uint8_t kUnset = 0xFF; // answer bytes as the game's builders leave them

// An entry is the number of bytes sent, the number wanted back, the command and then room for the
// answer. Only the low six bits of rx are a length, so 0xC3 reserves three bytes.
Bytes status_entry(uint8_t rx = 3, uint8_t command = kestrel::kJoybusStatus) {
    Bytes e{0x01, rx, command};
    e.resize(e.size() + (rx & 0x3F), kUnset);
    return e;
}
Bytes buttons_entry(uint8_t rx = 4) {
    return status_entry(rx, kestrel::kJoybusReadButtons);
}
Bytes pak_read_entry(uint16_t address, uint8_t rx = 33) {
    // Three bytes are sent, the command and both address halves. The 33 wanted back are 32 data
    // bytes and their check, beginning at offset 5 of the entry.
    Bytes e{0x03, rx, kestrel::kJoybusAccessoryRead, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    e.resize(e.size() + rx, kUnset);
    return e;
}
Bytes pak_write_entry(uint16_t address, std::span<const uint8_t> data) {
    // With 32 data bytes this sends 35 and wants one back. That answer byte comes right after the
    // data, at offset 5 + 32 = 37.
    Bytes e{static_cast<uint8_t>(3 + data.size()), 0x01, kestrel::kJoybusAccessoryWrite,
            static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    e.resize(e.size() + data.size() + 1, kUnset);
    std::copy(data.begin(), data.end(), e.begin() + 5);
    return e;
}
Bytes filler(std::size_t count, uint8_t value = 0xFF) {
    return Bytes(count, value);
}

// The parts one after another; the rest of the block is 0xFF filler.
Block make_block(std::initializer_list<Bytes> parts) {
    Block block;
    // The parts must fit in the block together; their total is not checked here.
    block.fill(0xFF);
    std::size_t p = 0;
    for (const Bytes& part : parts) {
        std::copy(part.begin(), part.end(), block.begin() + static_cast<std::ptrdiff_t>(p));
        p += part.size();
    }
    return block;
}

uint16_t field(uint16_t block) {
    // The block number fills the upper 11 bits and its check the lower 5: block 1 gives 0x20 |
    // 0x15 = 0x35, and block 0x400 gives 0x8001.
    return static_cast<uint16_t>((block << 5) | kestrel::pak_address_crc(block));
}

class Port : public ::testing::Test {
protected:
    // Runs one block and gives it back.
    Block run(Block block, const Pads& with = {}) {
        // The block is a copy, so the caller still has the input to compare with the result.
        port.run_commands(block, with);
        return block;
    }
    // A pak read at the address of an entry at byte 0: the 32 data bytes and
    // the check, or nothing with the no-response bit.
    Bytes read(uint16_t address) {
        const Block b = run(make_block({pak_read_entry(address), {0xFE}}));
        // The no-response bit is set in the entry's rx byte, which is byte 1 of the block.
        if (b[1] & kestrel::kPifNoResponse) {
            return {};
        }
        return Bytes(b.begin() + 5, b.begin() + 5 + 33);
    }
    // The answer byte of a pak write, or -1 with the no-response bit.
    int write(uint16_t address, std::span<const uint8_t> data) {
        const Block b = run(make_block({pak_write_entry(address, data), {0xFE}}));
        return (b[1] & kestrel::kPifNoResponse) ? -1 : b[5 + data.size()];
    }

    FakeHost host{kPakSize, 0x5A}; // a pak in use: never formatted
    // Declared after the host it refers to, so it is built later and destroyed earlier.
    ControllerPort port{host};
};

Bytes with_check(std::span<const uint8_t, kPakBlockSize> data) {
    Bytes out(data.begin(), data.end());
    // The check comes from the long division, not from the port's own function, so a wrong check
    // cannot confirm itself.
    out.push_back(reference_data_crc(data));
    return out;
}

TEST_F(Port, WalkerAnswersAndStops) {
    struct Case {
        const char* name;
        Block block;
        // Whatever is not listed must come back exactly as it went in; an empty list means the
        // walk wrote nothing.
        std::vector<std::pair<std::size_t, Bytes>> changes; // (offset, bytes) the walk writes
        int pad_channel = -1;                                // a pad other than "answered, all zero"
        PadState pad{};
    };
    // With error set to no response, the zeros in this pad must not appear as an answer, except on
    // channel 0.
    const PadState unanswered{0, 0, 0, kestrel::kControllerNoResponse};
    // A 0x00 byte skips a channel, while 0xFF, 0x40 and 0xFD do not. The no-response bit is 0x80
    // on top of rx: 4 becomes 0x84 and 33 becomes 0xA1. After 58 filler bytes a status entry
    // covers bytes 58 to 63 and runs; after 59 it would need a byte 64, and the walk ends.
    const Case cases[] = {
        {"status on channel 0 reports the accessory", make_block({status_entry()}), {{3, {0x05, 0x00, 0x01}}}},
        {"status on channel 2 has none", make_block({{0x00, 0x00}, status_entry()}), {{5, {0x05, 0x00, 0x00}}}},
        {"reset answers like status", make_block({status_entry(3, kestrel::kJoybusReset)}), {{3, {0x05, 0x00, 0x01}}}},
        {"status with two answer bytes writes nothing", make_block({status_entry(2)}), {}},
        {"buttons high byte first, then the stick", make_block({buttons_entry()}), {{3, {0x80, 0x01, 0xFB, 0x51}}},
         0, PadState{0x8001, -5, 81, 0}},
        {"buttons with three answer bytes write nothing", make_block({buttons_entry(3)}), {}, 0,
         PadState{0x8001, 1, 1, 0}},
        {"unanswered controller on channel 1 gets the no-response bit", make_block({{0x00}, buttons_entry()}),
         {{2, {0x84}}}, 1, unanswered},
        {"channel 0 answers even without a controller", make_block({buttons_entry()}), {{3, {0, 0, 0, 0}}}, 0,
         unanswered},
        {"an unknown command gets the no-response bit", make_block({status_entry(1, 0x04)}), {{1, {0x81}}}},
        {"an accessory read on channel 1 gets the no-response bit", make_block({{0x00}, pak_read_entry(0x8001)}),
         {{2, {0xA1}}}},
        {"an accessory read with 32 answer bytes gets the no-response bit", make_block({pak_read_entry(0, 32)}),
         {{1, {0xA0}}}},
        {"an accessory write with 31 data bytes gets the no-response bit",
         make_block({pak_write_entry(0, Bytes(31, 0x11))}), {{1, {0x81}}}},
        {"the error bits of rx are not part of its length", make_block({status_entry(0xC3)}),
         {{3, {0x05, 0x00, 0x01}}}},
        {"filler does not advance the channel", make_block({{0xFF, 0x40, 0xFD}, status_entry()}),
         {{6, {0x05, 0x00, 0x01}}}},
        {"end of commands stops the walk", make_block({{0xFE}, status_entry()}), {}},
        {"channel 3 is the last", make_block({filler(3, 0x00), status_entry()}), {{6, {0x05, 0x00, 0x00}}}},
        {"nothing after channel 3", make_block({filler(4, 0x00), status_entry()}), {}},
        {"an entry ending at byte 64 runs", make_block({filler(58), status_entry()}), {{61, {0x05, 0x00, 0x01}}}},
        {"an entry past byte 64 ends the walk", make_block({filler(59), {0x01, 0x03, 0x00}}), {}},
        {"an entry that does not fit ends the walk before later ones", make_block({{0x01, 0x3F}, filler(3)}), {}},
        {"a command byte at 63 is not read", make_block({filler(63), {0x01}}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pads pads{};
        if (c.pad_channel >= 0) {
            pads[static_cast<std::size_t>(c.pad_channel)] = c.pad;
        }
        // The expected block is the input with the listed bytes laid over it, so the comparison
        // also catches stray writes.
        Block expected = c.block;
        for (const auto& [offset, bytes] : c.changes) {
            std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(offset));
        }
        EXPECT_EQ(run(c.block, pads), expected);
    }
    // The accessory commands with wrong lengths were turned away before reaching the pak.
    EXPECT_EQ(host.writes, 0);
}

// Each entry takes the next channel. The stick bytes are two's complement, so -1 is 0xFF and -128
// is 0x80. On channel 2 only rx changes, from 0x04 to 0x84, and the answer bytes stay unset.
TEST_F(Port, EveryChannelOfOneBlockAnswersFromItsOwnPad) {
    Pads pads{};
    pads[0] = PadState{0x0102, 3, 4, 0};
    pads[1] = PadState{0x0506, 7, 8, 0};
    pads[2] = PadState{0, 0, 0, kestrel::kControllerNoResponse};
    pads[3] = PadState{0xFFFF, -1, -128, 0};
    const Block out = run(make_block({buttons_entry(), buttons_entry(), buttons_entry(), buttons_entry(), {0xFE}}),
                          pads);
    const Block expected = make_block({{0x01, 0x04, 0x01, 0x01, 0x02, 0x03, 0x04},
                                       {0x01, 0x04, 0x01, 0x05, 0x06, 0x07, 0x08},
                                       {0x01, 0x84, 0x01, 0xFF, 0xFF, 0xFF, 0xFF},
                                       {0x01, 0x04, 0x01, 0xFF, 0xFF, 0xFF, 0x80},
                                       {0xFE}});
    EXPECT_EQ(out, expected);
}

TEST_F(Port, PakMemoryIgnoresTheCheckBitsAndAnswersTheDataCheck) {
    // The low five address bits are dropped, not verified: 0x0021 carries the wrong check for
    // block 1 and still lands at 0x0020. 0x7FFF goes to the last block at 0x7FE0.
    const std::pair<uint16_t, std::size_t> cases[] = {
        {0x0021, 0x0020}, {field(1), 0x0020}, {field(0x3FF), 0x7FE0}, {0x7FFF, 0x7FE0}, {0x001F, 0x0000},
    };
    for (const auto& [address, offset] : cases) {
        SCOPED_TRACE(address);
        // The pattern starts from the block number, so data that landed in the other tested blocks
        // would read back differently.
        const auto data = counting(static_cast<uint8_t>(offset >> 5));
        EXPECT_EQ(write(address, data), reference_data_crc(data));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), host.pak.begin() + static_cast<std::ptrdiff_t>(offset)));
        EXPECT_EQ(read(address), with_check(data));
    }
    // The blocks beside the ones written are untouched.
    EXPECT_EQ(host.pak[0x0040], 0x5A);
    EXPECT_EQ(host.pak[0x7FDF], 0x5A);
}

TEST_F(Port, PakBeyondTheSaveBufferAnswersNoResponse) {
    // Half a pak: block 0x3FF lies at 0x7FE0, well outside, and block 0x200 at 0x4000, the first
    // byte that is missing.
    FakeHost small(0x4000);
    ControllerPort small_port(small);
    Block b = make_block({pak_read_entry(field(0x3FF)), {0xFE}});
    small_port.run_commands(b, Pads{});
    EXPECT_EQ(b[1], 0xA1);
    // A refused read leaves the data area as the game prepared it.
    EXPECT_EQ(b[5], kUnset);
    b = make_block({pak_write_entry(field(0x200), counting(0)), {0xFE}});
    small_port.run_commands(b, Pads{});
    EXPECT_EQ(b[1], 0x81);
    // Neither the format check nor the writes reached the small buffer.
    EXPECT_EQ(small.writes, 0);
}

TEST_F(Port, RumblePakProbeMotorAndBankSelectTraceTheirWay) {
    testing::internal::CaptureStderr();
    const uint16_t bank = field(0x400); // 0x8001
    const uint16_t motor = field(0x600); // 0xC01B
    EXPECT_EQ(write(bank, filled(0x80)), 0xB8);
    EXPECT_EQ(port.identity(), PakIdentity::RumblePak);
    EXPECT_EQ(read(bank), with_check(filled(0x80)));
    // While the Rumble Pak is active, the probe block reads back as 0x80 but this other block of
    // the upper area reads as zeros.
    EXPECT_EQ(read(0x9000), with_check(filled(0x00)));
    // The status answer does not change with the identity.
    EXPECT_EQ(run(make_block({status_entry()}))[5], 0x01);
    EXPECT_EQ(write(motor, filled(0x01)), 0xEB);
    // Only bit 0 of the value drives the motor, so 0x03 switches it on just as 0x01 does.
    EXPECT_EQ(write(motor, filled(0x03)), reference_data_crc(filled(0x03))); // bit 0 only
    write(motor, filled(0x00));
    // A second OFF still reaches the host but adds no line: the trace reports only the first ON
    // and the first OFF.
    write(motor, filled(0x00));
    write(bank, filled(0x80));
    EXPECT_EQ(write(bank, filled(0x00)), 0x00);
    EXPECT_EQ(port.identity(), PakIdentity::ControllerPak);
    EXPECT_EQ(read(bank), with_check(filled(0x00)));
    // Comparing the whole text fixes the order too: a change of identity is reported before the
    // write that caused it, and that write already shows the new identity.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[brx][pak] identity -> RUMBLE PAK (bank write addr=0x8001 data=0x80)\n"
              "[brx][pak] write addr=0x8001 data=0x80 identity=rumble\n"
              "[brx] first Controller Pak write (addr=0x8001)\n"
              "[brx][pak] read  addr=0x8001 data=0x80 identity=rumble\n"
              "[brx] first Controller Pak read (addr=0x8001)\n"
              "[brx][pak] read  addr=0x9000 data=0x00 identity=rumble\n"
              "[brx][pak] first motor ON (addr=0xC01B data=0x01)\n"
              "[brx][pak] first motor OFF (addr=0xC01B data=0x00)\n"
              "[brx][pak] write addr=0x8001 data=0x80 identity=rumble\n"
              "[brx][pak] identity -> CONTROLLER PAK (bank write addr=0x8001 data=0x00)\n"
              "[brx][pak] write addr=0x8001 data=0x00 identity=mempak\n"
              "[brx][pak] read  addr=0x8001 data=0x00 identity=mempak\n");
    // on, on, off, off from the motor writes; off once more when the
    // Controller Pak comes back.
    EXPECT_EQ(host.motor, (std::vector<bool>{true, true, false, false, false}));
    // Nothing at or above address 0x8000 is pak memory, so the save stays untouched.
    EXPECT_EQ(host.writes, 0);
}

TEST_F(Port, IdentityFollowsUniformBankWrites) {
    struct Case {
        const char* name;
        PakIdentity before;
        std::array<uint8_t, kPakBlockSize> data;
        PakIdentity after;
        bool motor_off;
    };
    auto mixed = filled(0x00);
    // A leading 0x80 is not enough for a Rumble Pak; all 32 bytes have to agree.
    mixed[0] = 0x80;
    const Case cases[] = {
        {"0x80 makes a Rumble Pak", PakIdentity::ControllerPak, filled(0x80), PakIdentity::RumblePak, false},
        {"0x80 again changes nothing", PakIdentity::RumblePak, filled(0x80), PakIdentity::RumblePak, false},
        {"any other value makes a Controller Pak", PakIdentity::RumblePak, filled(0x01), PakIdentity::ControllerPak,
         true},
        {"mixed bytes end the Rumble Pak", PakIdentity::RumblePak, mixed, PakIdentity::ControllerPak, true},
        {"mixed bytes keep the Controller Pak", PakIdentity::ControllerPak, mixed, PakIdentity::ControllerPak, false},
        {"the Controller Pak stays without a motor call", PakIdentity::ControllerPak, filled(0x00),
         PakIdentity::ControllerPak, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new port starts as a Controller Pak, so only the cases that begin with a Rumble Pak
        // need the write below.
        FakeHost h;
        ControllerPort p(h);
        testing::internal::CaptureStderr();
        if (c.before == PakIdentity::RumblePak) {
            Block b = make_block({pak_write_entry(0x8001, filled(0x80))});
            p.run_commands(b, Pads{});
        }
        // Drops anything the preparation recorded, leaving only the motor calls of the write under
        // test.
        h.motor.clear();
        // Address 0xA000 is block 0x500, not the probe block 0x400, so the identity is shown to
        // follow writes elsewhere in that area too.
        Block b = make_block({pak_write_entry(0xA000, c.data)});
        p.run_commands(b, Pads{});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.identity(), c.after);
        EXPECT_EQ(h.motor, c.motor_off ? std::vector<bool>{false} : std::vector<bool>{});
        // The write is answered with the check of its data whatever it did to the identity, mixed
        // bytes included.
        EXPECT_EQ(b[5 + kPakBlockSize], reference_data_crc(c.data));
        EXPECT_EQ(h.writes, 0);
        if (c.before != c.after) {
            EXPECT_NE(err.find(c.after == PakIdentity::RumblePak
                                   ? "identity -> RUMBLE PAK (bank write addr=0xA000 data=0x80)"
                                   : "identity -> CONTROLLER PAK (bank write addr=0xA000 data=0x"),
                      std::string::npos)
                << err;
        }
    }
}

// Only 32 equal bytes at block 0x400 of a Controller Pak reach the host as a
// bank select, whatever the address check bits; the identity stays.
TEST_F(Port, BankSelectReachesTheHostWithItsValue) {
    testing::internal::CaptureStderr();
    auto mixed = filled(0x02);
    // A single different byte at the very end is enough to stop the write from being a select.
    mixed[31] = 0x03;
    EXPECT_EQ(write(field(0x400), filled(0x03)), reference_data_crc(filled(0x03)));
    write(0x8000, filled(0x00)); // check bits left out
    write(field(0x400), mixed);
    write(field(0x401), filled(0x05)); // not the select block
    write(field(0x500), filled(0x06));
    write(field(0x400), filled(0x80)); // the Rumble Pak probe
    // This one write does two things: it ends the Rumble Pak and passes bank 7 on to the host.
    write(field(0x400), filled(0x07)); // back to a Controller Pak, and a select
    testing::internal::GetCapturedStderr();
    // Of the seven writes only three arrive: the mixed one, the two to other blocks and the 0x80
    // probe are missing.
    EXPECT_EQ(host.banks, (std::vector<uint8_t>{0x03, 0x00, 0x07}));
    EXPECT_EQ(port.identity(), PakIdentity::ControllerPak);
    EXPECT_EQ(host.writes, 0) << "a select writes no pak byte";
}

TEST_F(Port, AccessTraceDropsRepeatsAndStopsAfterSixtyFourLines) {
    testing::internal::CaptureStderr();
    port.trace_access('R', 0x8001, 0x80);
    port.trace_access('R', 0x8001, 0x80);
    port.trace_access('W', 0x8001, 0x80);
    // Printed again although an equal access came earlier: only a repeat of the access directly
    // before is dropped.
    port.trace_access('R', 0x8001, 0x80);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[brx][pak] read  addr=0x8001 data=0x80 identity=mempak\n"
                                                      "[brx][pak] write addr=0x8001 data=0x80 identity=mempak\n"
                                                      "[brx][pak] read  addr=0x8001 data=0x80 identity=mempak\n");
    testing::internal::CaptureStderr();
    for (int i = 0; i < 100; i++) {
        port.trace_access('W', static_cast<uint16_t>(0x8000 + i), 0);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // Three lines of the budget of 64 are used up above, so 61 of these 100 remain. The last has i
    // = 60, which is address 0x803C.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), ControllerPort::kTraceLimit - 3);
    EXPECT_EQ(err.substr(err.rfind("addr=")), "addr=0x803C data=0x00 identity=mempak\n");
}

TEST(PortInputTrace, EachChannelAtMostOncePerHalfSecond) {
    FakeHost host;
    // The second argument turns on the input trace, which the other tests leave off.
    ControllerPort port(host, true);
    Pads pads{};
    pads[1].stick_x = -3;
    const Block block = make_block({buttons_entry(), buttons_entry()});
    auto at = [&](std::chrono::milliseconds t, uint16_t ch0_buttons) {
        host.time = std::chrono::steady_clock::time_point(t);
        pads[0].buttons = ch0_buttons;
        // A fresh copy is needed each time, because run_commands writes its answers into the
        // block.
        Block b = block;
        port.run_commands(b, pads);
    };
    testing::internal::CaptureStderr();
    // Each channel has its own clock, started by its first printed line. Channel 1 prints at 0,
    // 500 and 1000 ms. Channel 0 starts at 1 ms, so at 500 ms it is 1 ms short and prints at 501
    // instead.
    at(0ms, 0x0000);  // channel 0 all zero: no line; channel 1 from here
    at(1ms, 0x8000);
    at(499ms, 0x8000); // channel 1 needs 500 ms
    at(500ms, 0x8000);
    at(501ms, 0x8000); // channel 0 exactly 500 ms after its line
    at(1000ms, 0x8000);
    at(1001ms, 0x4000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[brx][input] ch1 buttons=0000 stick=(-3,0)\n" // 0
                                                      "[brx][input] ch0 buttons=8000 stick=(0,0)\n"  // 1
                                                      "[brx][input] ch1 buttons=0000 stick=(-3,0)\n" // 500
                                                      "[brx][input] ch0 buttons=8000 stick=(0,0)\n"  // 501
                                                      "[brx][input] ch1 buttons=0000 stick=(-3,0)\n" // 1000
                                                      "[brx][input] ch0 buttons=4000 stick=(0,0)\n"); // 1001
}

// ---- The blank pak -------------------------------------------------------------

Bytes expected_blank_pak() {
    Bytes pak(kPakSize, 0);
    const std::string text = "BRXTRANSCODEDPAK";
    // The identity block is 32 bytes: 16 of text, the bytes 0 to 7, and eight more for device,
    // bank and the two sums.
    Bytes id(text.begin(), text.end());
    for (uint8_t i = 0; i < 8; i++) {
        id.push_back(i);
    }
    // Device 0x0001, one bank, then 0x557A (the sum of the fourteen
    // halfwords) and 0xFFF2 - 0x557A.
    for (uint8_t b : {0x00, 0x01, 0x01, 0x00, 0x55, 0x7A, 0xAA, 0x78}) {
        id.push_back(b);
    }
    // Four identical copies; the gaps between them stay zero.
    for (std::size_t offset : {0x020, 0x060, 0x080, 0x0C0}) {
        std::copy(id.begin(), id.end(), pak.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    for (std::size_t table : {0x100, 0x200}) {
        // This matches the byte sum of the entries below: 123 entries of 3 make 369 = 0x171, of
        // which the low byte is 0x71.
        pak[table + 1] = 0x71;
        for (std::size_t entry = 5; entry < 128; entry++) {
            pak[table + entry * 2 + 1] = 0x03;
        }
    }
    return pak;
}

TEST(BlankPak, ImageHoldsTheIdentityBlocksAndBothPageTables) {
    const auto image = kestrel::blank_controller_pak_image();
    const Bytes expected = expected_blank_pak();
    // The image is shorter than the pak, so this compares its length only, and the next check
    // shows that the rest is zero.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), expected.begin()));
    EXPECT_TRUE(std::all_of(expected.begin() + kestrel::kBlankPakImageSize, expected.end(),
                            [](uint8_t b) { return b == 0; }));
}

TEST(BlankPak, IsFormattedAtTheFirstPakMemoryAccessOnly) {
    FakeHost host;
    ControllerPort port(host);
    testing::internal::CaptureStderr();
    // Address 0x8001 is in the identity area, not in pak memory, so even this accessory read must
    // not format anything.
    Block b = make_block({pak_read_entry(0x8001), status_entry(), buttons_entry(), {0xFE}});
    port.run_commands(b, Pads{});
    EXPECT_EQ(host.writes, 0) << "status, buttons and the identity area leave a blank pak alone";

    b = make_block({pak_read_entry(field(1)), {0xFE}});
    port.run_commands(b, Pads{});
    const Bytes expected = expected_blank_pak();
    // Compares the whole 32 KB, so the part after the image must have stayed zero.
    EXPECT_EQ(host.pak, expected);
    // The read sees the image it caused: the first identity block.
    EXPECT_TRUE(std::equal(b.begin() + 5, b.begin() + 5 + 32, expected.begin() + 0x20));
    EXPECT_EQ(b[5 + 32], reference_data_crc(std::span<const uint8_t, 32>(expected.data() + 0x20, 32)));

    // Cleared again by the game: not formatted a second time.
    std::fill(host.pak.begin(), host.pak.end(), 0);
    b = make_block({pak_write_entry(field(0x10), counting(1)), {0xFE}});
    port.run_commands(b, Pads{});
    // One write for the whole formatting and one for the 32 bytes above.
    EXPECT_EQ(host.writes, 2);
    // Block 0x10 begins at 0x200, right after this range, so any non-zero byte here would come
    // from formatting again.
    EXPECT_TRUE(std::all_of(host.pak.begin(), host.pak.begin() + 0x200, [](uint8_t v) { return v == 0; }));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "[brx][pak] fresh save image - formatted empty Controller Pak filesystem\n";
    EXPECT_NE(err.find(line), std::string::npos);
    // The first and the last match are the same, so the line was printed exactly once.
    EXPECT_EQ(err.find(line), err.rfind(line));
}

TEST(BlankPak, AnyNonZeroByteOfTheFirst32KbKeepsThePak) {
    // The offsets include the first and the last byte of the pak, so a scan that stops short or
    // starts late is caught.
    for (std::size_t offset : {0x0000, 0x00FF, 0x0100, 0x4321, 0x7F00, 0x7FFF}) {
        SCOPED_TRACE(offset);
        FakeHost host;
        host.pak[offset] = 1;
        const Bytes before = host.pak;
        ControllerPort port(host);
        Block b = make_block({pak_read_entry(0), {0xFE}});
        port.run_commands(b, Pads{});
        EXPECT_EQ(host.pak, before);
    }
    // Bytes after the pak's 32 KB do not count.
    FakeHost bigger(2 * kPakSize);
    // The nearest byte that must not count, one past the end of the pak.
    bigger.pak[kPakSize] = 1;
    ControllerPort port(bigger);
    testing::internal::CaptureStderr();
    port.format_if_blank();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::equal(bigger.pak.begin(), bigger.pak.begin() + kPakSize, expected_blank_pak().begin()));
}

// ---- The process's port: RDRAM, the pads, the save buffer and the SI event ----

constexpr uint32_t kBlockAddress = 0x80200001; // odd: the byte order of the copy shows
// Separate from the block's address, so a read-back cannot be mistaken for what the test itself
// put there.
constexpr uint32_t kReplyAddress = 0x80200101;
constexpr uint32_t kStatusArray = 0x80200200;
constexpr uint32_t kSiMessage = 0x55;

struct InputLog {
    int polls = 0;
    std::vector<std::pair<int, bool>> rumble;
};
InputLog g_input;

const kestrel::input_callbacks kInput{
    .poll_input = [] { g_input.polls++; },
    .get_input =
        [](int port, uint16_t* buttons, float* x, float* y) {
            *buttons = static_cast<uint16_t>(0x1200 + port);
            *x = 0.5f;
            *y = 0.0f;
            return port != 1;
        },
    .set_rumble = [](int port, bool on) { g_input.rumble.emplace_back(port, on); },
    .get_connected_device_info = nullptr,
};

class ProcessPort : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        g_input = {};
        kestrel::set_input_callbacks(kInput);
        kestrel::osSetEventMesg(kestrel::kEventSi, kSiQueue, kSiMessage);
        uint8_t pattern = 0;
        // No device info callback is installed, so no controller is reported, but the call still
        // puts the four ports in use; without that the pads would not be read.
        kestrel::osContInit(rdram, 0, &pattern, kStatusArray);
        // Going through size 0 drops the bytes of an earlier test, so each test starts with a
        // blank pak.
        xlate::save_data().resize(0);
        xlate::save_data().resize(kPakSize);
        kestrel::set_save_callbacks({xlate::save_read, xlate::save_write});
        // The port is shared by the whole process; resetting it forgets the identity, the blank
        // check and the read count of the test before.
        kestrel::reset_controller_port();
    }
    void TearDown() override {
        kestrel::reset_controller_port();
        xlate::save_data().resize(0);
        kestrel::set_input_callbacks({});
        EventTest::TearDown();
    }

    uint64_t transfer(int32_t direction, uint32_t address) {
        xlate::test::CallArgs args;
        // The direction is sign-extended like a signed argument in a register, so -1 arrives as
        // -1.
        args.a0 = xlate::test::sx(static_cast<uint32_t>(direction));
        args.a1 = xlate::test::sx(address);
        return xlate::test::call(xlate::os::osSiRawStartDma, rdram, args).v0;
    }
    void put_block(const Block& block) { rdram.set_bytes(kBlockAddress, block); }
    Block reply() {
        const Bytes bytes = rdram.bytes(kReplyAddress, kestrel::kPifRamSize);
        Block out;
        std::copy(bytes.begin(), bytes.end(), out.begin());
        return out;
    }
};

TEST_F(ProcessPort, WriteRunsTheBlockAndReadHandsTheAnswersBackEachWithOneSiEvent) {
    const Block block = make_block({buttons_entry(), buttons_entry(), buttons_entry(), {0xFE}});
    put_block(block);
    EXPECT_EQ(transfer(kestrel::kSiWriteToPort, kBlockAddress), 0u);
    // Taking the queue's whole content and comparing it with one message also rules out a second
    // event.
    EXPECT_EQ(take(kSiQueue), std::vector<uint32_t>{kSiMessage});
    EXPECT_EQ(g_input.polls, 1);
    EXPECT_EQ(rdram.bytes(kBlockAddress, 64), Bytes(block.begin(), block.end())) << "a write leaves RDRAM alone";

    // Any direction but 1 reads back; reading does not poll.
    for (int32_t direction : {kestrel::kSiReadFromPort, 2, -1}) {
        SCOPED_TRACE(direction);
        // Without the fresh fill, the reply of the pass before could satisfy the comparison below.
        rdram.fill(kReplyAddress, 64, 0xEE);
        EXPECT_EQ(transfer(direction, kReplyAddress), 0u);
        EXPECT_EQ(take(kSiQueue), std::vector<uint32_t>{kSiMessage});
        // Stick (0.5, 0) as the input glue maps it; port 1 does not answer.
        EXPECT_EQ(reply(), make_block({{0x01, 0x04, 0x01, 0x12, 0x00, 40, 0},
                                       {0x01, 0x84, 0x01, 0xFF, 0xFF, 0xFF, 0xFF},
                                       {0x01, 0x04, 0x01, 0x12, 0x02, 40, 0},
                                       {0xFE}}));
    }
    EXPECT_EQ(g_input.polls, 1);
}

// The count the test pads step by: a block reading pad 1's buttons, however
// many pads it reads; pak traffic and read-backs are no pad read.
TEST_F(ProcessPort, OnlyBlocksReadingTheFirstPadsButtonsCountAsPadReads) {
    EXPECT_EQ(kestrel::controller_reads(), 0u);
    put_block(make_block({buttons_entry(), buttons_entry(), {0xFE}}));
    transfer(kestrel::kSiWriteToPort, kBlockAddress);
    transfer(kestrel::kSiReadFromPort, kReplyAddress);
    // The skip byte moves the walk to channel 1, so this block reads buttons, but not those of the
    // first pad.
    put_block(make_block({{kestrel::kPifSkipChannel}, buttons_entry(), {0xFE}}));
    transfer(kestrel::kSiWriteToPort, kBlockAddress);
    testing::internal::CaptureStderr();
    put_block(make_block({pak_write_entry(field(0x40), counting(9)), {0xFE}}));
    transfer(kestrel::kSiWriteToPort, kBlockAddress);
    testing::internal::GetCapturedStderr();
    put_block(make_block({buttons_entry(), {0xFE}}));
    transfer(kestrel::kSiWriteToPort, kBlockAddress);
    // Four blocks were sent, and only the first and the last read channel 0.
    EXPECT_EQ(kestrel::controller_reads(), 2u);
    kestrel::reset_controller_port();
    EXPECT_EQ(kestrel::controller_reads(), 0u);
}

TEST_F(ProcessPort, PakLivesInTheSaveBufferAndTheMotorReachesTheInputLayer) {
    testing::internal::CaptureStderr();
    // As the first access to pak memory this also formats the blank save, so the saved bytes are
    // the blank image with these 32 on top.
    put_block(make_block({pak_write_entry(field(0x40), counting(9)), {0xFE}}));
    transfer(kestrel::kSiWriteToPort, kBlockAddress);
    put_block(make_block({pak_write_entry(field(0x600), filled(0x01)), {0xFE}}));
    transfer(kestrel::kSiWriteToPort, kBlockAddress);
    put_block(make_block({pak_write_entry(field(0x400), filled(0x00)), {0xFE}}));
    transfer(kestrel::kSiWriteToPort, kBlockAddress);
    testing::internal::GetCapturedStderr();
    // Each of the three transfers posts its own event, whether it touched memory, the motor or the
    // bank.
    EXPECT_EQ(take(kSiQueue), (std::vector<uint32_t>{kSiMessage, kSiMessage, kSiMessage}));

    Bytes saved(kPakSize);
    ASSERT_TRUE(xlate::save_read(saved.data(), 0, saved.size()));
    Bytes expected = expected_blank_pak();
    const auto data = counting(9);
    // Block 0x40 lies at 0x40 * 32 = 0x800, past the identity blocks and both tables.
    std::copy(data.begin(), data.end(), expected.begin() + 0x40 * 32);
    EXPECT_EQ(saved, expected);
    // The motor on; the bank write of 0x00 is a Controller Pak's, so nothing
    // more (the identity did not change).
    EXPECT_EQ(g_input.rumble, (std::vector<std::pair<int, bool>>{{0, true}}));
    EXPECT_EQ(kestrel::controller_pak_identity(), PakIdentity::ControllerPak);
}

// The save-data host has one bank: a select of bank 1 leaves every offset
// where it was.
TEST_F(ProcessPort, SaveBufferHostIgnoresTheBankSelect) {
    testing::internal::CaptureStderr();
    put_block(make_block({pak_write_entry(field(0x40), counting(9)), {0xFE}}));
    transfer(kestrel::kSiWriteToPort, kBlockAddress);
    // All bytes are 1, so this is a real bank select and not a change of identity.
    put_block(make_block({pak_write_entry(field(0x400), filled(0x01)), {0xFE}}));
    transfer(kestrel::kSiWriteToPort, kBlockAddress);
    put_block(make_block({pak_read_entry(field(0x40)), {0xFE}}));
    // The write to the port carries out the pak read; the transfer after it only fetches the
    // answer into RDRAM.
    transfer(kestrel::kSiWriteToPort, kBlockAddress);
    transfer(kestrel::kSiReadFromPort, kReplyAddress);
    testing::internal::GetCapturedStderr();
    // Takes the events of the four transfers off the queue without checking them.
    take(kSiQueue);
    const auto data = counting(9);
    // Offset 5 skips the two lengths, the command and the address, where the data of a read
    // begins.
    EXPECT_EQ(rdram.bytes(kReplyAddress + 5, kPakBlockSize), Bytes(data.begin(), data.end()));
    EXPECT_EQ(kestrel::controller_pak_identity(), PakIdentity::ControllerPak);
}

} // namespace

} // namespace kestrel::test
