/* The matrix kit in C, run on the console's CPU for comparison with the
 * translated routines.
 *
 * Input: the data constants (below, in this order), a routine number, the
 * number of cases, then the cases. Each case is answered with its output
 * words; the layouts are listed beside the routines.
 *
 * Constants: sine P1..P4, 1/pi, pi high, pi low (doubles), sine's huge result
 * (float); the same for the cosine; the quiet NaN (float); the perspective
 * factor (double); the rotation and position factors (floats). */
#include "sine_cosine.h"

static double perspective_factor;
static float rotation_factor, position_factor;

static void identity(float* m) {
    for (int i = 0; i < 16; i++) {
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
}

static void write_matrix(const float* m) {
    for (int i = 0; i < 16; i++) {
        write_float(m[i]);
    }
}

static void read_floats(float* out, int count) {
    for (int i = 0; i < count; i++) {
        out[i] = read_float();
    }
}

typedef struct {
    float sr, cr, sp, cp, sh, ch;
} Angles;

static Angles angle_terms(float roll, float pitch, float heading) {
    Angles a;
    a.sr = sine(roll);
    a.cr = cosine(roll);
    a.sp = sine(pitch);
    a.cp = cosine(pitch);
    a.sh = sine(heading);
    a.ch = cosine(heading);
    return a;
}

/* Rows 0 to 2, columns 0 to 2, row-major. */
static void rotation_terms(const Angles* a, float r[9]) {
    r[0] = a->cp * a->ch;
    r[1] = a->cp * a->sh;
    r[2] = -a->sp;
    r[3] = (a->sr * a->sp) * a->ch - a->cr * a->sh;
    r[4] = (a->sr * a->sp) * a->sh + a->cr * a->ch;
    r[5] = a->sr * a->cp;
    r[6] = a->sr * a->sh + (a->cr * a->sp) * a->ch;
    r[7] = (a->cr * a->sp) * a->sh - a->sr * a->ch;
    r[8] = a->cr * a->cp;
}

/* 1: float matrix in (16), fixed matrix out (16). */
static void float_to_fixed(void) {
    float m[16];
    read_floats(m, 16);
    uint32_t high[8], low[8];
    for (int w = 0; w < 8; w++) {
        uint32_t e1 = (uint32_t)(int32_t)(m[2 * w] * 65536.0f);
        uint32_t e2 = (uint32_t)(int32_t)(m[2 * w + 1] * 65536.0f);
        high[w] = (e1 & 0xFFFF0000u) | (e2 >> 16);
        low[w] = (e1 << 16) | (e2 & 0xFFFFu);
    }
    for (int w = 0; w < 8; w++) {
        write_word(high[w]);
    }
    for (int w = 0; w < 8; w++) {
        write_word(low[w]);
    }
}

/* 2: fixed matrix in (16), float matrix out (16). */
static void fixed_to_float(void) {
    uint32_t words[16];
    read_words(words, 16);
    for (int w = 0; w < 8; w++) {
        int32_t e1 = (int32_t)((words[w] & 0xFFFF0000u) | (words[8 + w] >> 16));
        int32_t e2 = (int32_t)((words[w] << 16) | (words[8 + w] & 0xFFFFu));
        write_float((float)e1 / 65536.0f);
        write_float((float)e2 / 65536.0f);
    }
}

/* 3: A (16), B (16) in; A x B out (16). */
static void product(void) {
    float a[16], b[16], r[16];
    read_floats(a, 16);
    read_floats(b, 16);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            float t = 0.0f;
            for (int k = 0; k < 4; k++) {
                t = t + a[4 * i + k] * b[4 * k + j];
            }
            r[4 * i + j] = t;
        }
    }
    write_matrix(r);
}

/* 4: M (16), x, y, z in; x', y', z' out. */
static void transform_point(void) {
    float m[16], p[3];
    read_floats(m, 16);
    read_floats(p, 3);
    for (int j = 0; j < 3; j++) {
        write_float(((p[0] * m[j] + p[1] * m[4 + j]) + p[2] * m[8 + j]) + m[12 + j]);
    }
}

/* 5: x, y, z in and out. */
static void normalise(void) {
    float v[3];
    read_floats(v, 3);
    float m = 1.0f / square_root((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]);
    for (int i = 0; i < 3; i++) {
        write_float(v[i] * m);
    }
}

/* 6: roll, pitch, heading in; matrix out. */
static void rotation(void) {
    float in[3], m[16], r[9];
    read_floats(in, 3);
    Angles a = angle_terms(in[0] * rotation_factor, in[1] * rotation_factor, in[2] * rotation_factor);
    rotation_terms(&a, r);
    identity(m);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            m[4 * i + j] = r[3 * i + j];
        }
    }
    write_matrix(m);
}

