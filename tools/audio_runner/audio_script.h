// The runner's list file: text, one item a line, '#' starts a comment.
//
//   rate 22050                  sample rate written to the WAV (default 22050)
//   tasks 60                    how many tasks the list runs as (default 1)
//   data image.bin              microcode data image in place of the fixture's
//   load 0x80300000 voice.bin   file bytes into RDRAM before the first task
//   output 0x80400000 0x5C0     after every task, that many bytes of
//                               interleaved stereo from there go to the WAV
//   0x08000000 0x01000170       a command: w0 and w1
//   once 0x01010000 0x80380000  a command of the first task only
//   later 0x01000000 0x80380000 a command of every task but the first
//   0x04000000 0x80300000 +72   w1 grows by 72 bytes with every task
//
// Paths are relative to the list file. Addresses are N64 addresses inside
// the console's 8 MiB below kRunnerArea.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brx::audio_runner {

inline constexpr uint32_t kRdramStart = 0x80000000;
inline constexpr uint32_t kRunnerArea = 0x80700000;   // the runner's own: data image and list
inline constexpr uint32_t kMaxTasks = 100000;
inline constexpr uint32_t kMaxCommands = 0x10000;     // 512 KiB of list
inline constexpr uint32_t kMaxOutputBytes = 0x10000;
// Characters of one line, its newline not counted; a longer line is refused
// before more of it is read.
inline constexpr std::size_t kMaxLineLength = 4096;

enum class Phase : uint8_t { Every, First, Later };

struct ScriptCommand {
    uint32_t w0 = 0;
    uint32_t w1 = 0;
    uint32_t w1_step = 0;
    Phase phase = Phase::Every;
};

struct Load {
    uint32_t addr = 0;
    std::vector<uint8_t> bytes;
};

struct Script {
    uint32_t rate = 22050;
    uint32_t tasks = 1;
    std::vector<uint8_t> data_image;  // empty: the fixture's
    std::vector<Load> loads;
    uint32_t output_addr = 0;
    uint32_t output_bytes = 0;
    std::vector<ScriptCommand> commands;
};

// Reads and checks a list file; on failure returns false with a message
// naming the file and line in error.
bool read_script(const std::filesystem::path& path, Script& script, std::string& error);

// The commands of task t (0-based) in list order.
std::vector<ScriptCommand> commands_of_task(const Script& script, uint32_t task);

} // namespace brx::audio_runner
