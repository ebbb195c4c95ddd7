// Files and scratch folders for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace xlate::test {

std::string read_text(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, const std::string& text);
// The whole file; empty when it cannot be read.
std::vector<uint8_t> read_bytes(const std::filesystem::path& path);
// Replaces the file with the bytes; throws when it cannot.
void write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);
// An empty folder of its own under the temporary folder, unique per process and
// call. It is removed, passed or failed, when the test that made it ends (made
// outside a test: when its suite ends, else at exit); one a child process made
// (a fork, a death test) goes when its parent's test ends, however the child
// ended. BRX_KEEP_TEST_FILES=1 keeps it for looking at.
std::filesystem::path fresh_dir(const std::string& what);

} // namespace xlate::test
