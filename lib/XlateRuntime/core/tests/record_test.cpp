#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace xlate::test {

namespace {

enum class Mode : uint16_t { off = 0, slow = 0x8001 };

struct Inner {
    static constexpr uint32_t size = 8;
    static constexpr Field<int8_t, 0x03> tag{};
    static constexpr Field<float, 0x04> scale{};
};

struct Outer {
    static constexpr uint32_t size = 0x30;
    static constexpr Field<uint8_t, 0x01> byte{};
    static constexpr Field<int16_t, 0x02> half{};
    static constexpr Field<Mode, 0x06> mode{};
    static constexpr Field<uint64_t, 0x08> wide{};
    static constexpr ArrayField<uint16_t, 0x10, 3, 4> spaced{};
    static constexpr RecordAt<Inner, 0x20, 2> inner{};
};
static_assert(Outer::spaced.end == 0x1A);
static_assert(Outer::inner.end == Outer::size);

// Globals beside the record: a byte at an odd address and a halfword.
constexpr Global<int8_t, 0x80001031> kTagGlobal{};
constexpr Global<int16_t, 0x80001032> kCountGlobal{};

// Each row writes one field and names the big-endian bytes it must leave at
// the field's N64 address, so the XOR of bytes and halfwords is checked
// against raw host memory rather than through the same accessors.
TEST(RecordFields, WritesLandOnTheXoredHostBytes) {
    Rdram ram;
    const uint32_t rec = 0x80001000;
    write(ram, rec, Outer::byte, 0xA5);
    write(ram, rec, Outer::half, -2);
    write(ram, rec, Outer::mode, Mode::slow);
    write(ram, rec, Outer::wide, 0x0102030405060708ull);
    write(ram, rec, Outer::spaced, 2, 0xBEEF);
    write(ram, Outer::inner.at(rec, 1), Inner::tag, -3);
    write(ram, Outer::inner.at(rec, 1), Inner::scale, 1.5f);
    write(ram, kTagGlobal, -3);
    write(ram, kCountGlobal, -2);

    auto host = [&](uint32_t addr) { return ram.base()[(addr - 0x80000000u) ^ 3u]; };
    struct Row {
        uint32_t addr;
        uint8_t bytes[8];
        int count;
    };
    const Row rows[] = {
        {rec + 0x01, {0xA5}, 1},
        {rec + 0x02, {0xFF, 0xFE}, 2},
        {rec + 0x06, {0x80, 0x01}, 2},
        {rec + 0x08, {1, 2, 3, 4, 5, 6, 7, 8}, 8},
        {rec + 0x18, {0xBE, 0xEF}, 2},
        {rec + 0x2B, {0xFD}, 1},
        {rec + 0x2C, {0x3F, 0xC0, 0x00, 0x00}, 4},
        {kTagGlobal.address, {0xFD}, 1},
        {kCountGlobal.address, {0xFF, 0xFE}, 2},
    };
    for (const Row& row : rows) {
        for (int i = 0; i < row.count; ++i) {
            EXPECT_EQ(host(row.addr + i), row.bytes[i]) << std::hex << row.addr + i;
        }
    }
    EXPECT_EQ(host(rec + 0x10), 0) << "other array elements stay untouched";
}

TEST(RecordFields, ReadsKeepSignednessAndEnumerations) {
    Rdram ram;
    const uint32_t rec = 0x80002000;
    ram.set_u16(rec + 0x02, 0x8000);
    ram.set_u16(rec + 0x06, 0x8001);
    ram.set_u16(rec + 0x14, 7);
    ram.set_u8(rec + 0x23, 0xFF);
    ram.set_u16(kCountGlobal.address, 0x8000);
    EXPECT_EQ(read(ram, rec, Outer::half), -32768);
    EXPECT_EQ(read(ram, rec, Outer::mode), Mode::slow);
    EXPECT_EQ(read(ram, rec, Outer::spaced, 1), 7);
    EXPECT_EQ(read(ram, Outer::inner.at(rec), Inner::tag), -1);
    EXPECT_EQ(read(ram, kCountGlobal), -32768);
    EXPECT_EQ(address_of(rec, Outer::spaced[2]), rec + 0x18);
    EXPECT_EQ(bits(Mode::slow), 0x8001);
}

// An array directly followed by another field, and a block of two such
// records followed by a third: an index one past the end would reach the
// neighbour.
struct Pair {
    static constexpr uint32_t size = 8;
    static constexpr ArrayField<uint16_t, 0x00, 2> half{};
    static constexpr Field<uint16_t, 0x04> after{};
    static constexpr ArrayField<uint16_t, 0x02, 1> second{}; // the array written past its end
    static constexpr RecordAt<Inner, 0x00> first{};
};
constexpr Block<Pair, 0x80003000, 2> kPairs{};
constexpr uint32_t kNeighbour = kPairs.end;

// Each row makes one access past the end of an array of its own; none may
// touch the neighbour, and the report comes once per array, however often
// the index recurs.
TEST(RecordFields, IndexPastTheEndReachesTheLastElementNotTheNeighbour) {
    struct Row {
        const char* name;
        std::function<uint32_t(Rdram&)> access; // the address reached or the value read
        uint32_t expected;
    };
    const Row rows[] = {
        {"array read", [](Rdram& r) { return uint32_t{read(r, kPairs.at(0), Pair::half, 2)}; }, 0x1111},
        {"array write",
         [](Rdram& r) {
             write(r, kPairs.at(0), Pair::second, 1, 0xDEAD);
             return uint32_t{read(r, kPairs.at(0), Pair::after)};
         },
         0x5A5A},
        {"nested record", [](Rdram&) { return Pair::first.at(0x80003100, 1); }, 0x80003100},
        {"block", [](Rdram&) { return kPairs.at(2); }, kPairs.at(1)},
    };
    for (const Row& row : rows) {
        Rdram ram;
        write(ram, kPairs.at(0), Pair::half, 1, 0x1111);
        write(ram, kPairs.at(0), Pair::after, 0x5A5A);
        ram.set_u32(kNeighbour, 0x77777777);
        testing::internal::CaptureStderr();
        const uint32_t first = row.access(ram);
        const uint32_t again = row.access(ram);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(first, row.expected) << row.name;
        EXPECT_EQ(again, row.expected) << row.name;
        EXPECT_EQ(ram.u32(kNeighbour), 0x77777777u) << row.name;
        EXPECT_NE(said.find("out of range"), std::string::npos) << row.name << ": " << said;
        EXPECT_EQ(said.find("out of range"), said.rfind("out of range")) << row.name << " said twice: " << said;
    }
}

} // namespace

} // namespace xlate::test
