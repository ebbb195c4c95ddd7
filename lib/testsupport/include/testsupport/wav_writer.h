// 16-bit PCM WAV files, for measuring a test's sound with sox.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace xlate::test {

// Writes `samples` (interleaved when channels > 1) as a little-endian
// 16-bit PCM WAV file; throws when the file cannot be written.
void write_wav(const std::filesystem::path& path, const std::vector<int16_t>& samples, int channels, int rate);

} // namespace xlate::test
