// The camera: the patch routine's perspective, view and product with the
// aspect ratio the host hook answers, the frame's normalisation, the two
// routines it ends with, and the patch image as a game start maps it.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/camera.h"
#include "game/engine/camera_patch.h"
#include "game/engine/frame_records.h"
#include "game/engine/scene.h"
#include "game/engine/scene_records.h"
#include "game/system_library/addresses.h"
#include "game/system_library/matrix_kit.h"
#include "matrix_fixture.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "trig_fixture.h"
#include "xlate/overlays.h"

namespace brx::test {

namespace {

using namespace brx::engine;
using xlate::test::CallArgs;
using xlate::test::sx;

// Float arguments travel in integer registers and stack words as their bit patterns. Comparing
// results through it is also stricter than ==, since it tells 0.0 from -0.0 and lets two identical
// NaNs match.
uint32_t bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// ---- The host's side of the patch: a stand-in aspect hook ------------------------

struct HookRecord {
    int calls = 0;
    uint32_t offered = 0; // f12 as the patch passed it
    float answer = 0.0f;  // 0: answer with the offer
};
// Global because the hook is reached through a plain function pointer that carries no test state.
// SetUp and the lookup scenario reset it, otherwise counts and a chosen answer would carry over
// into the next use.
HookRecord g_hook;

// Answers like the host and, like any callee may, leaves the caller-saved
// registers and its argument home area changed.
void stand_in_hook(uint8_t* rdram, xlate_context* ctx) {
    g_hook.calls++;
    g_hook.offered = ctx->f12.u32l;
    // Zero is the marker for "answer with the offer", so a test cannot make the hook answer an
    // aspect of 0.
    ctx->f0.fl = g_hook.answer != 0.0f ? g_hook.answer : ctx->f12.fl;
    // Fills r1 to r15, from the assembler temporary through the results, the arguments and t0 to
    // t7. The low word is the register's own number, so a value wrongly kept in a register across
    // the call can be traced back to that register.
    for (unsigned r = 1; r <= 15; r++) {
        xlate::reg(ctx, r) = 0xDEADBEEF00000000ull | r;
    }
    // This is a NaN pattern: arithmetic that still relies on f12 after the hook returns spreads
    // NaN into the perspective, where the bit comparisons catch it.
    ctx->f12.u32l = 0x7F800001;
    // The four words at sp + 0 to sp + 12 belong to the callee under the MIPS calling convention,
    // even though they lie in the caller's frame. An argument the patch parks there does not
    // survive the hook.
    for (uint32_t i = 0; i < 16; i += 4) {
        xlate::wr_u32(rdram, static_cast<uint32_t>(ctx->r29) + i, 0xBADF00D0 + i);
    }
}

// The hook's symbol is registered once per process: a second row for the
// address would be fatal.
void register_stand_in_hook() {
    // The flag belongs to the process, not to one fixture. Both SetUp and start_game come through
    // here, and whichever runs second finds the row already registered.
    static bool registered = false;
    if (!registered) {
        static const xlate::ManualPatchSymbol kSymbols[] = {{kAspectRatioHookSymbol, stand_in_hook}, {0, nullptr}};
        xlate::overlays::register_manual_patch_symbols(kSymbols);
        registered = true;
    }
}

// ---- RDRAM scene ------------------------------------------------------------------

constexpr uint32_t kFrame = 0x800E6380;
constexpr uint32_t kCallerSp = 0x807FFE00;
// The scratch matrices lie 0x40 bytes apart, exactly the 16 floats of 4 bytes each that one matrix
// takes, so a larger object here would run into the next.
constexpr uint32_t kScratchA = 0x80100000;
constexpr uint32_t kScratchB = 0x80100040;
constexpr uint32_t kScratchC = 0x80100080;

struct Point {
    float x, y, z;
};

// Each test gets fresh RDRAM holding just what the camera reads: the trigonometry data, the degree
// factor and the patch image. The functions under test are called directly, without the overlay
// tables, which only the child-process scenarios at the end set up.
class Camera : public testing::Test {
protected:
    void SetUp() override {
        using namespace brx::syslib;
        place_sine_and_cosine(rdram);
        rdram.set_f64(kPerspectiveDegreeFactor, kPi / 180.0);
        // The image has to be in RDRAM before the call even though the function itself is native
        // code, because the default aspect ratio is read from the image's bytes.
        rdram.set_bytes(kCameraPatchAddress, brx_camera_patch_image());
        register_stand_in_hook();
        g_hook = HookRecord{};
        // Words the routine must leave alone around the normalisation.
        rdram.set_words(kFrame, {0x11111111, 0x22222222, 0x33334444});
    }

