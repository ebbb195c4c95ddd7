// The LZSS decoder: the stream forms it must read as the game's encoder
// writes them, against hand-made streams, round trips through the test
// tree's own encoder, and random streams decoded by Debian's python3-lzss.
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_table_fixture.h"
#include "game/engine/file_table.h"
#include "platform/platform.h"
#include "testsupport/call.h"
#include "testsupport/files.h"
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

// 4,096 literals fill the window; at n = 4,096 the ring position is the
// first one again (0xFEE), so a reference to it reaches 4,096 bytes back.
Bytes window_literals() {
    Bytes out(4096);
    for (std::size_t i = 0; i < out.size(); i++) {
        out[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    return out;
}
Bytes window_then_reference() {
    Bytes items;
    const Bytes literals = window_literals();
    for (std::size_t i = 0; i < literals.size(); i++) {
        if (i % 8 == 0) {
            items.push_back(0xFF);
        }
        items.push_back(literals[i]);
    }
    items.insert(items.end(), {0x00, 0xEE, 0xF1});
    return with_size(4096 + 4, items);
}
Bytes window_then_reference_output() {
    Bytes out = window_literals();
    out.insert(out.end(), out.begin(), out.begin() + 4);
    return out;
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
        {"a reference at distance 4,096 copies the bytes one window back", window_then_reference(),
         window_then_reference_output()},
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

// ---- Against Debian's python3-lzss decoder --------------------------------

// The package's decoder is Debian's python3 module; PATH may lead to another
// Python without it.
constexpr const char* kPython = "/usr/bin/python3";
// Reads [length, bytes] records (lengths big-endian) from the file in argv[1]
// and writes each decoded stream back in the same form.
constexpr const char* kDecodeAll = R"(import lzss, struct, sys
data = open(sys.argv[1], 'rb').read()
at = 0
out = sys.stdout.buffer
while at < len(data):
    (n,) = struct.unpack('>I', data[at:at + 4])
    plain = lzss.decompress(data[at + 4:at + 4 + n])
    out.write(struct.pack('>I', len(plain)) + plain)
    at += 4 + n
)";

bool reference_decoder_present() {
    return platform::run_program(kPython, {"-c", "import lzss"}, 1024).exit_status == 0;
}

// A scratch folder that goes when the test ends, failed or not.
struct ScratchDir {
    std::filesystem::path path = xlate::test::fresh_dir("lzss");
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void put_be32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}
uint32_t be32_at(const std::string& s, std::size_t at) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; i++) {
        v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    }
    return v;
}

// Items after the size word: the window filled by literals first, then
// literals and references to any ring position and of any length at random.
Bytes full_window_items(std::mt19937& rng, uint32_t& size) {
    Bytes items;
    size = 0;
    std::size_t flag_at = 0;
    for (int i = 0; i < 4096 + 3000; i++) {
        if (i % 8 == 0) {
            flag_at = items.size();
            items.push_back(0);
        }
        if (i < 4096 || rng() % 2 == 0) {
            items[flag_at] = static_cast<uint8_t>(items[flag_at] | (1u << (i % 8)));
            items.push_back(static_cast<uint8_t>(rng()));
            size += 1;
            continue;
        }
        const uint32_t position = rng() & 0xFFF;
        const uint32_t length = 3 + rng() % 16;
        items.push_back(static_cast<uint8_t>(position));
        items.push_back(static_cast<uint8_t>(((position >> 4) & 0xF0) | (length - 3)));
        size += length;
    }
    return items;
}

TEST(Lzss, FullWindowStreamsDecodeAsDebiansLzssDecoderDecodesThem) {
    if (!reference_decoder_present()) {
        if (std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true") {
            FAIL() << kPython << " with the lzss module is needed (scripts/install-deps installs python3-lzss)";
        }
        GTEST_SKIP() << "python3-lzss is not installed";
    }
    constexpr int kStreams = 300;
    std::mt19937 rng(4096);
    std::vector<Bytes> streams;
    std::vector<uint32_t> sizes;
    Bytes records;
    for (int i = 0; i < kStreams; i++) {
        uint32_t size = 0;
        streams.push_back(full_window_items(rng, size));
        sizes.push_back(size);
        put_be32(records, static_cast<uint32_t>(streams.back().size()));
        records.insert(records.end(), streams.back().begin(), streams.back().end());
    }
    const ScratchDir dir;
    xlate::test::write_file(dir.path / "streams", records);
    const platform::ProgramRun run =
        platform::run_program(kPython, {"-c", kDecodeAll, (dir.path / "streams").string()}, 64u << 20);
    ASSERT_EQ(run.exit_status, 0) << run.error;

    xlate::test::Rdram ram;
    std::size_t at = 0;
    for (int i = 0; i < kStreams; i++) {
        SCOPED_TRACE("stream " + std::to_string(i));
        ASSERT_LE(at + 4, run.output.size());
        const uint32_t n = be32_at(run.output, at);
        ASSERT_LE(at + 4 + n, run.output.size());
        const Bytes expected(run.output.begin() + static_cast<long>(at + 4),
                             run.output.begin() + static_cast<long>(at + 4 + n));
        at += 4 + n;
        ASSERT_EQ(expected.size(), sizes[i]);
        EXPECT_EQ(decode(ram, with_size(sizes[i], streams[i]), sizes[i]), expected);
    }
}

} // namespace

} // namespace brx::test