/* 7: roll, pitch, heading, s, x, y, z in; matrix out. */
static void position(void) {
    float in[7], m[16], r[9];
    read_floats(in, 7);
    Angles a = angle_terms(in[0] * position_factor, in[1] * position_factor, in[2] * position_factor);
    rotation_terms(&a, r);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            m[4 * i + j] = r[3 * i + j] * in[3];
        }
        m[4 * i + 3] = 0.0f;
    }
    m[12] = in[4];
    m[13] = in[5];
    m[14] = in[6];
    m[15] = 1.0f;
    write_matrix(m);
}

static void scale3(float* v, float f) {
    v[0] = v[0] * f;
    v[1] = v[1] * f;
    v[2] = v[2] * f;
}

static float length(const float* v) { return square_root((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]); }

/* 8: eye, target, up (9) in; matrix out. */
static void view(void) {
    float in[9], m[16], l[3], r[3], u[3];
    read_floats(in, 9);
    const float* e = in;
    identity(m);
    for (int i = 0; i < 3; i++) {
        l[i] = in[3 + i] - e[i];
        u[i] = in[6 + i];
    }
    scale3(l, (float)(-1.0 / (double)length(l)));
    r[0] = u[1] * l[2] - u[2] * l[1];
    r[1] = u[2] * l[0] - u[0] * l[2];
    r[2] = u[0] * l[1] - u[1] * l[0];
    scale3(r, (float)(1.0 / (double)length(r)));
    u[0] = l[1] * r[2] - l[2] * r[1];
    u[1] = l[2] * r[0] - l[0] * r[2];
    u[2] = l[0] * r[1] - l[1] * r[0];
    scale3(u, (float)(1.0 / (double)length(u)));
    for (int i = 0; i < 3; i++) {
        m[4 * i + 0] = r[i];
        m[4 * i + 1] = u[i];
        m[4 * i + 2] = l[i];
        m[4 * i + 3] = 0.0f;
    }
    m[12] = -((e[0] * r[0] + e[1] * r[1]) + e[2] * r[2]);
    m[13] = -((e[0] * u[0] + e[1] * u[1]) + e[2] * u[2]);
    m[14] = -((e[0] * l[0] + e[1] * l[1]) + e[2] * l[2]);
    m[15] = 1.0f;
    write_matrix(m);
}

/* 9: fovy, aspect, near, far, scale in; matrix and the normalisation value
 * (one word) out. */
static void perspective(void) {
    float in[5], m[16];
    read_floats(in, 5);
    float fovy = in[0], aspect = in[1], znear = in[2], zfar = in[3], scale = in[4];
    identity(m);
    fovy = (float)(perspective_factor * (double)fovy);
    float c = cosine(fovy / 2.0f);
    float k = c / sine(fovy / 2.0f);
    m[0] = k / aspect;
    m[5] = k;
    m[10] = (znear + zfar) / (znear - zfar);
    m[11] = -1.0f;
    m[14] = ((2.0f * znear) * zfar) / (znear - zfar);
    m[15] = 0.0f;
    for (int i = 0; i < 16; i++) {
        m[i] = m[i] * scale;
    }
    write_matrix(m);
    double sum = (double)(znear + zfar);
    uint16_t value = 0xFFFF;
    if (!(sum <= 2.0)) {
        value = (uint16_t)(int32_t)(131072.0 / sum);
        if (value == 0) {
            value = 1;
        }
    }
    write_word(value);
}

/* 10: left, right, bottom, top, near, far, scale in; matrix out. */
static void orthographic(void) {
    float in[7], m[16];
    read_floats(in, 7);
    float l = in[0], r = in[1], b = in[2], t = in[3], n = in[4], f = in[5], scale = in[6];
    identity(m);
    m[0] = 2.0f / (r - l);
    m[5] = 2.0f / (t - b);
    m[10] = -2.0f / (f - n);
    m[12] = -(l + r) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = 1.0f;
    for (int i = 0; i < 16; i++) {
        m[i] = m[i] * scale;
    }
    write_matrix(m);
}

int main(void) {
    read_trig(&sine_k);
    read_trig(&cosine_k);
    quiet_nan = read_float();
    perspective_factor = read_double();
    rotation_factor = read_float();
    position_factor = read_float();

    static void (*const routines[])(void) = {float_to_fixed, fixed_to_float, product, transform_point, normalise,
                                            rotation,       position,       view,    perspective,     orthographic};
    uint32_t routine = read_word();
    if (routine < 1 || routine > sizeof routines / sizeof routines[0]) {
        reference_fail("unknown routine number");
    }
    uint32_t cases = read_word();
    for (uint32_t c = 0; c < cases; c++) {
        routines[routine - 1]();
    }
    uint32_t extra;
    if (next_word(&extra)) {
        reference_fail("input goes on after the last case");
    }
    return reference_finish();
}