    // Calls the camera as the overlays do; the routine gives sp back and
    // leaves the caller's stack arguments as they were.
    void place_camera(Point eye, Point target) {
        CallArgs args;
        // The frame pointer comes first as an integer argument, so the convention puts the eye's
        // floats in a1 to a3 as raw bits and not in float registers. The target no longer fits and
        // goes on the stack.
        args.a0 = sx(kFrame);
        args.a1 = sx(bits(eye.x));
        args.a2 = sx(bits(eye.y));
        args.a3 = sx(bits(eye.z));
        args.stack = {bits(target.x), bits(target.y), bits(target.z)};
        args.sp = kCallerSp;
        // The context is made here, not inside the call helper, so that r29 can be inspected after
        // the return.
        xlate_context ctx = xlate::test::make_context(args.sp);
        xlate::test::call(func_80006860, rdram, ctx, args);
        EXPECT_EQ(ctx.r29, sx(kCallerSp)) << "stack pointer not given back";
        // The check starts at sp + 0x10 because the 16 bytes below are the argument home area,
        // which the callee may overwrite. The target's three words follow it.
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_EQ(rdram.u32(kCallerSp + 0x10 + 4 * i), args.stack[i]) << "the caller's stack word " << i;
        }
    }

    Matrix matrix(uint32_t addr) const { return rdram.floats<16>(addr); }
    void set_matrix(uint32_t addr, const Matrix& m) { rdram.set_floats(addr, m); }

    // The view the matrix kit builds for these arguments, into kScratchA.
    Matrix reference_view(Point eye, Point target, Point up) {
        // Same argument layout as place_camera with the up vector as three more stack words, and
        // the destination matrix in a0 in place of the frame. Each call overwrites kScratchA, so
        // the matrix is returned by value before another call can replace it.
        CallArgs args;
        args.a0 = sx(kScratchA);
        args.a1 = sx(bits(eye.x));
        args.a2 = sx(bits(eye.y));
        args.a3 = sx(bits(eye.z));
        args.stack = {bits(target.x), bits(target.y), bits(target.z), bits(up.x), bits(up.y), bits(up.z)};
        xlate::test::call(func_8001C020, rdram, args);
        return matrix(kScratchA);
    }

    xlate::test::Rdram rdram;
};

// a x b, summed in the scene code's order.
Matrix product(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) {
                sum += a[4 * i + k] * b[4 * k + j];
            }
            out[4 * i + j] = sum;
        }
    }
    return out;
}

constexpr Point kTitleEye = {0.0f, 400.0f, 500.0f};
constexpr Point kTitleTarget = {0.0f, 150.0f, 0.0f};

// ---- The patch routine ----------------------------------------------------------------

