// The scene code's small float routines: vectors, rotations and translations
// from angles in degrees, the yaw-only facing matrix, the inverse perspective,
// the two point transforms and the angle wrap. Sines, cosines and square
// roots are the system library's; the scene's degree factor and the wrap
// bounds are the game's data.
#include "game/engine/scene_math.h"

#include <cstdint>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/vector_records.h"
#include "game/rom_data.h"
#include "game/system_library/matrix_kit.h"
#include "game/system_library/trigonometry.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using brx::syslib::matrix_element;

namespace {

void set_element(uint8_t* rdram, uint32_t m, uint32_t row, uint32_t column, float v) {
    xlate::wr_f32(rdram, m + matrix_element(row, column), v);
}
float element(const uint8_t* rdram, uint32_t m, uint32_t row, uint32_t column) {
    return xlate::rd_f32(rdram, m + matrix_element(row, column));
}

float call_float(uint8_t* rdram, xlate_context* ctx, xlate_func_t* fn, float x) {
    ctx->f12.fl = x;
    fn(rdram, ctx);
    return ctx->f0.fl;
}
float sine(uint8_t* rdram, xlate_context* ctx, float x) {
    return call_float(rdram, ctx, func_8001C970, x);
}
float cosine(uint8_t* rdram, xlate_context* ctx, float x) {
    return call_float(rdram, ctx, func_8001CB30, x);
}
float square_root(uint8_t* rdram, xlate_context* ctx, float x) {
    return call_float(rdram, ctx, func_80013BF0, x);
}

float degree_factor(const uint8_t* rdram) {
    return xlate::rd_f32(rdram, rom::kSceneDegreeFactor.address);
}

void write_rows(uint8_t* rdram, uint32_t m, const float (&rows)[4][4]) {
    for (uint32_t i = 0; i < 4; i++) {
        for (uint32_t j = 0; j < 4; j++) {
            set_element(rdram, m, i, j, rows[i][j]);
        }
    }
}

} // namespace

// Left empty in the game; callers still reach them.
extern "C" void func_80005AD0(uint8_t* /*rdram*/, xlate_context* /*ctx*/) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005AD0, 0x10, func_80005AD0);

extern "C" void func_80009140(uint8_t* /*rdram*/, xlate_context* /*ctx*/) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80009140, 0x18, func_80009140);

extern "C" void func_80006934(uint8_t* rdram, xlate_context* ctx) {
    engine::write_vec3f(rdram, arg(ctx, 0), {arg_float(ctx, 1), arg_float(ctx, 2), arg_float(ctx, 3)});
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80006934, 0x20, func_80006934);

// Rotation from three angles in degrees; the sines and cosines in the game's
// call order.
extern "C" void func_80008BD0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    const float factor = degree_factor(rdram);
    const float ax = arg_float(ctx, 1) * factor;
    const float ay = arg_float(ctx, 2) * factor;
    const float az = arg_float(ctx, 3) * factor;
    const StackFrame stack(ctx, kCallFrame);
    const float sx = sine(rdram, ctx, ax);
    const float cx = cosine(rdram, ctx, ax);
    const float sy = sine(rdram, ctx, ay);
    const float cy = cosine(rdram, ctx, ay);
    const float sz = sine(rdram, ctx, az);
    const float cz = cosine(rdram, ctx, az);
    const float rows[4][4] = {
        {cy * cz, (cz * sy) * sx + sz * cx, sz * sx - (cz * sy) * cx, 0.0f},
        {-sz * cy, cz * cx - (sz * sy) * sx, cz * sx + (sz * sy) * cx, 0.0f},
        {sy, -cy * sx, cy * cx, 0.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
    };
    write_rows(rdram, m, rows);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80008BD0, 0x164, func_80008BD0);

extern "C" void func_80008D34(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    set_element(rdram, m, 3, 0, arg_float(ctx, 1));
    set_element(rdram, m, 3, 1, arg_float(ctx, 2));
    set_element(rdram, m, 3, 2, arg_float(ctx, 3));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80008D34, 0x20, func_80008D34);

extern "C" void func_80008D54(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    const float a = arg_float(ctx, 1) * degree_factor(rdram);
    const StackFrame stack(ctx, kCallFrame);
    const float s = sine(rdram, ctx, a);
    const float c = cosine(rdram, ctx, a);
    const float rows[4][4] = {
        {c, 0.0f, -s, 0.0f},
        {0.0f, 1.0f, 0.0f, 0.0f},
        {s, 0.0f, c, 0.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
    };
    write_rows(rdram, m, rows);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80008D54, 0x98, func_80008D54);

// Facing matrix: at (x0, y0, z0), turned about the vertical toward (x1, z1).
// Both re-normalisations are the game's; they come out at 1 within a step.
extern "C" void func_80008DEC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    const float x0 = arg_float(ctx, 1);
    const float y0 = arg_float(ctx, 2);
    const float z0 = arg_float(ctx, 3);
    const float x1 = stack_float(rdram, ctx, 0);
    const float z1 = stack_float(rdram, ctx, 2);
    const StackFrame stack(ctx, kCallFrame);
    const float dx = x1 - x0;
    const float dz = z1 - z0;
    const float length = square_root(rdram, ctx, dx * dx + dz * dz);
    const float e = static_cast<float>(1.0 / static_cast<double>(length));
    const float ux = dx * e;
    const float uz = dz * e;
    const float o = 1.0f / square_root(rdram, ctx, ux * ux + uz * uz);
    const float d = (uz * o) * uz + ux * (ux * o);
    const float q = d / square_root(rdram, ctx, d * d);
    const float rows[4][4] = {
        {-(uz * o), 0.0f, ux, 0.0f},
        {0.0f, q, 0.0f, 0.0f},
        {-(ux * o), 0.0f, -uz, 0.0f},
        {x0, y0, z0, 1.0f},
    };
    write_rows(rdram, m, rows);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80008DEC, 0x174, func_80008DEC);

