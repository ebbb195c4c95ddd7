// The SPIR-V parser and specialiser over arbitrary words: every refusal must
// be a message, never a read past the module or a loop.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "spirv/spirv_shader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint32_t> words(size / 4);
    if (!words.empty()) {
        std::memcpy(words.data(), data, words.size() * 4);
    }
    Glint::SpirvShader shader;
    if (!shader.parse(words.data(), words.size() * 4)) {
        return 0;
    }
    // Constants 0 to 4 from the module's last words, as the raster build sets them.
    std::vector<Glint::SpecConstant> constants(5);
    for (uint32_t id = 0; id < 5; id++) {
        constants[id] = {id, {words[words.size() - 1 - id % words.size()]}};
    }
    std::vector<uint32_t> out;
    shader.specialize(constants.data(), uint32_t(constants.size()), out, true);
    shader.specialize(constants.data(), uint32_t(constants.size()), out, false);
    return 0;
}