TEST_F(Camera, DefaultAspectGivesTheGamesPerspectiveViewAndProduct) {
    place_camera(kTitleEye, kTitleTarget);

    EXPECT_EQ(g_hook.calls, 1);
    EXPECT_EQ(g_hook.offered, kDefaultAspectRatioBits) << "the hook is offered the image's 4/3";

    // 33 degrees, 4/3, near 100, far 4000, scale 1.
    const Matrix p = matrix(kPerspectiveMatrix);
    // The vertical scale is the cotangent of half the 33 degree field of view. It passes through
    // the sine and cosine data, hence a tolerance here, while the elements derived from it or from
    // near and far are held to exact bits.
    const float k = p[5];
    EXPECT_NEAR(k, 3.3759434f, 1e-5f) << "cot(16.5 degrees)";
    // The horizontal scale is the vertical one divided by the aspect: 3.3759 / 1.3333 gives about
    // 2.5320. Dividing by the float 4/3 from its stored bits keeps the expected rounding the same
    // as the routine's.
    EXPECT_EQ(bits(p[0]), bits(k / std::bit_cast<float>(kDefaultAspectRatioBits)));
    // With near 100 and far 4000 this is 4100 / -3900, about -1.0513. Element 14 below is 800000 /
    // -3900, about -205.13, with the multiplications grouped in the order that gives the same
    // bits.
    EXPECT_EQ(bits(p[10]), bits((100.0f + 4000.0f) / (100.0f - 4000.0f)));
    EXPECT_EQ(bits(p[11]), bits(-1.0f));
    EXPECT_EQ(bits(p[14]), bits(((2.0f * 100.0f) * 4000.0f) / (100.0f - 4000.0f)));
    // The remaining eleven elements are compared by value, so a negative zero passes here too.
    for (int zero : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) {
        EXPECT_EQ(p[zero], 0.0f) << "element " << zero;
    }

    const Matrix view = matrix(kViewMatrix);
    expect_same_bits(view, reference_view(kTitleEye, kTitleTarget, {0.0f, 1.0f, 0.0f}), "view");
    // The point is a row vector in this layout, so the view stands on the left and is applied
    // first. Swapping the factors gives a different matrix.
    expect_same_bits(matrix(kViewProjectionMatrix), product(view, p), "view x perspective");
}

TEST_F(Camera, DefaultAspectIsReadFromThePatchImage) {
    // The word is changed after SetUp has copied the image. An offer of 1.5 therefore proves that
    // the routine loads the ratio from RDRAM on the call and has no 4/3 built in.
    xlate::write(rdram, kDefaultAspectRatio, 1.5f);
    place_camera(kTitleEye, kTitleTarget);
    EXPECT_EQ(g_hook.offered, bits(1.5f));
}

TEST_F(Camera, AWiderAspectChangesOnlyTheFirstElement) {
    // SetUp left the hook's answer at 0, so this first placement uses the offered 4/3 and serves
    // as the baseline for the second.
    place_camera(kTitleEye, kTitleTarget);
    const Matrix standard = matrix(kPerspectiveMatrix);

    // 16:9 is about 1.7778, so element 0 falls from about 2.532 to 3.3759 / 1.7778, about 1.899.
    // The picture gets wider horizontally and the vertical field of view stays as it was.
    const float wide = 1920.0f / 1080.0f;
    g_hook.answer = wide;
    place_camera(kTitleEye, kTitleTarget);
    const Matrix widened = matrix(kPerspectiveMatrix);

    EXPECT_EQ(bits(widened[0]), bits(widened[5] / wide));
    EXPECT_LT(widened[0], standard[0]);
    for (uint32_t e = 1; e < 16; e++) {
        EXPECT_EQ(bits(widened[e]), bits(standard[e])) << "element [" << e / 4 << "][" << e % 4 << "]";
    }
}

// The usual formula, 131072 / (near + far), contains neither eye nor target: 131072 / 4100 is
// 31.97, cut to 31. The placements cover ordinary, distant and axis-aligned views to show that no
// camera position leaks into it.
TEST_F(Camera, NormalisationIs31WhateverTheEyeAndTarget) {
    const std::pair<Point, Point> placements[] = {
        {kTitleEye, kTitleTarget},
        {{-1200.5f, 35.0f, 9000.0f}, {40.0f, 0.0f, -3.25f}},
        {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}},
        {{1e6f, -1e6f, 2.5e5f}, {-7.0f, 8.0f, 9.0f}},
    };
    for (const auto& [eye, target] : placements) {
        // Overwriting the field before every placement keeps a 31 left by the previous round from
        // passing for a new store.
        xlate::write(rdram, kFrame, FrameRecord::persp_norm, 0xFFFF);
        place_camera(eye, target);
        EXPECT_EQ(xlate::read(rdram, kFrame, FrameRecord::persp_norm), 31)
            << "eye " << eye.x << ", " << eye.y << ", " << eye.z;
        // The neighbouring fields still hold what SetUp wrote. The clear flag is the low half of
        // the third word, 0x33334444, so it reads 0x4444 unless a store was too wide.
        EXPECT_EQ(xlate::read(rdram, kFrame, FrameRecord::framebuffer), 0x11111111u);
        EXPECT_EQ(xlate::read(rdram, kFrame, FrameRecord::next_framebuffer), 0x22222222u);
        EXPECT_EQ(xlate::read(rdram, kFrame, FrameRecord::clear_flag), 0x4444u);
    }
}

