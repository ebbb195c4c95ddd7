// The read loop both hosts' read_regular_file share, over a scripted host read.
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "../src/common/bounded_read.h"

namespace platform::test {
namespace {

constexpr std::size_t kFail = std::numeric_limits<std::size_t>::max();

TEST(BoundedRead, ReadsWholeOrRefusesWhatGrewOrFailed) {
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
        std::vector<std::uint8_t> out = {0xEE};
        std::vector<std::size_t> asked;
        std::size_t call = 0;
        const FileReadStatus status =
            files::read_bounded(c.known, c.limit, out,
                                [&](std::uint8_t* into, std::size_t size, std::size_t& got, FileReadStatus& failure) {
                                    asked.push_back(size);
                                    const std::size_t give = call < c.reads.size() ? c.reads[call++] : 0;
                                    if (give == kFail) {
                                        failure = FileReadStatus::Unavailable;
                                        return false;
                                    }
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

} // namespace
} // namespace platform::test
