// The LZSS decoder: the stream forms it must read as the game's encoder
// writes them, against hand-made streams, and round trips through the test
// tree's own encoder.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_table_fixture.h"
#include "game/engine/file_table.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"

namespace brx::test {

namespace {

using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kSource = 0x80300000;
constexpr uint32_t kDestination = 0x80400000;
constexpr uint8_t kGuard = 0xEE;

Bytes with_size(uint32_t size, Bytes items) {
    Bytes out = {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 8),
                 static_cast<uint8_t>(size)};
    out.insert(out.end(), items.begin(), items.end());
    return out;
}

// Decodes `stream` into a destination whose surroundings hold guard bytes
// (and 0x77 in the 4,096 bytes before it, which no reference may read).
Bytes decode(xlate::test::Rdram& ram, const Bytes& stream, std::size_t size, uint32_t source = kSource) {
    ram.fill(kDestination - 0x1000, 0x1000, 0x77);
    ram.fill(kDestination, size + 64, kGuard);
    ram.set_bytes(source, stream);
    call(func_80004E8C, ram, regs(sx(source), sx(kDestination)));
    return ram.bytes(kDestination, size);
}

struct StreamCase {
    const char* name;
    Bytes stream;
    Bytes expected;
};

TEST(Lzss, StreamCasesDecodeToTheirOutputAndNothingPastIt) {
    const StreamCase cases[] = {
        {"size 0", with_size(0, {0x00, 0x00, 0x00}), {}},
        {"references at n = 0 give zeros", with_size(5, {0x06, 0x00, 0x00, 'A', 'B'}), {0, 0, 0, 'A', 'B'}},
        {"a source partly before the output start",
         with_size(6, {0x03, 'X', 'Y', 0xED, 0xF1}),
         {'X', 'Y', 0, 'X', 'Y', 0}},
        {"d = -1 with L = 18 repeats the last byte", with_size(19, {0x01, 'Q', 0xEE, 0xFF}), Bytes(19, 'Q')},
        {"a last flag byte governing fewer than eight items",
         with_size(10, {0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0x03, 9, 10, 0x00, 0x00}),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"a final item running past S is cut at S", with_size(5, {0x01, 'R', 0xEE, 0xFF}), Bytes(5, 'R')},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        xlate::test::Rdram ram;
        EXPECT_EQ(decode(ram, c.stream, c.expected.size()), c.expected);
        EXPECT_EQ(ram.bytes(kDestination + static_cast<uint32_t>(c.expected.size()), 64), Bytes(64, kGuard));
        EXPECT_EQ(ram.bytes(kDestination - 0x1000, 0x1000), Bytes(0x1000, 0x77));
    }
}

// The stream lies in the destination 4,500 bytes on: a decoder that cleared
// all S bytes first would wipe it before reading it.
TEST(Lzss, SizeWordsOf4096AndAboveClearOnly4096Bytes) {
    // 'Z', then copies of 18 bytes from output index 0 on (ring 0xFEE).
    Bytes items = {0x01, 'Z'};
    for (int i = 0; i < 7 + 34 * 8; i++) {
        if (i >= 7 && (i - 7) % 8 == 0) {
            items.push_back(0x00);
        }
        items.insert(items.end(), {0xEE, 0xFF});
    }
    xlate::test::Rdram ram;
    const Bytes stream = with_size(5000, items);
    ram.fill(kDestination, 5100, kGuard);
    ram.set_bytes(kDestination + 4500, stream);
    call(func_80004E8C, ram, regs(sx(kDestination + 4500), sx(kDestination)));
    EXPECT_EQ(ram.bytes(kDestination, 5000), Bytes(5000, 'Z'));
    EXPECT_EQ(ram.bytes(kDestination + 5000, 64), Bytes(stream.begin() + 500, stream.begin() + 564));
}

TEST(Lzss, StreamsAtTheEndOfRdramStopThereWithAMessage) {
    xlate::test::Rdram ram;
    const uint32_t last_word = 0x9FFFFFFC;
    ram.set_bytes(last_word, with_size(0, {}));
    testing::internal::CaptureStderr();
    call(func_80004E8C, ram, regs(sx(last_word), sx(kDestination)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a size-0 stream read past its size word";

    ram.fill(kDestination, 16, kGuard);
    ram.set_bytes(last_word, with_size(8, {}));
    testing::internal::CaptureStderr();
    call(func_80004E8C, ram, regs(sx(last_word), sx(kDestination)));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("runs out of RDRAM after 0 of 8 bytes"), std::string::npos);
    EXPECT_EQ(ram.bytes(kDestination, 8), Bytes(8, 0)) << "the window is cleared before the first item";
}

Bytes random_bytes(std::size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(count);
    for (uint8_t& b : out) {
        b = static_cast<uint8_t>(rng());
    }
    return out;
}

TEST(Lzss, RandomAndRepetitiveDataRoundTripThroughTheTestEncoder) {
    Bytes repetitive(3000, 0); // starts with zeros: references before the output start
    for (int i = 0; i < 20000; i++) {
        repetitive.push_back(static_cast<uint8_t>("abcabcabd"[i % 9] + (i / 4000)));
    }
    Bytes mixed = random_bytes(6000, 2);
    mixed.insert(mixed.end(), repetitive.begin(), repetitive.begin() + 7000);
    const Bytes inputs[] = {random_bytes(20000, 1), repetitive, mixed, Bytes(1, 0x5A), Bytes(4097, 0)};
    for (const Bytes& data : inputs) {
        SCOPED_TRACE(data.size());
        const Bytes stream = lzss_encode(data);
        xlate::test::Rdram ram;
        EXPECT_EQ(decode(ram, stream, data.size()), data);
        EXPECT_EQ(ram.bytes(kDestination + static_cast<uint32_t>(data.size()), 64), Bytes(64, kGuard));
    }
    EXPECT_LT(lzss_encode(repetitive).size(), repetitive.size() / 4) << "the encoder made few references";
}

} // namespace

} // namespace brx::test
