// The raster modules as the library embeds them, their SPIR-V checks and the
// specialised build the pixel and texture tables draw through, the one the
// shader cache's compile threads run in the program.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "raster/raster_shader.h"
#include "raster/raster_shader_cache.h"
#include "raster/shader_description.h"
#include "testsupport/files.h"

// The raster modules as the library embeds them.
#define RASTER_PIXEL_MODULE(symbol) std::span<const uint8_t> symbol##Spirv();
RASTER_PIXEL_MODULE(rasterVS)
RASTER_PIXEL_MODULE(rasterPS)
RASTER_PIXEL_MODULE(rasterMSPS)
RASTER_PIXEL_MODULE(rasterSpecVS)
RASTER_PIXEL_MODULE(rasterSpecFlatVS)
RASTER_PIXEL_MODULE(rasterSpecPS)
RASTER_PIXEL_MODULE(rasterSpecMSPS)
RASTER_PIXEL_MODULE(rasterSpecFlatPS)
RASTER_PIXEL_MODULE(rasterSpecFlatMSPS)
#undef RASTER_PIXEL_MODULE

namespace Glint::test {

inline bool underCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

inline bool haveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Skips the test, or fails it under CI, when a SPIRV-Tools program is missing.
#define RASTER_REQUIRE_TOOL(tool)                                                                                      \
    do {                                                                                                               \
        if (!haveTool(tool)) {                                                                                         \
            if (underCi()) {                                                                                           \
                FAIL() << (tool) << " is missing (scripts/install-deps installs spirv-tools)";                         \
            }                                                                                                          \
            GTEST_SKIP() << (tool) << " is missing";                                                                   \
        }                                                                                                              \
    } while (0)

// Standard output of a shell command; `status` its exit status.
inline std::string runCapture(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    status = ::pclose(pipe);
    return out;
}

inline void writeFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Module {
    const char* name;
    std::span<const uint8_t> (*spirv)();
    bool specialisable;
    bool vertex;
};

inline const Module kModules[] = {
    {"rasterVS", rasterVSSpirv, false, true},
    {"rasterPS", rasterPSSpirv, false, false},
    {"rasterMSPS", rasterMSPSSpirv, false, false},
    {"rasterSpecVS", rasterSpecVSSpirv, true, true},              // slot 0
    {"rasterSpecFlatVS", rasterSpecFlatVSSpirv, true, true},      // slot 1
    {"rasterSpecPS", rasterSpecPSSpirv, true, false},             // slot 2
    {"rasterSpecMSPS", rasterSpecMSPSSpirv, true, false},         // slot 3
    {"rasterSpecFlatPS", rasterSpecFlatPSSpirv, true, false},     // slot 8
    {"rasterSpecFlatMSPS", rasterSpecFlatMSPSSpirv, true, false}, // slot 9
};

// Checks a module with spirv-val and its text for instructions the
// specialiser does not take; returns the disassembly.
inline std::string checkModule(const std::string& path, const std::string& what) {
    int status = 0;
    const std::string val =
        runCapture("spirv-val --target-env vulkan1.2 --scalar-block-layout " + path + " 2>&1", status);
    EXPECT_EQ(status, 0) << what << ": " << val;
    const std::string text = runCapture("spirv-dis " + path + " 2>&1", status);
    EXPECT_EQ(status, 0) << what;
    EXPECT_EQ(text.find("OpSpecConstantOp"), std::string::npos) << what;
    EXPECT_EQ(text.find("OpLoopMerge"), std::string::npos) << what;
    return text;
}

// Module files of this process, gone after the test: their names repeat in
// every run, and other builds may run the same test at once.
struct ScratchFolder {
    std::filesystem::path path = xlate::test::fresh_dir("raster-modules");
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The cache's build slot filled with the specialised build; compileAll
// submits descriptions and returns once each has its pipeline.
struct SpecialisedBuilds {
    explicit SpecialisedBuilds(RasterShaderCache& cache) : cache(cache) {
        EXPECT_TRUE(RasterShader::parseSpirvModules(cache.spirvModules));
        cache.build = RasterShader::build;
    }
    void compileAll(const std::vector<ShaderDescription>& ds) {
        std::vector<uint64_t> hashes;
        for (const ShaderDescription& d : ds) {
            cache.submit(d);
            hashes.push_back(d.hash());
        }
        std::sort(hashes.begin(), hashes.end());
        const size_t distinct = size_t(std::unique(hashes.begin(), hashes.end()) - hashes.begin());
        // Every description compiled before the draw takes its shader.
        while (cache.shaderCount() < distinct) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (const ShaderDescription& d : ds) {
            const RasterShader* shader = cache.getRasterShader(d);
            ASSERT_NE(shader, nullptr);
            EXPECT_NE(shader->pipeline, nullptr);
        }
    }

    RasterShaderCache& cache;
};

} // namespace Glint::test
