// Files and scratch folders for tests.
#pragma once

#include <filesystem>
#include <string>

namespace xlate::test {

std::string read_text(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, const std::string& text);
// An empty folder of its own under the temporary folder, unique per process and call.
std::filesystem::path fresh_dir(const std::string& what);

} // namespace xlate::test
