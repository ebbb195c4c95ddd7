// The synthetic F3DEX frames of the renderer benchmarks: RDRAM geometry
// (matrices, a viewport, vertices), the draw calls of their display lists,
// and a microcode the interpreter recognises by the hashes of made-up text
// and data segments.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

#include <xxhash.h>

#include "commands/gbi_tables.h"
#include "interpreter/interpreter.h"
#include "interpreter/ucode_database.h"
#include "interpreter_fixture.h"
#include "quiet_stderr.h"
#include "testsupport/rdram_fixture.h"

namespace synthetic_f3dex {

constexpr uint32_t kKseg0 = 0x80000000;
constexpr uint32_t kVerticesPerCall = 24;

// A 4x4 fixed-point matrix: `scale` on the diagonal, `z` as the z
// translation.
inline void writeMatrix(xlate::test::Rdram& rdram, uint32_t address, float scale, float z) {
    for (uint32_t i = 0; i < 16; i++) {
        float v = i % 5 == 0 ? scale : 0.0f;
        if (i == 14) {
            v = z;
        } else if (i == 15) {
            v = 1.0f;
        }
        const auto fixed = static_cast<int32_t>(std::lround(v * 65536.0));
        rdram.set_u16(kKseg0 | (address + 2 * i), static_cast<uint16_t>(static_cast<uint32_t>(fixed) >> 16));
        rdram.set_u16(kKseg0 | (address + 32 + 2 * i), static_cast<uint16_t>(fixed & 0xFFFF));
    }
}

struct GeometryLayout {
    uint32_t matrices; // the projection, then one model view per ten calls
    uint32_t viewport;
    uint32_t vertices; // kVerticesPerCall per call
};

// The projection, a model view per ten calls each `zStep` further away, a
// 640 x 480 viewport and the vertices of `calls` draw calls.
inline void writeGeometry(xlate::test::Rdram& rdram, const GeometryLayout& at, uint32_t calls, float zStep) {
    writeMatrix(rdram, at.matrices, 1.0f, 0.0f);
    for (uint32_t m = 1; m <= calls / 10; m++) {
        writeMatrix(rdram, at.matrices + 64 * m, 1.0f / 128.0f, zStep * float(m));
    }
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (uint32_t i = 0; i < 8; i++) {
        rdram.set_u16(kKseg0 | (at.viewport + 2 * i), static_cast<uint16_t>(viewport[i]));
    }
    for (uint32_t v = 0; v < calls * kVerticesPerCall; v++) {
        const uint32_t a = kKseg0 | (at.vertices + 16 * v);
        rdram.set_u16(a, static_cast<uint16_t>(int16_t(int(v * 37 % 200) - 100)));
        rdram.set_u16(a + 2, static_cast<uint16_t>(int16_t(int(v * 53 % 160) - 80)));
        rdram.set_u16(a + 4, static_cast<uint16_t>(int16_t(int(v % 9) * 4)));
        rdram.set_u32(a + 8, (v * 32) << 16 | (v * 16 & 0xFFFF));
        rdram.set_u32(a + 12, 0x80808000u | (v & 0xFF));
    }
}

// `calls` draw calls of 20 triangles each over writeGeometry's vertices: a
// new primitive colour per call (so each is a call of its own) and a model
// view every tenth. put(w0, w1) appends one command.
template <typename Put>
void putDrawCalls(Put&& put, const GeometryLayout& at, uint32_t calls) {
    for (uint32_t c = 0; c < calls; c++) {
        if (c % 10 == 0) {
            put(0x01020040, at.matrices + 64 * (c / 10 + 1));
        }
        put(0xFA000000, 0x10203000 | (c & 0xFF));
        put(0x04000000 | kVerticesPerCall << 10 | (kVerticesPerCall * 16 - 1), at.vertices + 16 * kVerticesPerCall * c);
        for (uint32_t t = 0; t < 10; t++) {
            const uint32_t a = t, b = t + 1, d = t + 2, e = t + 12, f = t + 13;
            put(0xB1000000 | (2 * a) << 16 | (2 * b) << 8 | 2 * d, (2 * e) << 16 | (2 * f) << 8 | 2 * b);
        }
    }
}

// Made-up text and data segments whose hashes the interpreter's manager is
// given as F3DEX 1.23's; the rows live as long as the manager uses them.
class Microcode {
public:
    static constexpr uint32_t kSegmentBytes = 0x100;

    void recognise(xlate::test::Rdram& rdram, Glint::Interpreter& interpreter, uint32_t text, uint32_t data) {
        for (uint32_t k = 0; k < kSegmentBytes; k++) {
            rdram.base()[text + k] = static_cast<uint8_t>(k * 7 + 1);
            rdram.base()[data + k] = static_cast<uint8_t>(k * 13 + 5);
        }
        for (const Glint::GBIDescriptor& d : Glint::ucodeDescriptors()) {
            if (std::strcmp(d.name, "F3DEX 1.23") == 0) {
                candidate_ = &d;
            }
        }
        textRow_ = {kSegmentBytes, XXH3_64bits(rdram.base() + text, kSegmentBytes), std::span(&candidate_, 1)};
        dataRow_ = {kSegmentBytes, XXH3_64bits(rdram.base() + data, kSegmentBytes), std::span(&candidate_, 1)};
        Glint::test::GBIManagerRows::install(interpreter.gbiManager(), std::span(&textRow_, 1),
                                             std::span(&dataRow_, 1));
        QuietStderr quiet;
        interpreter.loadUCodeGBI(text, data, true);
    }

private:
    const Glint::GBIDescriptor* candidate_ = nullptr;
    Glint::UCodeHashRow textRow_{}, dataRow_{};
};

} // namespace synthetic_f3dex
