// The vertex, triangle and rectangle tests' scene: the real State over a
// test RDRAM with the F3D numbering, an identity modelview and projection,
// a 320 x 240 viewport and writers of vertices and lights in the
// console's byte order.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "commands/gbi_tables.h"
#include "interpreter/gbi.h"
#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"
#include "state/state.h"
#include "testsupport/rdram_fixture.h"
#include "workload/workload.h"

namespace Glint::test {

constexpr uint32_t kKseg0 = 0x80000000;
// The blocks do not overlap: a matrix takes 64 bytes and a viewport 16. From 0x2000 up to the
// lights at 0x3000 there is room for 0x1000 / 16 = 256 vertices.
constexpr uint32_t kIdentityAt = 0x1000;
constexpr uint32_t kViewportAt = 0x1100;
constexpr uint32_t kVerticesAt = 0x2000;
constexpr uint32_t kLightsAt = 0x3000;
// Geometry mode bits in the F3D numbering, so they hold only together with the table SetUp()
// installs.
constexpr uint32_t kGeometryLighting = 0x00020000;
constexpr uint32_t kGeometryTextureGen = 0x00040000;
constexpr uint32_t kGeometryTextureGenLinear = 0x00080000;
constexpr uint32_t kGeometryFog = 0x00010000;
constexpr uint32_t kCullFront = 0x1000;
constexpr uint32_t kCullBack = 0x2000;

// Fields default to zero, so a braced list may stop early; their order is what such lists rely on.
struct TestVertex {
    int16_t x = 0, y = 0, z = 0;
    int16_t s = 0, t = 0;
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Every test starts from its own memory and State with the scene already loaded. The write
// functions only change memory; a test must still issue the RSP command that loads the data before
// it has an effect.
class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The table is filled before setGBI() and ahead of the matrix commands, whose parameter
        // bits are read by it.
        setF3DConstants(gbi);
        rsp().setGBI(gbi);
        // A reset RSP has a geometry bit set, so everything is cleared and a test's own bits are
        // the only ones in force.
        rsp().clearGeometryMode(0xFFFFFFFF);
        rdp().setColorImage(0, 2, 320, 0x00100000);
        writeMatrix(kIdentityAt, 1.0f);
        rsp().matrix(kIdentityAt, 0x1 | 0x2); // projection, load
        rsp().matrix(kIdentityAt, 0x2);       // modelview, load
        // Scale and translate 160 x 120 pixels (in quarter pixels), z 0..1.
        writeViewport(kViewportAt, 640, 480, 512, 640, 480, 512);
        rsp().setViewport(kViewportAt);
    }

    RSP& rsp() { return *state.rsp; }
    RDP& rdp() { return *state.rdp; }
    // Looked up on each call, so this and pair() follow the workload and pair being recorded at
    // that moment.
    DrawData& data() { return state.recordingWorkload().drawData; }
    FramebufferPair& pair() { return state.recordingWorkload().currentFramebufferPair(); }

    // `scale` x identity in the console's 16.16 layout.
    void writeMatrix(uint32_t address, float scale) {
        const auto fixed = static_cast<int32_t>(std::lround(scale * 65536.0));
        for (uint32_t i = 0; i < 16; i++) {
            // Elements 0, 5, 10 and 15 form the diagonal, so the scale also goes into the last
            // element. A scale of 1 is 0x00010000: integer half 1, fraction half 0.
            const int32_t v = i % 5 == 0 ? fixed : 0;
            rdram.set_u16(kKseg0 | (address + 2 * i), static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16));
            rdram.set_u16(kKseg0 | (address + 32 + 2 * i), static_cast<uint16_t>(v & 0xFFFF));
        }
    }
    void writeViewport(uint32_t address, int16_t sx, int16_t sy, int16_t sz, int16_t tx, int16_t ty, int16_t tz) {
        // Scale then translation, each padded with a zero halfword to four, 16 bytes in all.
        const int16_t values[8] = {sx, sy, sz, 0, tx, ty, tz, 0};
        for (uint32_t i = 0; i < 8; i++) {
            rdram.set_u16(kKseg0 | (address + 2 * i), static_cast<uint16_t>(values[i]));
        }
    }
    void writeVertex(uint32_t address, const TestVertex& v) {
        // The address is given without the KSEG0 bit, which is added here. The record is 16 bytes:
        // position, a zero halfword, s and t, then four bytes that hold a colour, or a normal and
        // alpha when lighting is on.
        const uint32_t a = kKseg0 | address;
        rdram.set_u16(a, static_cast<uint16_t>(v.x));
        rdram.set_u16(a + 2, static_cast<uint16_t>(v.y));
        rdram.set_u16(a + 4, static_cast<uint16_t>(v.z));
        rdram.set_u16(a + 6, 0);
        rdram.set_u16(a + 8, static_cast<uint16_t>(v.s));
        rdram.set_u16(a + 10, static_cast<uint16_t>(v.t));
        rdram.set_u8(a + 12, v.r);
        rdram.set_u8(a + 13, v.g);
        rdram.set_u8(a + 14, v.b);
        rdram.set_u8(a + 15, v.a);
    }
    void writeVertices(uint32_t address, std::initializer_list<TestVertex> vs) {
        for (const TestVertex& v : vs) {
            writeVertex(address, v);
            // Vertices are packed without gaps, as a vertex load expects them.
            address += 16;
        }
    }
    // An N64 light record: colour, its copy, direction bytes (or point
    // position halves) and the attenuation bytes.
    void writeLight(uint32_t address, uint8_t r, uint8_t g, uint8_t b, int8_t dx, int8_t dy, int8_t dz,
                    uint8_t kc = 0) {
        const uint32_t a = kKseg0 | address;
        // Clears the whole record first, so bytes the caller doesn't give, and anything left from
        // an earlier light, read as zero.
        for (uint32_t i = 0; i < 16; i++) {
            rdram.set_u8(a + i, 0);
        }
        const uint8_t color[3] = {r, g, b};
        for (uint32_t i = 0; i < 3; i++) {
            rdram.set_u8(a + i, color[i]);
            rdram.set_u8(a + 4 + i, color[i]);
        }
        // Byte 3 lies between the two colour copies and stays 0 unless the caller passes kc.
        rdram.set_u8(a + 3, kc);
        rdram.set_u8(a + 8, static_cast<uint8_t>(dx));
        rdram.set_u8(a + 9, static_cast<uint8_t>(dy));
        rdram.set_u8(a + 10, static_cast<uint8_t>(dz));
    }

    // The memory and the interrupt word must come before state, which takes their addresses while
    // it is built.
    xlate::test::Rdram rdram;
    uint32_t miInterrupt = 0;
    State state{rdram.base(), &miInterrupt, nullptr};
    GBI gbi;
};

} // namespace Glint::test
