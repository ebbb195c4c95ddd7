// Outside tools the translator's tests compare against (the MIPS binutils,
// capstone, the cross compiler): found on PATH, missing ones fail under CI.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Xlator::test {

inline bool under_ci() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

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
        status = -1;
        return out;
    }
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    status = ::pclose(pipe);
    return out;
}

} // namespace Xlator::test
