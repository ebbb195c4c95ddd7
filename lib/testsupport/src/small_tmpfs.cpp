/*
 * Gives each test its own 64 KiB tmpfs, which it can fill up or turn read-only to provoke real
 * write errors. Where mounting is not permitted the test is skipped.
 */
#include "testsupport/small_tmpfs.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/mount.h>

#include "testsupport/files.h"

namespace xlate::test {

void SmallTmpfsTest::SetUp() {
    dir_ = fresh_dir("tmpfs");
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0) {
        // Saved first, because remove_all may change errno.
        const int error = errno;
        std::filesystem::remove_all(dir_);
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(error)
                     << "); the full-disk cases need root with the right to mount";
    }
    mounted_ = true;
}

void SmallTmpfsTest::TearDown() {
    // TearDown also runs after a skip in SetUp, when nothing is mounted.
    if (mounted_) {
        ::umount2(dir_.c_str(), MNT_DETACH);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void SmallTmpfsTest::make_read_only() const {
    ASSERT_EQ(::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr), 0)
        << std::strerror(errno);
}

void SmallTmpfsTest::fill_up() const {
    const std::string block(4096, 'f');
    std::ofstream filler(dir_ / "filler", std::ios::binary);
    // The flush pushes each block to the file system, so a full disk ends the loop.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
}

} // namespace xlate::test
