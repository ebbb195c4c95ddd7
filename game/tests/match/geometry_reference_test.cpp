// The match's float geometry against its C reference run on the console's
// CPU, bit for bit, over the same constants: angles across the wraps and
// sector boundaries, values of the sine's unit, vectors along and between
// the axes, relations, facing codes, rotated offsets, reach radii and curve
// weights.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/engine/vector_records.h"
#include "game/match/geometry.h"
#include "game/match/participant_records.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "trig_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::test::append_double;
using xlate::test::append_float;
using xlate::test::CallArgs;
using xlate::test::float_word;
using xlate::test::regs;
using xlate::test::sx;

// Input and output slots lie 16 bytes apart. A vector takes 12 bytes and a relation record four
// words, so neither runs into the next slot.
constexpr uint32_t kA = 0x80300000;
constexpr uint32_t kB = 0x80300010;
constexpr uint32_t kOut = 0x80300020;
// SetUp puts these doubles into memory and the test sends the same ones to the reference; the
// reach cases can only agree while both sides share them.
constexpr std::array<double, 4> kReach = {1.7, 4000.0, 2500.0, 4300.0};

// The numeric value leads each case sent to the reference, so the order of the names is part of
// the input format. A new routine also needs a branch in run() and a length in answer_words().
enum Routine : uint32_t { to_unit, to_angle, heading, vector, relations, facing, offset, reach, weights };

// A small generator of case values, the same on every run.
struct Numbers {
    uint32_t state = 97;
    // Unsigned arithmetic wraps at 32 bits, which serves as the generator's modulus. The low eight
    // bits are shifted out because they repeat after at most 256 steps.
    uint32_t next() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
    // Moves in 100000ths of the range and stops short of high: a remainder of 25000 between -10
    // and 10 gives -10 + 20 * 0.25 = -5.
    float between(float low, float high) { return low + (high - low) * static_cast<float>(next() % 100000) / 1e5f; }
    // The 12289 remainders cover -6144 to 6144 with both ends, one and a half turns each way at
    // 4096 units to a turn.
    int32_t angle() { return static_cast<int32_t>(next() % 12289) - 6144; }
};

uint32_t word(int32_t v) {
    return static_cast<uint32_t>(v);
}

class GeometryReference : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, kReach);
        brx::test::write_participant(ram, {.index = 0});
        brx::test::write_participant(ram, {.index = 1});
    }
    // Takes three successive floats beginning at from, without a bounds check, so v must reach
    // index from + 2.
    void point(uint32_t at, const std::vector<float>& v, size_t from) {
        engine::write_vec3f(ram.base(), at, {v[from], v[from + 1], v[from + 2]});
    }
    CallArgs floats(float a, float b) {
        CallArgs args;
        args.f12 = a;
        args.f14 = b;
        return args;
    }
    void put(std::vector<uint32_t>& out, float f) { out.push_back(float_word(f)); }

    // What the translated routines answer for one case.
    std::vector<uint32_t> run(Routine r, const std::vector<uint32_t>& w) {
        // Each word is kept in both readings, since a case may mix floats and integer angles. The
        // branches below take f or w by the argument's type; the other reading of that word means
        // nothing.
        std::vector<float> f;
        for (uint32_t v : w) {
            f.push_back(std::bit_cast<float>(v));
        }
        std::vector<uint32_t> out;
        switch (r) {
            case to_unit:
                put(out, xlate::test::call(func_8009F73C, ram, regs(sx(w[0]))).f0);
                break;
            case to_angle: {
                CallArgs args;
                args.f12 = f[0];
                out.push_back(xlate::test::call(func_8009F780, ram, args).v0_u32());
                break;
            }
            case heading:
                // Heading and length come from the same x and z, in the order the reference must
                // answer them.
                out.push_back(xlate::test::call(func_8009F988, ram, floats(f[0], f[1])).v0_u32());
                put(out, xlate::test::call(func_8009F9E0, ram, floats(f[0], f[1])).f0);
                break;
            case vector:
                // After an integer first argument the MIPS convention passes a float in an integer
                // register, so the length goes over as its raw word. The result's y is not
                // compared, as the routine leaves it alone.
                xlate::test::call(func_8009FA94, ram, regs(sx(w[0]), w[1], kOut));
                put(out, ram.f32(kOut));
                put(out, ram.f32(kOut + 8));
                break;
            case relations:
                relation_words(f, out);
                break;
            case facing: {
                const uint32_t a = kParticipantRecords.at(0), b = kParticipantRecords.at(1);
                // Six words make a case: x, z and heading for the first participant at 0 to 2, for
                // the second at 3 to 5. The heading comes from w because it is an integer.
                for (const auto& [rec, from] : {std::pair{a, size_t{0}}, std::pair{b, size_t{3}}}) {
                    const uint32_t p = R::body_points.at(rec, kReferencePoint);
                    xlate::write(ram, p, BodyPoint::x, f[from]);
                    xlate::write(ram, p, BodyPoint::z, f[from + 1]);
                    xlate::write(ram, rec, R::heading, static_cast<int32_t>(w[from + 2]));
                }
                out.push_back(xlate::test::call(func_8009FEEC, ram, regs(a, b)).v0_u32());
                break;
            }
            case offset:
                point(kA, {f[0], 0.0f, f[1]}, 0);
                point(kB, {f[2], 0.0f, f[3]}, 0);
                xlate::test::call(func_800A000C, ram, regs(kA, kB, sx(w[4]), kOut));
                put(out, ram.f32(kOut));
                put(out, ram.f32(kOut + 8));
                break;
            case reach:
                point(kA, f, 0);
                point(kB, f, 3);
                put(out, xlate::test::call(func_800A0100, ram, regs(kA, kB, sx(w[6]))).f0);
                break;
            case weights: {
                CallArgs args;
                // The float occupies the first argument slot, so the output pointer is the second
                // argument and goes in a1, not a0.
                args.f12 = f[0];
                args.a1 = kOut;
                xlate::test::call(func_800A0220, ram, args);
                for (uint32_t i = 0; i < 3; i++) {
                    put(out, ram.f32(kOut + 4 * i));
                }
                break;
            }
        }
        return out;
    }
    void relation_words(const std::vector<float>& f, std::vector<uint32_t>& out) {
        point(kA, f, 0);
        point(kB, f, 3);
        // The three routines write to the same place, so each record's four words are copied out
        // before the next call overwrites them.
        for (xlate_func_t* fn : {func_8009FB94, func_8009FC64, func_8009FD34}) {
            xlate::test::call(fn, ram, regs(kA, kB, kOut));
            for (uint32_t i = 0; i < 4; i++) {
                out.push_back(ram.u32(kOut + 4 * i));
            }
        }
        out.push_back(xlate::test::call(func_8009F828, ram, regs(kA, kB)).v0_u32());
    }
};