// The inverse of the perspective projection with these parameters, for
// turning screen positions back into view space.
extern "C" void func_80008F60(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    const float fovy = arg_float(ctx, 1);
    const float aspect = arg_float(ctx, 2);
    const float znear = arg_float(ctx, 3);
    const float zfar = stack_float(rdram, ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    call(func_80013310, rdram, ctx, m);
    const float half = (fovy * degree_factor(rdram)) * 0.5f;
    const float s = sine(rdram, ctx, half);
    const float t = s / cosine(rdram, ctx, half);
    const float twice = (2.0f * znear) * zfar;
    set_element(rdram, m, 0, 0, aspect * t);
    set_element(rdram, m, 1, 1, t);
    set_element(rdram, m, 2, 2, 0.0f);
    set_element(rdram, m, 2, 3, (znear - zfar) / twice);
    set_element(rdram, m, 3, 2, -1.0f);
    set_element(rdram, m, 3, 3, (znear + zfar) / twice);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80008F60, 0xC4, func_80008F60);

// The point as a column vector, the translation from column 3.
extern "C" void func_80009024(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    const float x = arg_float(ctx, 1);
    const float y = arg_float(ctx, 2);
    const float z = arg_float(ctx, 3);
    for (uint32_t row = 0; row < 3; row++) {
        const float v =
            ((element(rdram, m, row, 1) * y + element(rdram, m, row, 0) * x) + element(rdram, m, row, 2) * z) +
            element(rdram, m, row, 3);
        xlate::wr_f32(rdram, stack_word(rdram, ctx, row), v);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80009024, 0xA4, func_80009024);

// The point as a row vector; only x and z are kept.
extern "C" void func_800090C8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    const float x = arg_float(ctx, 1);
    const float y = arg_float(ctx, 2);
    const float z = arg_float(ctx, 3);
    const uint32_t out[2] = {stack_word(rdram, ctx, 0), stack_word(rdram, ctx, 1)};
    const uint32_t columns[2] = {0, 2};
    for (uint32_t k = 0; k < 2; k++) {
        const uint32_t c = columns[k];
        const float v = ((element(rdram, m, 1, c) * y + element(rdram, m, 0, c) * x) + element(rdram, m, 2, c) * z) +
                        element(rdram, m, 3, c);
        xlate::wr_f32(rdram, out[k], v);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800090C8, 0x78, func_800090C8);

// Angle wrap: the upper test is strict, the lower one is not. Each step is
// taken in double and rounded back to float.
extern "C" void func_80009158(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t k = rom::kAngleWrapBounds.address;
    const double upper = xlate::rd_f64(rdram, k + 0);
    const double period = xlate::rd_f64(rdram, k + 8);
    const double lower = xlate::rd_f64(rdram, k + 16);
    const double step = xlate::rd_f64(rdram, k + 24);
    float x = ctx->f12.fl;
    if (x >= 0.0f) {
        while (static_cast<double>(x) > upper) {
            x = static_cast<float>(static_cast<double>(x) - period);
        }
    } else {
        while (static_cast<double>(x) <= lower) {
            x = static_cast<float>(static_cast<double>(x) + step);
        }
    }
    ctx->f0.fl = x;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80009158, 0xA4, func_80009158);

extern "C" void func_800091FC(uint8_t* rdram, xlate_context* ctx) {
    const float a = ctx->f12.fl;
    const float b = ctx->f14.fl;
    const StackFrame stack(ctx, kCallFrame);
    ctx->f12.fl = b - a;
    func_80009158(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800091FC, 0x30, func_800091FC);

// Builds a rotation, a placement, a scale and an orthographic projection in
// locals of its own frame and drops them: nothing outside the frame changes
// but the degree-factor statics the kit's builders always leave.
extern "C" void func_80008B0C(uint8_t* rdram, xlate_context* ctx) {
    constexpr uint32_t kOutgoing = kStackArguments + 4 * 4;
    const StackFrame stack(ctx, kOutgoing + 4 * syslib::kMatrixBytes + 8);
    const uint32_t rotation = stack.at(kOutgoing);
    const uint32_t placement = rotation + syslib::kMatrixBytes;
    const uint32_t scale = placement + syslib::kMatrixBytes;
    const uint32_t ortho = scale + syslib::kMatrixBytes;
    const uint32_t zero = float_word(0.0f);
    const uint32_t one = float_word(1.0f);
    call(func_8001C350, rdram, ctx, rotation, zero, zero, zero);
    stack.set_argument(rdram, 0, one);
    stack.set_argument(rdram, 1, zero);
    stack.set_argument(rdram, 2, zero);
    stack.set_argument(rdram, 3, zero);
    call(func_8001C4F0, rdram, ctx, placement, zero, zero, zero);
    call(func_8001C710, rdram, ctx, scale, one, one, one);
    stack.set_argument(rdram, 0, float_word(120.0f));
    stack.set_argument(rdram, 1, float_word(100.0f));
    stack.set_argument(rdram, 2, float_word(4000.0f));
    stack.set_argument(rdram, 3, one);
    call(func_8001C7B0, rdram, ctx, ortho, float_word(-160.0f), float_word(160.0f), float_word(-120.0f));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80008B0C, 0xC4, func_80008B0C);