// ---- The routines it ends with ------------------------------------------------------

TEST_F(Camera, ProductTakesTheMatricesItIsGivenViewFirst) {
    // The two matrices do not commute, so the test can tell the order of the factors. Element 1 of
    // the product is 3 with the view first and would be 2 with the perspective first.
    const Matrix perspective = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, -1, 0, 0, 5, 0};
    const Matrix view = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    set_matrix(kScratchB, perspective);
    set_matrix(kScratchC, view);

    CallArgs args;
    args.a0 = 0; // the frame is not used
    // The arguments come in the opposite order to the multiplication: the perspective in a1 and
    // the view in a2, yet the result is view x perspective.
    args.a1 = sx(kScratchB);
    args.a2 = sx(kScratchC);
    xlate_context ctx = xlate::test::make_context(args.sp);
    xlate::test::call(func_800016F8, rdram, ctx, args);

    EXPECT_EQ(ctx.r29, sx(args.sp));
    expect_same_bits(matrix(kViewProjectionMatrix), product(view, perspective), "view x perspective");
}

TEST_F(Camera, NormalisationStoreKeepsTheLow16Bits) {
    CallArgs args;
    args.a0 = sx(kFrame);
    // The upper half is set so that a wrong width shows: a 16-bit store leaves 0x0031 in the
    // field, and a wider one would disturb a neighbour checked below.
    args.a1 = sx(0xFFFE0031);
    xlate::test::call(func_80001724, rdram, args);
    EXPECT_EQ(xlate::read(rdram, kFrame, FrameRecord::persp_norm), 0x0031);
    EXPECT_EQ(xlate::read(rdram, kFrame, FrameRecord::next_framebuffer), 0x22222222u);
    EXPECT_EQ(xlate::read(rdram, kFrame, FrameRecord::clear_flag), 0x4444u);
}

// ---- The patch image after a game start ------------------------------------------------

// What the game start does before the game's code runs: the code tables,
// the first megabyte from ROM 0x1000, the patch image.
void start_game(uint8_t* rdram) {
    brx::code::register_code_tables();
    // The image carries a relocation against the manual patch symbols, the entry at 0x44 in the
    // table further down, so the hook is registered before the image is loaded.
    register_stand_in_hook();
    xlate::overlays::init_overlays();
    xlate::overlays::load_overlays(0x1000, kEntryAddress, 0x100000);
    xlate::overlays::load_patch_image(rdram, xlate::kPatchImageAddress);
}

// A googletest expectation that fails in the child does not reach the parent's results. The
// scenarios report through the exit code instead: 1 here fails the parent's check for 0, and the
// message appears in its report.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}
[[noreturn]] void pass() {
    std::exit(0);
}

// Each scenario runs in a child (registration is once per process) and
// names on stderr the first thing it found wrong.
[[noreturn]] void patch_function_is_mapped() {
    xlate::test::Rdram rdram;
    start_game(rdram);
    // The function has to be found under two addresses: the one the game calls, 0x80006860, and
    // the one where the patch image lies in RDRAM.
    if (xlate::get_function(0x80006860) != func_80006860) {
        fail("0x80006860 is not the patch function");
    }
    if (xlate::get_function(kCameraPatchAddress) != func_80006860) {
        fail("0x80801000 is not the patch function");
    }
    const auto patched = xlate::overlays::get_patched_functions();
    const auto it = patched.find(func_80006860);
    // The size check comes first so that a stray second replacement is caught even when the wanted
    // one is present.
    if (patched.size() != 1 || it == patched.end() || it->second.section != 0 || it->second.index != 0) {
        fail("the patch does not replace exactly func_80006860");
    }
    pass();
}