struct Case {
    Routine routine;
    std::vector<uint32_t> words;
};

// Answers carry no label and are matched by position alone, so the test must walk this list in the
// same order when sending and when comparing.
std::vector<Case> cases() {
    std::vector<Case> out;
    // Stores float bits only. A case with a nonzero integer angle has to be built by hand, as the
    // facing, offset and reach cases below are.
    const auto add = [&](Routine r, std::initializer_list<float> fs) {
        Case c{r, {}};
        for (float v : fs) {
            c.words.push_back(float_word(v));
        }
        out.push_back(c);
    };
    Numbers n;
    // Runs one turn and 256 units to each side of zero. Steps of 64 land on the quarter turns and
    // on odd multiples of 256, and d adds the neighbour on either side.
    for (int32_t a = -4352; a <= 4352; a += 64) {
        for (int32_t d : {-1, 0, 1}) {
            out.push_back({to_unit, {word(a + d)}});
            out.push_back({vector, {word(a + d), float_word(37.5f)}});
        }
    }
    for (int i = 0; i < 600; i++) {
        const float u = n.between(-10.0f, 10.0f);
        add(to_angle, {u});
        // The adjacent float toward zero shows a difference in the last bit or in where the
        // conversion cuts off.
        add(to_angle, {std::nextafter(u, 0.0f)});
        add(heading, {n.between(-500.0f, 500.0f), n.between(-500.0f, 500.0f)});
        add(relations, {n.between(-300.0f, 300.0f), n.between(0.0f, 200.0f), n.between(-300.0f, 300.0f),
                        n.between(-300.0f, 300.0f), n.between(0.0f, 200.0f), n.between(-300.0f, 300.0f)});
        Case f{facing, {}};
        for (int k = 0; k < 2; k++) {
            f.words.push_back(float_word(n.between(-100.0f, 100.0f)));
            f.words.push_back(float_word(n.between(-100.0f, 100.0f)));
            f.words.push_back(word(n.angle()));
        }
        out.push_back(f);
        Case o{offset, {}};
        for (int k = 0; k < 4; k++) {
            o.words.push_back(float_word(n.between(-200.0f, 200.0f)));
        }
        o.words.push_back(word(n.angle()));
        out.push_back(o);
        Case r{reach, {}};
        for (int k = 0; k < 6; k++) {
            r.words.push_back(float_word(n.between(-150.0f, 150.0f)));
        }
        r.words.push_back(word(n.angle()));
        out.push_back(r);
        // The range passes both ends of 0 to 1, so any difference in handling a parameter outside
        // the curve shows up too.
        add(weights, {n.between(-0.5f, 1.5f)});
    }
    // Along the axes and the sector boundaries.
    for (const auto& [x, z] : std::initializer_list<std::pair<float, float>>{{0.0f, 1.0f},
                                                                             {1.0f, 0.0f},
                                                                             {0.0f, -1.0f},
                                                                             {-1.0f, 0.0f},
                                                                             {0.0f, 0.0f},
                                                                             {-0.0f, -3.0f},
                                                                             {1.0f, 2.4142137f},
                                                                             {1.0f, 2.4142134f},
                                                                             {-1.0f, -2.4142137f},
                                                                             {2.4142137f, -1.0f}}) {
        // 2.4142137 and 2.4142134 are the floats on either side of 1 + sqrt(2), the ratio at 22.5
        // degrees. With x = 1 they put the heading just to either side of 256 units.
        add(heading, {x, z});
        // Adding the base can round the last bits of the pair away, so the heading case above is
        // the one that sees it exactly.
        add(relations, {5.0f, 1.0f, 7.0f, 5.0f + x, 2.0f, 7.0f + z});
        // The last word is read as an integer heading; 0.0f works here because its bits are also
        // the integer 0.
        add(reach, {5.0f, 1.0f, 7.0f, 5.0f + x, 2.0f, 7.0f + z, 0.0f}); // heading 0
    }
    // Both points are the same, so there is no direction to measure and the answer is a NaN.
    add(reach, {5.0f, 1.0f, 7.0f, 5.0f, 1.0f, 7.0f, 0.0f});
    for (float t : {0.0f, 0.5f, 1.0f}) {
        add(weights, {t});
    }
    return out;
}

