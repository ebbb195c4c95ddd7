// Outside tools the translator's tests compare against (the MIPS binutils,
// capstone, the cross compiler): found on PATH, missing ones fail under CI.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace Xlator::test {

// Lets a test call command-line tools through the shell and use their text output. A test first
// names its tool in XLATOR_REQUIRE_TOOL, which looks it up and skips or fails the test when it is
// absent; run_capture then runs commands, and disassemble builds on it to turn machine code into
// records. CI counts as on only when the variable CI is exactly "true".
inline bool under_ci() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// The shell's own lookup decides, with its output discarded; the name is pasted into the command
// unquoted, so it must be a plain command name.
inline bool have_tool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Skips the test, or fails it under CI, when a tool is missing.
#define XLATOR_REQUIRE_TOOL(tool)                                                                                      \
    do {                                                                                                               \
        if (!::Xlator::test::have_tool(tool)) {                                                                        \
            if (::Xlator::test::under_ci()) {                                                                          \
                FAIL() << (tool) << " is missing (scripts/install-deps installs it)";                                  \
            }                                                                                                          \
            GTEST_SKIP() << (tool) << " is missing";                                                                   \
        }                                                                                                              \
    } while (0)

// Runs a shell command and gives its standard output; `status` its exit status.
inline std::string run_capture(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        // No process was started: the output is empty and -1 marks the failure.
        status = -1;
        return out;
    }
    char buffer[65536];
    std::size_t n = 0;
    // Reads to the end before closing, so the command is not cut off while writing; appending by
    // count keeps zero bytes.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    // This is the wait status as pclose gives it: 0 is success, but on Linux an exit code of 1
    // arrives as 256.
    status = ::pclose(pipe);
    return out;
}

struct Disassembled {
    std::size_t offset = 0, size = 0;
    std::string mnemonic, operands;
};

// cstool x64 over the bytes, one record per instruction.
inline std::vector<Disassembled> disassemble(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (const uint8_t b : bytes) {
        // High digit first: 0x4C becomes "4c".
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    int status = 0;
    std::istringstream lines(run_capture("cstool x64 " + hex + " 0", status));
    std::vector<Disassembled> out;
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        // Without a tab, find gives npos and substr takes the whole line; the operands are then
        // empty.
        std::istringstream left(line.substr(0, tab));
        Disassembled d;
        std::string token;
        left >> std::hex >> d.offset;
        while (left >> token) {
            // Two-digit hex tokens count as instruction bytes only until a mnemonic is seen. A
            // line "0 48 89 c8 mov", a tab, then "rax, rcx" gives offset 0, size 3 and mnemonic
            // mov.
            if (token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
                std::isxdigit(static_cast<unsigned char>(token[1])) && d.mnemonic.empty()) {
                ++d.size;
            } else {
                d.mnemonic = token;
            }
        }
        d.operands = tab == std::string::npos ? "" : line.substr(tab + 1);
        out.push_back(d);
    }
    return out;
}

} // namespace Xlator::test