[[noreturn]] void image_and_relocations_are_registered() {
    xlate::test::Rdram rdram;
    start_game(rdram);
    const auto image = xlate::overlays::get_patch_data();
    if (image.size() != 276 ||
        rdram.bytes(kCameraPatchAddress, image.size()) != std::vector<uint8_t>(image.begin(), image.end())) {
        fail("the image in RDRAM is not the 276 registered bytes");
    }
    // 0x3FAAAAAB is the float nearest to 4/3.
    if (rdram.u32(kDefaultAspectRatio.address) != 0x3FAAAAAB) {
        fail("the image does not end with 4/3");
    }
    // Adding 0x80000450 to the last three offsets in section 1 gives 0x8001C020, 0x800016F8 and
    // 0x80001724: the view builder behind reference_view, then the product and the normalisation
    // store tested above.
    const xlate::SectionReloc expected[] = {
        {0x44, 0x8F000084, xlate::kManualPatchSymbolSection, 4},
        {0x88, 0x1B940, 1, 4},
        {0xD4, 0x1BBD0, 1, 4},
        {0xE8, 0x12A8, 1, 4},
        {0xF8, 0x12D4, 1, 4},
    };
    const auto [relocs, count] = xlate::overlays::get_patch_section_relocs(0);
    // Checked before the loop, because the loop runs to the registered count and would read past
    // the expected table if there were more.
    if (count != std::size(expected)) {
        fail("the patch section does not have five relocations");
    }
    for (std::size_t i = 0; i < count; i++) {
        const xlate::SectionReloc& r = relocs[i];
        const xlate::SectionReloc& e = expected[i];
        if (r.offset != e.offset || r.target_offset != e.target_offset || r.target_section != e.target_section ||
            r.type != e.type) {
            fail("a relocation differs");
        }
    }
    // Index 1 lies just past the only section, and the lookup answers it with 0xFFFFFFFF. That
    // shows the table has no second entry.
    if (xlate::overlays::get_patch_section_ram(0) != 0x80801000 || xlate::overlays::get_patch_section_rom(0) != 0 ||
        xlate::overlays::get_patch_section_ram(1) != 0xFFFFFFFF) {
        fail("the patch section table is not the one section at 0x80801000");
    }
    pass();
}

[[noreturn]] void camera_runs_through_the_lookup() {
    xlate::test::Rdram rdram;
    start_game(rdram);
    g_hook = HookRecord{}; // the child inherits what the parent's tests counted
    CallArgs args;
    args.a0 = sx(kFrame);
    args.a1 = sx(bits(kTitleEye.x));
    args.a2 = sx(bits(kTitleEye.y));
    args.a3 = sx(bits(kTitleEye.z));
    args.stack = {bits(kTitleTarget.x), bits(kTitleTarget.y), bits(kTitleTarget.z)};
    // The function comes from the lookup, as it does for the game's own calls. The sine and cosine
    // data are not placed in this scenario, so the matrices are not judged, just the offer and the
    // normalisation, which do not depend on them.
    xlate::test::call(xlate::get_function(0x80006860), rdram, args);
    if (g_hook.calls != 1 || g_hook.offered != kDefaultAspectRatioBits) {
        fail("the hook was not offered the loaded image's 4/3");
    }
    if (xlate::read(rdram, kFrame, FrameRecord::persp_norm) != 31) {
        fail("the frame's normalisation is not 31");
    }
    pass();
}

TEST(CameraPatch, GameCallsReachThePatchFunctionAfterTheGameStart) {
    EXPECT_EXIT(patch_function_is_mapped(), testing::ExitedWithCode(0), "");
}

TEST(CameraPatch, ImageAndRelocationsAreTheRegisteredOnes) {
    EXPECT_EXIT(image_and_relocations_are_registered(), testing::ExitedWithCode(0), "");
}

TEST(CameraPatch, CameraRunsThroughTheGamesLookupAfterTheGameStart) {
    EXPECT_EXIT(camera_runs_through_the_lookup(), testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace brx::test
