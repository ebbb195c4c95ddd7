// A small tmpfs (64 KiB) mounted over a fresh folder for one test, so a
// write can be made to run out of space or meet a read-only folder. Mounting needs root with the right
// to mount; where that is missing the test is skipped with the reason.
#pragma once

#include <filesystem>

#include <gtest/gtest.h>

namespace xlate::test {

class SmallTmpfsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a filler file until no byte is free.
    void fill_up() const;
    // Nothing in the folder can be created or written from now on, by root
    // either; the test fails when the mount refuses.
    void make_read_only() const;

    std::filesystem::path dir_;

private:
    bool mounted_ = false;
};

} // namespace xlate::test
