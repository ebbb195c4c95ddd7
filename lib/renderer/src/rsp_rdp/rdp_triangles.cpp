// The RDP's own triangle commands of RDP lists (0x08 to 0x0F): edge
// coefficients and attribute gradients rebuilt into three screen-space
// vertices for drawTriangle.
#include <array>
#include <cmath>
#include <cstring>

#include "rsp_rdp/rdp.h"

namespace Glint {

namespace {

constexpr uint32_t kShade = 1u << 26;
constexpr uint32_t kTexture = 1u << 25;
constexpr uint32_t kDepth = 1u << 24;
constexpr uint32_t kPerspective = 1u << 19;
constexpr uint32_t kEdgeWords = 8;
constexpr uint32_t kBlockWords = 16;
constexpr double kSmallestW = 1.0 / 65536.0;

struct CommandWords32 {
    const uint8_t* at;

    uint32_t word(uint32_t k) const {
        uint32_t v;
        std::memcpy(&v, at + 4 * k, 4);
        return v;
    }
    int32_t fixed(uint32_t k) const { return static_cast<int32_t>(word(k)); }
};

// One attribute: its value at the reference row, x and edge gradients.
struct Gradient {
    double value = 0, dx = 0, de = 0;
};

// Where the vertices lie from the reference point: rows below floor(yH),
// and the third vertex's column offset from the major edge.
struct Offsets {
    double dy[3];
    double dx2;

    std::array<double, 3> at(const Gradient& g) const {
        return {g.value + g.de * dy[0], g.value + g.de * dy[1], g.value + g.de * dy[2] + g.dx * dx2};
    }
};

// Lane `lane` (0 to 3) of a block: integer parts and fractions joined into
// a 16.16 value, for pair `integer` and its fraction pair.
double lane(const CommandWords32& c, uint32_t block, uint32_t integerPair, uint32_t lane) {
    const auto half = [&](uint32_t pair) {
        const uint32_t w = c.word(block + 2 * pair + lane / 2);
        return (lane & 1) == 0 ? w >> 16 : w & 0xFFFF;
    };
    const auto joined = static_cast<int32_t>((half(integerPair) << 16) | half(integerPair + 2));
    return joined / 65536.0;
}

Gradient blockGradient(const CommandWords32& c, uint32_t block, uint32_t l) {
    return {lane(c, block, 0, l), lane(c, block, 1, l), lane(c, block, 4, l)};
}

} // namespace

void RDP::drawRawTriangle(const uint8_t* command) {
    const CommandWords32 c{command};
    const uint32_t w0 = c.word(0);
    const double yL = static_cast<int16_t>(w0 & 0xFFFF) / 4.0;
    const double yM = static_cast<int16_t>(c.word(1) >> 16) / 4.0;
    const double yH = static_cast<int16_t>(c.word(1) & 0xFFFF) / 4.0;
    const double xL = c.fixed(2) / 65536.0, xH = c.fixed(4) / 65536.0, slopeH = c.fixed(5) / 65536.0;
    const double f = std::floor(yH);
    const auto major = [&](double y) { return xH + slopeH * (y - f); };
    const Offsets o{{yH - f, yL - f, yM - f}, xL - major(yM)};

    float positions[12] = {float(major(yH)), float(yH), 0, 1, float(major(yL)), float(yL), 0, 1,
                           float(xL),        float(yM), 0, 1};
    float colors[12] = {};
    float texcoords[6] = {};
    uint32_t next = kEdgeWords;
    if ((w0 & kShade) != 0) {
        for (uint32_t l = 0; l < 4; l++) {
            const auto v = o.at(blockGradient(c, next, l));
            for (uint32_t i = 0; i < 3; i++) {
                colors[4 * i + l] = static_cast<float>(v[i] / 255.0);
            }
        }
        next += kBlockWords;
    }
    if ((w0 & kTexture) != 0) {
        const auto s = o.at(blockGradient(c, next, 0)), t = o.at(blockGradient(c, next, 1));
        const auto w = o.at(blockGradient(c, next, 2));
        const bool perspective = (otherModeH & kPerspective) != 0;
        for (uint32_t i = 0; i < 3; i++) {
            if (perspective) {
                // A w of 0 would divide to infinities: it counts as the
                // smallest 16.16 step.
                const double wi = w[i] == 0.0 ? kSmallestW : w[i];
                positions[4 * i + 3] = static_cast<float>(65536000.0 / wi);
                texcoords[2 * i] = static_cast<float>(s[i] / wi * 1024.0);
                texcoords[2 * i + 1] = static_cast<float>(t[i] / wi * 1024.0);
            } else {
                texcoords[2 * i] = static_cast<float>(s[i] * 1024.0 / 16384.0);
                texcoords[2 * i + 1] = static_cast<float>(t[i] * 1024.0 / 16384.0);
            }
        }
        next += kBlockWords;
    }
    if ((w0 & kDepth) != 0) {
        // Raw 16.16 integers, scaled by 2^-31.
        const Gradient z{double(c.fixed(next)), double(c.fixed(next + 1)), double(c.fixed(next + 2))};
        const auto v = o.at(z);
        for (uint32_t i = 0; i < 3; i++) {
            positions[4 * i + 2] = static_cast<float>(std::ldexp(v[i], -31));
        }
    }
    drawTriangle(1, positions, texcoords, colors, static_cast<uint8_t>((w0 >> 16) & 7),
                 static_cast<uint8_t>((w0 >> 19) & 7));
}

} // namespace Glint