// A NaN's bits are the host's or the console's; that it is one is what counts.
bool nan_word(uint32_t w) {
    // Exponent bits all set and a nonzero fraction: 0x7FC00000 passes, the infinity 0x7F800000
    // does not. The sign bit is ignored.
    return (w & 0x7F800000u) == 0x7F800000u && (w & 0x007FFFFFu) != 0;
}

bool agree(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    if (got.size() != want.size()) {
        return false;
    }
    for (size_t i = 0; i < got.size(); i++) {
        if (got[i] != want[i] && !(nan_word(got[i]) && nan_word(want[i]))) {
            return false;
        }
    }
    return true;
}

// Must match what run() pushes for the routine, because these lengths cut the reference's output
// into cases. The 13 for relations are three records of four words and one sector.
size_t answer_words(Routine r) {
    switch (r) {
        case to_unit:
        case to_angle:
        case facing:
        case reach:
            return 1;
        case heading:
        case vector:
        case offset:
            return 2;
        case weights:
            return 3;
        case relations:
            return 13;
    }
    return 0;
}

// The reference runs once over a single stream, the constants first and then the cases; its output
// is then cut up case by case and compared with run().
TEST_F(GeometryReference, TheFloatRoutinesAgreeBitForBitWithTheReferenceOnTheConsole) {
    std::vector<uint32_t> in;
    append_double(in, brx::test::kPi);
    append_double(in, brx::test::kPi);
    for (double d : kReach) {
        append_double(in, d);
    }
    append_trig_constants(in);
    const std::vector<Case> all = cases();
    size_t expected = 0;
    for (const Case& c : all) {
        in.push_back(c.routine);
        in.insert(in.end(), c.words.begin(), c.words.end());
        expected += answer_words(c.routine);
    }
    const std::vector<uint32_t> out = xlate::test::run_mips_reference("geometry", in);
    // This has to stop the test: the slices below are taken by length alone and would run past the
    // end of a shorter output.
    ASSERT_EQ(out.size(), expected);
    size_t at = 0;
    int mismatches = 0;
    for (const Case& c : all) {
        const size_t n = answer_words(c.routine);
        const std::vector<uint32_t> want(out.begin() + static_cast<std::ptrdiff_t>(at),
                                         out.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        const std::vector<uint32_t> got = run(c.routine, c.words);
        // The count goes up only on a mismatch, and only the first ten are printed. With 25
        // mismatches there are ten messages, and the final check reports 25.
        if (!agree(got, want) && mismatches++ < 10) {
            ADD_FAILURE() << "routine " << c.routine << " first word 0x" << std::hex << c.words[0];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace brx::match::test
