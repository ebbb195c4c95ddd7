// MIPS references of float routines: C programs built for big-endian o32 hard
// float (cmake/mips_reference.cmake) and run under qemu-mips. A reference reads
// big-endian words on stdin and writes big-endian words on stdout; a test
// sends all its cases in one run and compares bit patterns.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "testsupport/build_path.h"

namespace xlate::test {

enum class MipsReferenceError {
    None,
    InvalidName,      // empty, "." or "..", or holds a '/'
    EmulatorMissing,  // no qemu-mips on PATH
    ReferenceMissing, // no such program in the folder
    SpawnFailed,
    IoFailed,         // a pipe could not be made, written or read
    ExitStatus,       // the program ended with a non-zero status
    Signalled,        // the program was ended by a signal
    PartialWord,      // the output is not a whole number of words
};
const char* mips_reference_error_text(MipsReferenceError error);

struct MipsReferenceRun {
    MipsReferenceError error = MipsReferenceError::None;
    int status = 0;                // exit status or signal number, for ExitStatus and Signalled
    std::vector<uint32_t> words;   // output words as values; empty unless error is None
};

// Runs <dir>/<name> under qemu-mips with the input words on its stdin and
// collects its stdout. No shell is involved: the name is a file name only.
MipsReferenceRun run_mips_reference_in(const std::filesystem::path& dir, std::string_view name,
                                       std::span<const uint32_t> input);

// The same, with any error reported as a test failure naming the program;
// the result is then empty, so callers check its size before reading it.
std::vector<uint32_t> run_mips_reference(const std::filesystem::path& dir, std::string_view name,
                                         std::span<const uint32_t> input);

// The test target's own references (brx_mips_references).
inline std::vector<uint32_t> run_mips_reference(std::string_view name, std::span<const uint32_t> input) {
    return run_mips_reference(build_path("BRX_MIPS_REFERENCE_DIR"), name, input);
}

constexpr uint32_t float_word(float f) { return std::bit_cast<uint32_t>(f); }
constexpr float word_float(uint32_t w) { return std::bit_cast<float>(w); }
// A double as two words, high word first.
constexpr std::array<uint32_t, 2> double_words(double d) {
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    return {static_cast<uint32_t>(bits >> 32), static_cast<uint32_t>(bits)};
}
constexpr double words_double(uint32_t hi, uint32_t lo) {
    return std::bit_cast<double>((static_cast<uint64_t>(hi) << 32) | lo);
}
inline void append_float(std::vector<uint32_t>& words, float f) { words.push_back(float_word(f)); }
inline void append_double(std::vector<uint32_t>& words, double d) {
    const std::array<uint32_t, 2> w = double_words(d);
    words.insert(words.end(), w.begin(), w.end());
}

} // namespace xlate::test
