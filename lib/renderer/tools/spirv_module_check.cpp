// Build step: every module named on the command line must parse and
// specialise for the all-zero shader description, so a raster module the
// specialiser cannot take fails the build instead of falling back at run time.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "spirv/spirv_shader.h"

int main(int argc, char** argv) {
    const std::vector<Glint::SpecConstant> constants = {{0, {0}}, {1, {0}}, {2, {0}}, {3, {0}}, {4, {0}}};
    int failures = 0;
    for (int i = 1; i < argc; i++) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<uint32_t> words(bytes.size() / 4);
        std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(words.size() * 4),
                  reinterpret_cast<char*>(words.data()));
        Glint::SpirvShader shader;
        std::vector<uint32_t> out;
        if (!in || !shader.parse(words.data(), bytes.size()) ||
            !shader.specialize(constants.data(), uint32_t(constants.size()), out, true)) {
            std::fprintf(stderr, "%s: the specialiser cannot take this module\n", argv[i]);
            failures++;
        }
    }
    return failures == 0 ? 0 : 1;
}
