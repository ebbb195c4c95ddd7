/*
 * Tests reserving, protecting and releasing address space, and writing code into protected pages,
 * against real memory on a POSIX host. The fixture opens the middle one of three reserved pages,
 * and death tests check that forbidden accesses kill the process. A test that releases the range
 * itself must clear base_, or TearDown would release it a second time.
 */
#include "platform/platform.h"

#include <sys/mman.h>

#include <cstdint>
#include <gtest/gtest.h>

namespace platform::test {

namespace {

// The volatile access makes the compiler keep a read whose result is thrown away, as in the death
// tests.
std::uint8_t read_byte(const std::uint8_t* p) {
    return *static_cast<const volatile std::uint8_t*>(p);
}

void write_byte(std::uint8_t* p, std::uint8_t value) {
    *static_cast<volatile std::uint8_t*>(p) = value;
}

// Three pages: a no-access guard, a read-write window, a no-access guard.
class GuardedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The threadsafe style runs the test binary anew for each death test, so the child goes
        // through SetUp again with its own reservation.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        page_ = platform::page_size();
        base_ = static_cast<std::uint8_t*>(platform::reserve_address_space(3 * page_));
        ASSERT_NE(base_, nullptr);
        ASSERT_TRUE(platform::protect_read_write(window(), page_));
    }
    void TearDown() override {
        // Null means that the reservation failed or that the test has already released it.
        if (base_ != nullptr) {
            EXPECT_TRUE(platform::release_address_space(base_, 3 * page_));
        }
    }
    std::uint8_t* window() const { return base_ + page_; }

    std::size_t page_ = 0;
    std::uint8_t* base_ = nullptr;
};

TEST_F(GuardedWindow, WindowKeepsWhatIsWrittenAcrossItsWholeSize) {
    write_byte(window(), 0x5A);
    // The last byte shows that the window is open to its very end, not just at its start.
    write_byte(window() + page_ - 1, 0xA5);
    EXPECT_EQ(read_byte(window()), 0x5A);
    EXPECT_EQ(read_byte(window() + page_ - 1), 0xA5);
}

TEST_F(GuardedWindow, AccessesNextToTheWindowFault) {
    // The five accesses hit the first byte of the lower guard, both bytes bordering the window, by
    // read and by write above it, and the last byte of the upper guard.
    EXPECT_DEATH(read_byte(base_), "");
    EXPECT_DEATH(read_byte(window() - 1), "");
    EXPECT_DEATH(read_byte(window() + page_), "");
    EXPECT_DEATH(write_byte(window() + page_, 1), "");
    EXPECT_DEATH(read_byte(base_ + 3 * page_ - 1), "");
}

TEST_F(GuardedWindow, ReleaseGivesTheRangeBack) {
    ASSERT_TRUE(platform::release_address_space(base_, 3 * page_));
    // A released range cannot be protected any more: nothing is mapped there.
    EXPECT_FALSE(platform::protect_read_write(window(), page_));
    base_ = nullptr;
}

// Bytes across the window's end: the window is read-execute, the page after it
// read-only; each keeps its protection once the bytes are in.
TEST_F(GuardedWindow, CodeWrittenAcrossTwoPagesKeepsEachPagesProtection) {
    ASSERT_TRUE(platform::protect_read_write(window() + page_, page_));
    ASSERT_TRUE(platform::protect_read_execute(window(), 2 * page_));
    ASSERT_EQ(mprotect(window() + page_, page_, PROT_READ), 0);
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    // Two bytes before the boundary: 1 and 2 land in the window, 3 and 4 in the page after it.
    std::uint8_t* at = window() + page_ - 2;
    ASSERT_TRUE(platform::write_code(at, bytes, sizeof bytes));
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        EXPECT_EQ(read_byte(at + i), bytes[i]);
    }
    // Neither page was writable before write_code, so a write that survives here would mean a page
    // was left open.
    EXPECT_DEATH(write_byte(window(), 9), "");
    EXPECT_DEATH(write_byte(window() + page_, 9), "");

    // Past the reservation nothing is mapped: refused, nothing written.
    ASSERT_TRUE(platform::release_address_space(base_, 3 * page_));
    base_ = nullptr;
    // The address is kept only as a number that now points into the released range.
    std::uint8_t* released = at;
    EXPECT_FALSE(platform::write_code(released, bytes, sizeof bytes));
}

TEST(AddressSpace, ReservesFourGibibytesWithAHalfGibibyteWindow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr std::size_t kGuard = 0x10000;
    // 4 GiB plus a 64 KiB guard on either side; the sum needs a 64-bit size_t.
    constexpr std::size_t kReservation = 0x100000000ull + 2 * kGuard;
    constexpr std::size_t kWindow = 0x20000000;
    auto* mapping = static_cast<std::uint8_t*>(platform::reserve_address_space(kReservation));
    ASSERT_NE(mapping, nullptr);
    std::uint8_t* window = mapping + kGuard;
    ASSERT_TRUE(platform::protect_read_write(window, kWindow));

    write_byte(window, 1);
    write_byte(window + kWindow - 1, 2);
    EXPECT_EQ(read_byte(window) + read_byte(window + kWindow - 1), 3);
    EXPECT_DEATH(read_byte(window + kWindow), "");
    EXPECT_DEATH(read_byte(window - 1), "");
    // The last byte of the whole reservation, which shows that the far end is closed too.
    EXPECT_DEATH(read_byte(mapping + kReservation - 1), "");

    EXPECT_TRUE(platform::release_address_space(mapping, kReservation));
}

TEST(AddressSpace, EmptyReservationIsRefused) {
    EXPECT_EQ(platform::reserve_address_space(0), nullptr);
}

} // namespace

} // namespace platform::test
