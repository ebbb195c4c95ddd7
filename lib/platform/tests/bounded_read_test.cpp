// The read loop both hosts' read_regular_file share, over a scripted host read.
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <span>
#include <vector>

#include "../src/common/bounded_read.h"

namespace platform::test {
namespace {

// Marks a failing call in the scripts below; no scripted read gives that many bytes.
constexpr std::size_t kFail = std::numeric_limits<std::size_t>::max();

TEST(BoundedRead, ReadsWholeOrRefusesWhatGrewOrFailed) {
    // The one extra byte asked for is what reveals growth. With a known size of 10 and a limit of
    // 12, the first call asks for 11 and gets them, the second asks for 13 - 11 = 2 and gets them,
    // and 13 bytes exceed the limit. In the row without a limit, the request after the known size
    // is 64 KiB.
    const struct {
        const char* what;
        std::uintmax_t known;
        std::size_t limit;
        std::vector<std::size_t> reads; // bytes the host gives each call; kFail fails it
        FileReadStatus status;
        std::size_t size;
        std::vector<std::size_t> asked; // sizes asked for: one past the known size, never past one past the limit
    } cases[] = {
        {"known size, read at once", 10, 100, {10, 0}, FileReadStatus::Ok, 10, {11, 101 - 10}},
        {"short reads", 10, 100, {4, 6, 0}, FileReadStatus::Ok, 10, {11, 101 - 4, 101 - 10}},
        {"size 0 read in pieces", 0, 100, {30, 30, 0}, FileReadStatus::Ok, 60, {101, 101 - 30, 101 - 60}},
        {"grew past the limit", 10, 12, {11, 2}, FileReadStatus::TooLarge, 0, {11, 2}},
        {"exactly the limit", 12, 12, {12, 0}, FileReadStatus::Ok, 12, {13, 1}},
        {"host failure keeps nothing", 10, 100, {5, kFail}, FileReadStatus::Unavailable, 0, {11, 101 - 5}},
        {"no limit", 4, std::numeric_limits<std::size_t>::max(), {4, 0}, FileReadStatus::Ok, 4, {5, 64 * 1024}},
    };
    for (const auto& c : cases) {
        // The old byte must not survive: a success replaces it, and a refusal or failure leaves
        // the vector empty.
        std::vector<std::uint8_t> out = {0xEE};
        std::vector<std::size_t> asked;
        std::size_t call = 0;
        const FileReadStatus status =
            files::read_bounded(c.known, c.limit, out,
                                [&](std::uint8_t* into, std::size_t size, std::size_t& got, FileReadStatus& failure) {
                                    asked.push_back(size);
                                    // Once the script runs out the host gives 0 bytes, which means
                                    // the end of the file.
                                    const std::size_t give = call < c.reads.size() ? c.reads[call++] : 0;
                                    if (give == kFail) {
                                        failure = FileReadStatus::Unavailable;
                                        return false;
                                    }
                                    // Never more than was asked for, since `into` has room for
                                    // just that much.
                                    got = std::min(give, size);
                                    for (std::size_t i = 0; i < got; i++) {
                                        into[i] = static_cast<std::uint8_t>(i);
                                    }
                                    return true;
                                });
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(out.size(), c.size) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
    }
}

TEST(BoundedRead, ChunkedReadFillsEachPieceAndRefusesWhatGrewOrFailed) {
    // A request is held down both by the room left in the 4-byte buffer and by one byte past the
    // limit. With a limit of 6, the first asks for 4, the second for 7 - 4 = 3, and after 2 more
    // bytes the third asks for 1 to see whether the file goes on.
    const struct {
        const char* what;
        std::size_t limit;
        std::vector<std::size_t> reads; // bytes the host gives each call; kFail fails it
        FileReadStatus status;
        // Pieces taken before a refusal or failure stay taken, but the one in progress is dropped:
        // with a limit of 7, the second read of 4 makes 8 bytes and only the first piece is handed
        // over.
        std::vector<std::size_t> pieces; // sizes of the pieces taken
        std::vector<std::size_t> asked;
    } cases[] = {
        {"whole pieces and a short last one", 100, {4, 4, 2, 0}, FileReadStatus::Ok, {4, 4, 2}, {4, 4, 4, 2}},
        {"short reads fill a piece first", 100, {1, 2, 1, 3, 0}, FileReadStatus::Ok, {4, 3}, {4, 3, 1, 4, 1}},
        {"ends on a whole piece", 100, {4, 0}, FileReadStatus::Ok, {4}, {4, 4}},
        {"empty", 100, {0}, FileReadStatus::Ok, {}, {4}},
        {"exactly the limit", 6, {4, 2, 0}, FileReadStatus::Ok, {4, 2}, {4, 3, 1}},
        {"grew past the limit within a piece", 6, {4, 3}, FileReadStatus::TooLarge, {4}, {4, 3}},
        {"grew past the limit on a whole piece", 7, {4, 4}, FileReadStatus::TooLarge, {4}, {4, 4}},
        {"host failure", 100, {4, 1, kFail}, FileReadStatus::Unavailable, {4}, {4, 4, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The buffer's size sets the size of a full piece.
        std::uint8_t buffer[4];
        std::vector<std::size_t> asked, pieces;
        std::vector<std::uint8_t> bytes;
        std::size_t call = 0;
        // Counts on across calls, unlike the index in the test above, so a lost, repeated or
        // swapped byte shows up in the final comparison.
        std::uint8_t next = 0;
        const FileReadStatus status = files::read_chunked(
            c.limit, buffer,
            [&](std::uint8_t* into, std::size_t size, std::size_t& got, FileReadStatus& failure) {
                asked.push_back(size);
                const std::size_t give = call < c.reads.size() ? c.reads[call++] : 0;
                if (give == kFail) {
                    failure = FileReadStatus::Unavailable;
                    return false;
                }
                got = std::min(give, size);
                for (std::size_t i = 0; i < got; i++) {
                    into[i] = next++;
                }
                return true;
            },
            [&](std::span<std::uint8_t> piece) {
                pieces.push_back(piece.size());
                // Gathers the pieces into one run, since the 4-byte buffer cannot hold a whole
                // file of 10.
                bytes.insert(bytes.end(), piece.begin(), piece.end());
            });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(pieces, c.pieces);
        // The sizes asked for also prove that reading stopped where it should: one call too many
        // or too few changes the list.
        EXPECT_EQ(asked, c.asked);
        // The pieces carry the host's bytes in order.
        for (std::size_t i = 0; i < bytes.size(); i++) {
            EXPECT_EQ(bytes[i], static_cast<std::uint8_t>(i));
        }
    }
}

} // namespace
} // namespace platform::test
