// The system library's matrix kit. The game builds every transform here in
// single precision and converts it to the RSP's fixed-point form; the
// fixed-point twins of the builders are in the library but nothing calls them.
#include "game/system_library/matrix_kit.h"

#include <bit>
#include <cstdint>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/rom_data.h"
#include "game/system_library/addresses.h"
#include "game/system_library/trigonometry.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::syslib;

namespace {

// Matrices live in emulated memory, so m is an address there. Row comes first, and points are
// treated as row vectors, which puts a translation in row 3.
float element(const uint8_t* rdram, uint32_t m, uint32_t row, uint32_t column) {
    return xlate::rd_f32(rdram, m + matrix_element(row, column));
}
// Stores straight into emulated memory, so a builder whose result depends on values already in the
// matrix has to read them before it gets here.
void set_element(uint8_t* rdram, uint32_t m, uint32_t row, uint32_t column, float v) {
    xlate::wr_f32(rdram, m + matrix_element(row, column), v);
}

// Follows the game's calling convention for one float: argument in f12, result in f0. The callee
// works on the same ctx as its caller, so the builders copy their own arguments into locals before
// the first call that goes through here.
float call_float(uint8_t* rdram, xlate_context* ctx, xlate_func_t* fn, float x) {
    ctx->f12.fl = x;
    fn(rdram, ctx);
    return ctx->f0.fl;
}
float sine(uint8_t* rdram, xlate_context* ctx, float x) { return call_float(rdram, ctx, func_8001C970, x); }
float cosine(uint8_t* rdram, xlate_context* ctx, float x) { return call_float(rdram, ctx, func_8001CB30, x); }
float square_root(uint8_t* rdram, xlate_context* ctx, float x) { return call_float(rdram, ctx, func_80013BF0, x); }

// Sines and cosines of the three angles, taken in the game's call order.
struct Angles {
    // First letter s or c for sine or cosine, second letter r, p or h for roll, pitch or heading.
    float sr, cr, sp, cp, sh, ch;
};

// The angles must already be multiplied by the caller's degree factor, because nothing is
// converted here.
Angles angle_terms(uint8_t* rdram, xlate_context* ctx, float roll, float pitch, float heading) {
    Angles a{};
    a.sr = sine(rdram, ctx, roll);
    a.cr = cosine(rdram, ctx, roll);
    a.sp = sine(rdram, ctx, pitch);
    a.cp = cosine(rdram, ctx, pitch);
    a.sh = sine(rdram, ctx, heading);
    a.ch = cosine(rdram, ctx, heading);
    return a;
}

// Rows 0 to 2 of the rotation, columns 0 to 2.
struct Rotation {
    float m[3][3];
};

// Equals roll about x, then pitch about y, then heading about z, for row vectors. With a heading
// of 90 degrees and the other angles 0, row 0 becomes (0, 1, 0) and row 1 becomes (-1, 0, 0), so
// the x axis turns onto the y axis.
Rotation rotation_terms(const Angles& a) {
    Rotation r{};
    r.m[0][0] = a.cp * a.ch;
    r.m[0][1] = a.cp * a.sh;
    r.m[0][2] = -a.sp;
    r.m[1][0] = (a.sr * a.sp) * a.ch - a.cr * a.sh;
    r.m[1][1] = (a.sr * a.sp) * a.sh + a.cr * a.ch;
    r.m[1][2] = a.sr * a.cp;
    r.m[2][0] = a.sr * a.sh + (a.cr * a.sp) * a.ch;
    r.m[2][1] = (a.cr * a.sp) * a.sh - a.sr * a.ch;
    r.m[2][2] = a.cr * a.cp;
    return r;
}

// Multiplies the w column as well as the rest, so a projected point keeps its x/w, y/w and z/w.
// What changes is the size of the elements, which matters once they are converted to 16.16.
void scale_all(uint8_t* rdram, uint32_t m, float scale) {
    for (uint32_t i = 0; i < 4; i++) {
        for (uint32_t j = 0; j < 4; j++) {
            set_element(rdram, m, i, j, element(rdram, m, i, j) * scale);
        }
    }
}

// Scales a vector by the reciprocal length the view builder forms in double.
void normalise_by(float& x, float& y, float& z, float factor) {
    x = x * factor;
    y = y * factor;
    z = z * factor;
}

// A fixed-point twin: the float builder fills a 64-byte local of the twin's
// frame from the same arguments (the stack words copied to the twin's own
// outgoing area), and the local is converted into the caller's matrix.
void fixed_twin(uint8_t* rdram, xlate_context* ctx, xlate_func_t* builder, uint32_t stack_words) {
    // Kept in a local because the builder is called with another matrix address in this argument's
    // place, and the conversion at the end still needs the caller's.
    const uint32_t fixed_m = arg(ctx, 0);
    // 16 bytes for the four register arguments plus 4 for each stack word, rounded up to a
    // multiple of 8. Three stack words give 28, rounded to 32; six give 40.
    const uint32_t outgoing = (0x10 + 4 * stack_words + 7) & ~7u;
    // Six is the largest count passed in, by the twin of the view builder. A builder with more
    // stack arguments needs a larger array.
    uint32_t words[6] = {};
    // The caller's stack words have to be read before the new frame is set up, since they are
    // found relative to the caller's stack pointer.
    for (uint32_t k = 0; k < stack_words; k++) {
        words[k] = stack_word(rdram, ctx, k);
    }
    const StackFrame stack(ctx, outgoing + kMatrixBytes + 8);
    const uint32_t local = stack.at(outgoing);
    for (uint32_t k = 0; k < stack_words; k++) {
        stack.set_argument(rdram, k, words[k]);
    }
    // Replaces the first argument alone. The builder takes its other register arguments from what
    // the twin's caller left in ctx, so no step before this call may disturb them.
    call(builder, rdram, ctx, local);
    call(func_80013210, rdram, ctx, local, fixed_m);
}

} // namespace

