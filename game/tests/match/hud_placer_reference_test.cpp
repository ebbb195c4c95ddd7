// The HUD's quad placer against its C reference run on the console's CPU,
// bit for bit: pictures of odd and even sizes, anchors at the edges, the
// centre and between, scales around 1 a step apart and far from it, and
// points on and off the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/engine/model_records.h"
#include "game/engine/scene_records.h"
#include "hud_fixture.h"
#include "testsupport/mips_reference.h"

namespace brx::match::test {
namespace {

using xlate::test::append_float;
using xlate::test::float_word;
using xlate::test::regs;
using xlate::test::sx;

// One placement: w and h go into the quad's texture size, x and y are the point, ax and ay the
// anchor as a fraction of the size, and sx and sy the scale. The same eight values, in this order,
// are the reference's input.
struct PlacerCase {
    int16_t w, h, x, y;
    float ax, ay, sx, sy;
};

std::vector<PlacerCase> placer_cases() {
    std::vector<PlacerCase> cases;
    const int16_t sizes[] = {1, 5, 15, 16, 31, 64};
    const float anchors[] = {0.0f, 0.5f, 1.0f, 0.3f, 0.75f};
    const float scales[] = {1.0f, std::nextafter(1.0f, 2.0f), std::nextafter(1.0f, 0.0f), 1.5f, 0.75f, 3.0f, 0.1f,
                            2.35f};
    const int16_t points[] = {0, 240, 100, -37, 479};
    // Width, anchor and scale run through their full product, 6 * 5 * 8 = 240 cases, while k
    // rotates the vertical values and the points. Case 0 is 1 x 5 at (0, 100), anchors 0 and 0.3,
    // scales 1 and 3.
    uint32_t k = 0;
    for (const int16_t w : sizes) {
        for (const float a : anchors) {
            for (const float s : scales) {
                const int16_t p = points[k % 5];
                const int16_t q = points[(k + 2) % 5];
                cases.push_back({w, sizes[(k + 1) % 6], p, q, a, anchors[(k + 3) % 5], s, scales[(k + 5) % 8]});
                k++;
            }
        }
    }
    return cases;
}

class PlacerReference : public HudFixture {};

TEST_F(PlacerReference, TheVerticesAgreeBitForBitWithTheReferenceOnTheConsole) {
    const uint32_t quad = kCountNoticeQuads.address;
    xlate::test::call(func_800926E8, ram, regs(quad));
    const uint32_t v = xlate::read(ram, quad, engine::ModelRecord::vertices);
    const std::vector<PlacerCase> cases = placer_cases();
    std::vector<uint32_t> input;
    for (const PlacerCase& c : cases) {
        // Sign-extended to a word, so -37 goes in as 0xFFFFFFDB.
        for (const int16_t n : {c.w, c.h, c.x, c.y}) {
            input.push_back(static_cast<uint32_t>(n));
        }
        for (const float f : {c.ax, c.ay, c.sx, c.sy}) {
            append_float(input, f);
        }
    }
    const std::vector<uint32_t> want = xlate::test::run_mips_reference("hud_placer", input);
    // Six results a case; a different length would put the indexing below out of step, so the test
    // stops here.
    ASSERT_EQ(want.size(), 6 * cases.size());
    for (size_t k = 0; k < cases.size(); k++) {
        const PlacerCase& c = cases[k];
        SCOPED_TRACE(testing::Message() << "case " << k);
        // Writing the size directly stands in for loading a picture: the placer takes it from the
        // quad.
        xlate::write(ram, quad, engine::ModelRecord::texture_width, c.w);
        xlate::write(ram, quad, engine::ModelRecord::texture_height, c.h);
        // The node argument is 0, as just the quad's vertices are compared.
        xlate::test::CallArgs args = regs(0, quad, sx(static_cast<uint32_t>(c.x)), sx(static_cast<uint32_t>(c.y)));
        args.stack = {float_word(c.ax), float_word(c.ay), float_word(c.sx), float_word(c.sy), 1, 2, 3, 4};
        xlate::test::call(func_80092AE4, ram, args);
        const auto at = [&](uint32_t corner, const auto& field) {
            return static_cast<uint32_t>(static_cast<int32_t>(xlate::read(ram, v + 16 * corner, field)));
        };
        // Takes the low half of the reference's word and sign-extends it as at() does, so negative
        // coordinates compare equal.
        const auto w = [&](size_t i) { return static_cast<uint32_t>(static_cast<int16_t>(want[6 * k + i])); };
        // Corners 0 and 3 are opposite, so these four values fix all the edges.
        EXPECT_EQ(at(0, engine::RspVertex::x), w(0));
        EXPECT_EQ(at(3, engine::RspVertex::x), w(1));
        EXPECT_EQ(at(0, engine::RspVertex::y), w(2));
        EXPECT_EQ(at(3, engine::RspVertex::y), w(3));
        EXPECT_EQ(at(3, engine::RspVertex::s), w(4));
        EXPECT_EQ(at(3, engine::RspVertex::t), w(5));
    }
}

} // namespace
} // namespace brx::match::test
