// SPIR-V modules for the parser and specialiser tests: hand-built word
// lists for the faults, and assembled text (spirv-as) with spirv-val and
// spirv-opt as checks and oracle.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "raster_modules.h"
#include "spirv/spirv_shader.h"

namespace Glint::test {

// A module built one instruction at a time behind a header.
struct WordModule {
    explicit WordModule(uint32_t bound, uint32_t version = 0x10000) : words{0x07230203u, version, 0, bound, 0} {}
    WordModule& op(uint32_t opcode, std::initializer_list<uint32_t> operands) {
        words.push_back((uint32_t(operands.size() + 1) << 16) | opcode);
        words.insert(words.end(), operands);
        return *this;
    }
    size_t bytes() const { return words.size() * 4; }
    std::vector<uint32_t> words;
};

// Parses and returns what the parser printed.
inline std::string parseMessage(SpirvShader& shader, const std::vector<uint32_t>& words, size_t bytes, bool& ok) {
    testing::internal::CaptureStderr();
    ok = shader.parse(words.data(), bytes);
    return testing::internal::GetCapturedStderr();
}

// Assembles SPIR-V text into words; the file goes with the folder.
inline std::vector<uint32_t> assemble(const std::string& text, const std::string& dir, const std::string& name) {
    const std::string source = dir + "/" + name + ".spvasm";
    const std::string binary = dir + "/" + name + ".spv";
    std::ofstream(source) << text;
    int status = 0;
    const std::string log =
        runCapture("spirv-as --preserve-numeric-ids --target-env spv1.3 " + source + " -o " + binary + " 2>&1", status);
    EXPECT_EQ(status, 0) << log;
    const std::vector<uint8_t> bytes = readFile(binary);
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

inline void writeWords(const std::string& path, const std::vector<uint32_t>& words) {
    writeFile(path, std::span(reinterpret_cast<const uint8_t*>(words.data()), words.size() * 4));
}

// spirv-val's verdict ("" when valid).
inline std::string validate(const std::vector<uint32_t>& words, const std::string& path) {
    writeWords(path, words);
    int status = 0;
    const std::string log =
        runCapture("spirv-val --target-env vulkan1.2 --scalar-block-layout " + path + " 2>&1", status);
    return status == 0 ? "" : log.empty() ? "spirv-val failed" : log;
}

// The disassembly, one instruction a line, without the header comments.
inline std::string disassemble(const std::vector<uint32_t>& words, const std::string& path) {
    writeWords(path, words);
    int status = 0;
    const std::string text = runCapture("spirv-dis --raw-id --no-header " + path + " 2>&1", status);
    EXPECT_EQ(status, 0) << text;
    return text;
}

} // namespace Glint::test