// Identity: the start of every builder.
extern "C" void func_80013310(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    for (uint32_t i = 0; i < 4; i++) {
        for (uint32_t j = 0; j < 4; j++) {
            set_element(rdram, m, i, j, i == j ? 1.0f : 0.0f);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013310, 0x88, func_80013310);

// Translation: the scene nodes' local matrices start from it.
extern "C" void func_80013170(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    const float x = arg_float(ctx, 1);
    const float y = arg_float(ctx, 2);
    const float z = arg_float(ctx, 3);
    const StackFrame stack(ctx, kCallFrame);
    call(func_80013310, rdram, ctx, m);
    // Row 3 is what func_80013950 adds after weighting rows 0 to 2 by x, y and z. A translation of
    // (5, 0, 0) therefore takes the point (1, 2, 3) to (6, 2, 3).
    set_element(rdram, m, 3, 0, x);
    set_element(rdram, m, 3, 1, y);
    set_element(rdram, m, 3, 2, z);
    set_element(rdram, m, 3, 3, 1.0f);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013170, 0x48, func_80013170);

// Scale along the three axes.
extern "C" void func_8001C710(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    const float x = arg_float(ctx, 1);
    const float y = arg_float(ctx, 2);
    const float z = arg_float(ctx, 3);
    const StackFrame stack(ctx, kCallFrame);
    call(func_80013310, rdram, ctx, m);
    set_element(rdram, m, 0, 0, x);
    set_element(rdram, m, 1, 1, y);
    set_element(rdram, m, 2, 2, z);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001C710, 0x54, func_8001C710);

// Rotation by roll, pitch and heading in degrees.
extern "C" void func_8001C350(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    // The factor is read from memory on each call and also stored to its copy. The position
    // builder below has its own factor and its own copy, so changing one leaves the other as it
    // was.
    const float factor = xlate::rd_f32(rdram, rom::kRotationDegreeFactor.address);
    xlate::write(rdram, kRotationFactorCopy, factor);
    const float roll = arg_float(ctx, 1) * factor;
    const float pitch = arg_float(ctx, 2) * factor;
    const float heading = arg_float(ctx, 3) * factor;
    const StackFrame stack(ctx, kCallFrame);
    const Rotation r = rotation_terms(angle_terms(rdram, ctx, roll, pitch, heading));
    // Supplies row 3 and column 3 as (0, 0, 0, 1); the loop below fills in just the 3 by 3 part.
    call(func_80013310, rdram, ctx, m);
    for (uint32_t i = 0; i < 3; i++) {
        for (uint32_t j = 0; j < 3; j++) {
            set_element(rdram, m, i, j, r.m[i][j]);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001C350, 0x14C, func_8001C350);

// Position: rotation in degrees times a uniform scale, then a translation.
extern "C" void func_8001C4F0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    // The three angles use up the register arguments after the matrix, so the scale and the
    // translation come from the stack, scale first. They are read before this function's own frame
    // is set up.
    const float s = stack_float(rdram, ctx, 0);
    const float x = stack_float(rdram, ctx, 1);
    const float y = stack_float(rdram, ctx, 2);
    const float z = stack_float(rdram, ctx, 3);
    const float factor = xlate::rd_f32(rdram, rom::kPositionDegreeFactor.address);
    xlate::write(rdram, kPositionFactorCopy, factor);
    const float roll = arg_float(ctx, 1) * factor;
    const float pitch = arg_float(ctx, 2) * factor;
    const float heading = arg_float(ctx, 3) * factor;
    const StackFrame stack(ctx, kCallFrame);
    const Rotation r = rotation_terms(angle_terms(rdram, ctx, roll, pitch, heading));
    // Writes all sixteen elements between the loop and the lines after it, so no identity call is
    // needed first. The scale applies to the rotation part and not to the translation: with s = 2,
    // zero angles and a translation of (10, 0, 0), the point (1, 0, 0) goes to (12, 0, 0).
    for (uint32_t i = 0; i < 3; i++) {
        for (uint32_t j = 0; j < 3; j++) {
            set_element(rdram, m, i, j, r.m[i][j] * s);
        }
        set_element(rdram, m, i, 3, 0.0f);
    }
    set_element(rdram, m, 3, 0, x);
    set_element(rdram, m, 3, 1, y);
    set_element(rdram, m, 3, 2, z);
    set_element(rdram, m, 3, 3, 1.0f);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001C4F0, 0x1B0, func_8001C4F0);

// View from an eye towards a target with an up direction: the camera's matrix.
extern "C" void func_8001C020(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    const float ex = arg_float(ctx, 1);
    const float ey = arg_float(ctx, 2);
    const float ez = arg_float(ctx, 3);
    const float tx = stack_float(rdram, ctx, 0);
    const float ty = stack_float(rdram, ctx, 1);
    const float tz = stack_float(rdram, ctx, 2);
    // Not const, because the caller's up direction is later replaced by one perpendicular to the
    // view axis.
    float ux = stack_float(rdram, ctx, 3);
    float uy = stack_float(rdram, ctx, 4);
    float uz = stack_float(rdram, ctx, 5);
    const StackFrame stack(ctx, kCallFrame);

    call(func_80013310, rdram, ctx, m);
    // Eye and target must be different points, or this direction has no length to divide by.
    float lx = tx - ex;
    float ly = ty - ey;
    float lz = tz - ez;

    float n = square_root(rdram, ctx, (lx * lx + ly * ly) + lz * lz);
    // The negative factor turns the axis round to point from the target back to the eye, so the
    // camera looks along negative z. With the eye at (0, 0, 10) and the target at the origin, (0,
    // 0, -10) times -0.1 gives (0, 0, 1).
    normalise_by(lx, ly, lz, static_cast<float>(-1.0 / static_cast<double>(n)));

    // Right axis as up cross view axis: up (0, 1, 0) and view axis (0, 0, 1) give (1, 0, 0). The
    // up direction must not be parallel to the line of sight, because the product would then be
    // zero.
    float rx = uy * lz - uz * ly;
    float ry = uz * lx - ux * lz;
    float rz = ux * ly - uy * lx;
    n = square_root(rdram, ctx, (rx * rx + ry * ry) + rz * rz);
    normalise_by(rx, ry, rz, static_cast<float>(1.0 / static_cast<double>(n)));

    // Recomputes up as view axis cross right axis. The caller's up thus needs neither unit length
    // nor a right angle to the line of sight; it just picks the side that counts as up.
    ux = ly * rz - lz * ry;
    uy = lz * rx - lx * rz;
    uz = lx * ry - ly * rx;
    n = square_root(rdram, ctx, (ux * ux + uy * uy) + uz * uz);
    normalise_by(ux, uy, uz, static_cast<float>(1.0 / static_cast<double>(n)));

    // The axes go into columns, so multiplying a row vector by the matrix takes its dot product
    // with each axis.
    set_element(rdram, m, 0, 0, rx);
    set_element(rdram, m, 1, 0, ry);
    set_element(rdram, m, 2, 0, rz);
    // Minus the eye's dot product with the axis, which moves the eye to the origin. For the eye at
    // (0, 0, 10) looking at the origin, element (3, 2) is -10, so the target ends at z = -10, in
    // front of the camera.
    set_element(rdram, m, 3, 0, -((ex * rx + ey * ry) + ez * rz));
    set_element(rdram, m, 0, 1, ux);
    set_element(rdram, m, 1, 1, uy);
    set_element(rdram, m, 2, 1, uz);
    set_element(rdram, m, 3, 1, -((ex * ux + ey * uy) + ez * uz));
    set_element(rdram, m, 0, 2, lx);
    set_element(rdram, m, 1, 2, ly);
    set_element(rdram, m, 2, 2, lz);
    set_element(rdram, m, 3, 2, -((ex * lx + ey * ly) + ez * lz));
    set_element(rdram, m, 0, 3, 0.0f);
    set_element(rdram, m, 1, 3, 0.0f);
    set_element(rdram, m, 2, 3, 0.0f);
    set_element(rdram, m, 3, 3, 1.0f);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001C020, 0x2B8, func_8001C020);

// Perspective projection; also reports the RSP's perspective normalisation
// value for the near and far planes.
extern "C" void func_8001BD90(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    // Address for the normalisation value, or 0 when the caller doesn't want it.
    const uint32_t norm = arg(ctx, 1);
    float fovy = arg_float(ctx, 2);
    const float aspect = arg_float(ctx, 3);
    const float znear = stack_float(rdram, ctx, 0);
    const float zfar = stack_float(rdram, ctx, 1);
    const float scale = stack_float(rdram, ctx, 2);
    const StackFrame stack(ctx, kCallFrame);

    call(func_80013310, rdram, ctx, m);
    // The product is formed in double and then narrowed to float. fovy is the full vertical angle,
    // halved on the next line.
    fovy = static_cast<float>(xlate::rd_f64(rdram, rom::kPerspectiveDegreeFactor.address) * static_cast<double>(fovy));
    const float half = fovy / 2.0f;
    const float c = cosine(rdram, ctx, half);
    // Cotangent of the half angle: a 90 degree field gives 1, and a narrower field gives a larger
    // value and so a larger image.
    const float k = c / sine(rdram, ctx, half);

    set_element(rdram, m, 0, 0, k / aspect);
    set_element(rdram, m, 1, 1, k);
    // Together with element (3, 2) this maps z = -znear to -1 and z = -zfar to 1 after the
    // division by w. For 10 and 1000, the point at z = -10 gets 10.2 - 20.2 = -10 with w = 10,
    // hence -1. The two planes must differ.
    set_element(rdram, m, 2, 2, (znear + zfar) / (znear - zfar));
    // Makes w equal to -z, the distance in front of the camera. Element (3, 3) must then be
    // cleared, because the identity left a 1 there that would be added to w.
    set_element(rdram, m, 2, 3, -1.0f);
    set_element(rdram, m, 3, 2, ((2.0f * znear) * zfar) / (znear - zfar));
    set_element(rdram, m, 3, 3, 0.0f);
    scale_all(rdram, m, scale);

    if (norm != 0) {
        const double sum = static_cast<double>(znear + zfar);
        uint16_t value = 0xFFFF;
        // Computes 2 / (near + far) as a 16-bit fraction: 10 and 1000 give 131072 / 1010,
        // truncated to 129. A sum of 2 or less would give 65536 or more, or a negative value, and
        // so keeps 0xFFFF. The negated test also sends a NaN sum to the division.
        if (!(sum <= 2.0)) {
            value = static_cast<uint16_t>(xlate::trunc_w(131072.0 / sum));
            // A sum above 131072 truncates to 0; 1 is stored instead, so the reported value is
            // nonzero.
            if (value == 0) {
                value = 1;
            }
        }
        xlate::wr_u16(rdram, norm, value);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001BD90, 0x230, func_8001BD90);

// Orthographic projection: the screen overlays' matrix.
extern "C" void func_8001C7B0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    const float left = arg_float(ctx, 1);
    const float right = arg_float(ctx, 2);
    const float bottom = arg_float(ctx, 3);
    const float top = stack_float(rdram, ctx, 0);
    const float znear = stack_float(rdram, ctx, 1);
    const float zfar = stack_float(rdram, ctx, 2);
    const float scale = stack_float(rdram, ctx, 3);
    const StackFrame stack(ctx, kCallFrame);

    call(func_80013310, rdram, ctx, m);
    // With the offset in row 3 this maps left to -1 and right to 1. For 0 and 320 the factor is
    // 0.00625 and the offset -1, so x = 320 gives 2 - 1 = 1. Opposite bounds must differ on each
    // axis.
    set_element(rdram, m, 0, 0, 2.0f / (right - left));
    // Bottom may be the larger number, as for a screen whose y runs downwards: bottom 240 and top
    // 0 give a negative factor and an offset of 1, so y = 0 maps to 1 and y = 240 to -1.
    set_element(rdram, m, 1, 1, 2.0f / (top - bottom));
    // The sign is negative because the visible range lies along negative z: z = -znear maps to -1
    // and z = -zfar to 1.
    set_element(rdram, m, 2, 2, -2.0f / (zfar - znear));
    set_element(rdram, m, 3, 0, -(left + right) / (right - left));
    set_element(rdram, m, 3, 1, -(top + bottom) / (top - bottom));
    set_element(rdram, m, 3, 2, -(zfar + znear) / (zfar - znear));
    set_element(rdram, m, 3, 3, 1.0f);
    // Leaves w equal to scale instead of 1, so the division by w cancels the factor again.
    scale_all(rdram, m, scale);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001C7B0, 0x154, func_8001C7B0);

// Matrix product into a local first, so the result may be either operand.
extern "C" void func_800139F0(uint8_t* rdram, xlate_context* ctx) {
    // The result is a times b, so for row vectors a acts first. If a scales by 2 and b moves x by
    // 5, x = 1 becomes 7; with the operands swapped it becomes 12.
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const uint32_t r = arg(ctx, 2);
    float product[4][4];
    for (uint32_t i = 0; i < 4; i++) {
        for (uint32_t j = 0; j < 4; j++) {
            float t = 0.0f;
            for (uint32_t k = 0; k < 4; k++) {
                t = t + element(rdram, a, i, k) * element(rdram, b, k, j);
            }
            product[i][j] = t;
        }
    }
    // Nothing is stored until both operands have been read completely.
    for (uint32_t i = 0; i < 4; i++) {
        for (uint32_t j = 0; j < 4; j++) {
            set_element(rdram, r, i, j, product[i][j]);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800139F0, 0x170, func_800139F0);

// A point through a matrix, without the projective column.
extern "C" void func_80013950(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    const float x = arg_float(ctx, 1);
    const float y = arg_float(ctx, 2);
    const float z = arg_float(ctx, 3);
    // There is no division by w, so the result is the full transform just for matrices whose
    // column 3 is (0, 0, 0, 1).
    for (uint32_t j = 0; j < 3; j++) {
        const float v = ((x * element(rdram, m, 0, j) + y * element(rdram, m, 1, j)) + z * element(rdram, m, 2, j)) +
                        element(rdram, m, 3, j);
        // The stack words are the addresses for the three results. Each is stored before the next
        // column is read, so none of them may point into the matrix.
        xlate::wr_f32(rdram, stack_word(rdram, ctx, j), v);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013950, 0xA0, func_80013950);

// Scales the vector at three addresses to length 1.
extern "C" void func_80013B60(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t px = arg(ctx, 0);
    const uint32_t py = arg(ctx, 1);
    const uint32_t pz = arg(ctx, 2);
    // The components have separate addresses and need not be adjacent.
    const float x = xlate::rd_f32(rdram, px);
    const float y = xlate::rd_f32(rdram, py);
    const float z = xlate::rd_f32(rdram, pz);
    const StackFrame stack(ctx, kCallFrame);
    // The vector must not be zero. For (3, 0, 4) the root is 5 and the factor 0.2, which gives
    // (0.6, 0, 0.8).
    const float m = 1.0f / square_root(rdram, ctx, (x * x + y * y) + z * z);
    xlate::wr_f32(rdram, px, x * m);
    xlate::wr_f32(rdram, py, y * m);
    xlate::wr_f32(rdram, pz, z * m);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013B60, 0x90, func_80013B60);

// Float to fixed: each element as 16.16, truncated toward zero; the high
// halves of each row's column pairs go to the first half of the matrix, the
// low halves to the second.
extern "C" void func_80013210(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t mf = arg(ctx, 0);
    const uint32_t m = arg(ctx, 1);
    // Source and destination must not overlap: each pass writes into both halves of the
    // destination while later rows of the source are still unread.
    uint32_t word = m;
    for (uint32_t i = 0; i < 4; i++) {
        for (uint32_t j = 0; j < 4; j += 2) {
            // An element needs to lie from -32768 to just under 32768 to have a 16.16 form. The
            // unsigned type makes the shifts below fill with zeros, so a negative element's sign
            // bits don't spill into its neighbour's half.
            const uint32_t e1 = static_cast<uint32_t>(xlate::trunc_w(element(rdram, mf, i, j) * 65536.0f));
            const uint32_t e2 = static_cast<uint32_t>(xlate::trunc_w(element(rdram, mf, i, j + 1) * 65536.0f));
            // For the pair 1.5 and -0.25 the fixed values are 0x00018000 and 0xFFFFC000, so this
            // word is 0x0001FFFF and the low one 0x8000C000.
            xlate::wr_u32(rdram, word, (e1 & 0xFFFF0000u) | (e2 >> 16));
            xlate::wr_u32(rdram, word + kFixedMatrixLowHalves, (e1 << 16) | (e2 & 0xFFFFu));
            word += 4;
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013210, 0x100, func_80013210);

// Fixed to float, the reverse of the conversion above.
extern "C" void func_800133C8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    const uint32_t mf = arg(ctx, 1);
    uint32_t word = m;
    for (uint32_t i = 0; i < 4; i++) {
        for (uint32_t j = 0; j < 4; j += 2) {
            const uint32_t high = xlate::rd_u32(rdram, word);
            const uint32_t low = xlate::rd_u32(rdram, word + kFixedMatrixLowHalves);
            // The signed type brings negative elements back: 0x0001FFFF and 0x8000C000 give
            // 0x00018000 and 0xFFFFC000, which divide to 1.5 and -0.25.
            const int32_t e1 = static_cast<int32_t>((high & 0xFFFF0000u) | (low >> 16));
            const int32_t e2 = static_cast<int32_t>((high << 16) | (low & 0xFFFFu));
            // The division by a power of two is exact, but turning a 32-bit integer into a float
            // keeps 24 significant bits, so large elements can lose their lowest fraction bits.
            set_element(rdram, mf, i, j, static_cast<float>(e1) / 65536.0f);
            set_element(rdram, mf, i, j + 1, static_cast<float>(e2) / 65536.0f);
            word += 4;
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800133C8, 0xB8, func_800133C8);

// The last argument of this and the later twins must equal the number of stack arguments the float
// builder reads. Identity takes nothing besides the matrix.
extern "C" void func_80013398(uint8_t* rdram, xlate_context* ctx) { fixed_twin(rdram, ctx, func_80013310, 0); }
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013398, 0x30, func_80013398);

// The fixed translation sets up its local itself instead of calling the
// float translation.
extern "C" void func_800131B8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t fixed_m = arg(ctx, 0);
    const float x = arg_float(ctx, 1);
    const float y = arg_float(ctx, 2);
    const float z = arg_float(ctx, 3);
    // 16 bytes for the callees' register arguments, then the 64-byte local matrix at offset 0x10,
    // then 8 spare.
    const StackFrame stack(ctx, 0x10 + kMatrixBytes + 8);
    const uint32_t local = stack.at(0x10);
    call(func_80013310, rdram, ctx, local);
    set_element(rdram, local, 3, 0, x);
    set_element(rdram, local, 3, 1, y);
    set_element(rdram, local, 3, 2, z);
    set_element(rdram, local, 3, 3, 1.0f);
    // Uses the address saved at the start, as the identity call was given the local matrix in its
    // place.
    call(func_80013210, rdram, ctx, local, fixed_m);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800131B8, 0x58, func_800131B8);

extern "C" void func_8001C764(uint8_t* rdram, xlate_context* ctx) { fixed_twin(rdram, ctx, func_8001C710, 0); }
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001C764, 0x4C, func_8001C764);

extern "C" void func_8001C49C(uint8_t* rdram, xlate_context* ctx) { fixed_twin(rdram, ctx, func_8001C350, 0); }
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001C49C, 0x54, func_8001C49C);

// Four stack words: the scale and the three translation components.
extern "C" void func_8001C6A0(uint8_t* rdram, xlate_context* ctx) { fixed_twin(rdram, ctx, func_8001C4F0, 4); }
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001C6A0, 0x70, func_8001C6A0);

// Six stack words: the target and the up direction.
extern "C" void func_8001C2D8(uint8_t* rdram, xlate_context* ctx) { fixed_twin(rdram, ctx, func_8001C020, 6); }
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001C2D8, 0x78, func_8001C2D8);

// Three stack words: near, far and scale. The address for the normalisation value passes through
// in its register, so the float builder writes that value straight to the caller's memory.
extern "C" void func_8001BFC0(uint8_t* rdram, xlate_context* ctx) { fixed_twin(rdram, ctx, func_8001BD90, 3); }
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001BFC0, 0x60, func_8001BFC0);

// Four stack words: top, near, far and scale.
extern "C" void func_8001C904(uint8_t* rdram, xlate_context* ctx) { fixed_twin(rdram, ctx, func_8001C7B0, 4); }
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001C904, 0x6C, func_8001C904);
