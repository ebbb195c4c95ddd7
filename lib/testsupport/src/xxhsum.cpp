/*
 * Hashes bytes with the xxhsum command-line tool through a temporary file, giving tests a value
 * computed outside the program.
 */
#include "testsupport/xxhsum.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "testsupport/files.h"

namespace xlate::test {

uint64_t xxhsum(std::span<const uint8_t> bytes) {
    const std::filesystem::path path = fresh_dir("xxhsum") / "bytes";
    write_file(path, bytes);
    // With stderr joined in, an error message from the tool lands in line and shows up in the test
    // failure.
    const std::string command = "xxhsum -H3 '" + path.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char line[256] = {};
    const bool read = pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    // "XXH3 (<path>) = <16 hex digits>"
    const char* equals = read ? std::strrchr(line, '=') : nullptr;
    if (status != 0 || equals == nullptr) {
        ADD_FAILURE() << "xxhsum -H3 failed (the xxhash package provides it): " << line;
        return 0;
    }
    // strtoull skips the blank after the equals sign and stops at the newline.
    return std::strtoull(equals + 1, nullptr, 16);
}

} // namespace xlate::test
