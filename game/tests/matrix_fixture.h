// Float matrices as the matrix kit and the scene code keep them in RDRAM:
// sixteen floats, row after row. Read and written with Rdram::floats<16> and
// Rdram::set_floats.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/mips_reference.h"

namespace brx::test {

using Matrix = std::array<float, 16>;

constexpr Matrix identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}
constexpr Matrix translation(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}
constexpr Matrix scaling(float s) {
    return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
}

// Every element has the bits of the wanted one; a failure names the element
// by row and column after `what`.
inline void expect_same_bits(const Matrix& got, const Matrix& want, const std::string& what = "element") {
    for (uint32_t k = 0; k < 16; k++) {
        EXPECT_EQ(xlate::test::float_word(got[k]), xlate::test::float_word(want[k]))
            << what << " [" << k / 4 << "][" << k % 4 << "]: " << got[k] << " vs " << want[k];
    }
}

} // namespace brx::test
