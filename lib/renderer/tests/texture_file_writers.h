// Small writers of texture-pack images for the decoding and stream tests:
// DDS headers with every field the reader looks at, and files that
// ImageMagick makes and decodes, run as a child process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/files.h"

namespace Glint::test {

constexpr uint32_t ddsFourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

struct DDSFields {
    uint32_t width = 1, height = 1, depth = 0, mips = 1;
    uint32_t headerFlags = 0x1007;
    uint32_t pixelFlags = 0x4; // FourCC
    uint32_t fourCC = ddsFourCC("DXT1");
    uint32_t bits = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    uint32_t caps2 = 0;
    // The DX10 extension, written when fourCC is "DX10".
    uint32_t dxgiFormat = 0, dimension = 3, miscFlags = 0, arraySize = 1;
};

// The header, then `dataBytes` bytes counting up from `seed`.
inline std::vector<uint8_t> ddsFile(const DDSFields& f, size_t dataBytes, uint8_t seed = 1) {
    const bool dx10 = f.fourCC == ddsFourCC("DX10");
    std::vector<uint8_t> file(dx10 ? 148 : 128);
    const auto put = [&](size_t offset, uint32_t value) { std::memcpy(file.data() + offset, &value, 4); };
    put(0, ddsFourCC("DDS "));
    put(4, 124);
    put(8, f.headerFlags);
    put(12, f.height);
    put(16, f.width);
    put(24, f.depth);
    put(28, f.mips);
    put(76, 32);
    put(80, f.pixelFlags);
    put(84, f.fourCC);
    put(88, f.bits);
    for (int i = 0; i < 4; i++) {
        put(92 + 4 * i, f.masks[i]);
    }
    put(112, f.caps2);
    if (dx10) {
        put(128, f.dxgiFormat);
        put(132, f.dimension);
        put(136, f.miscFlags);
        put(140, f.arraySize);
    }
    for (size_t i = 0; i < dataBytes; i++) {
        file.push_back(uint8_t(seed + i));
    }
    return file;
}

// Runs the command line; its standard output, or "" with `ok` false.
inline std::string commandOutput(const std::string& command, bool& ok) {
    std::string output;
    ok = false;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t count = 0;
        while ((count = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0) {
            output.append(chunk, count);
        }
        ok = pclose(pipe) == 0;
    }
    return output;
}

// ImageMagick's reading of the file's first image as 8-bit RGBA.
inline std::vector<uint8_t> imageMagickRGBA(const std::filesystem::path& file) {
    bool ok = false;
    const std::string rgba = commandOutput("convert '" + file.string() + "[0]' -depth 8 rgba:-", ok);
    return ok ? std::vector<uint8_t>(rgba.begin(), rgba.end()) : std::vector<uint8_t>();
}

// Runs `convert <arguments> <folder>/<name>` and returns the file's bytes
// (empty when convert failed).
inline std::vector<uint8_t> imageMagickFile(const std::filesystem::path& folder, const std::string& arguments,
                                            const std::string& name) {
    bool ok = false;
    commandOutput("convert " + arguments + " '" + (folder / name).string() + "'", ok);
    return ok ? xlate::test::read_bytes(folder / name) : std::vector<uint8_t>();
}

} // namespace Glint::test
