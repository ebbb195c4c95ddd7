/* The scene code's vector, matrix and angle routines in C, run on the
 * console's CPU for comparison with the translated ones.
 *
 * Input: the constants (sine P1..P4, 1/pi, pi high, pi low as doubles and the
 * huge result as a float; the same for the cosine; the quiet NaN; the degree
 * factor as a float; U, P, L, Q as doubles), a routine number, the number of
 * cases, then the cases; each case is answered with its output words. */
#include "sine_cosine.h"

static float degree_factor;
static double wrap_upper, wrap_period, wrap_lower, wrap_step;

static void write_rows(float m[4][4]) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            write_float(m[i][j]);
        }
    }
}

/* The products are grouped by hand because single-precision rounding depends on the grouping: cz *
   sy is rounded before sx or cx multiplies it, and regrouping could change the last bits of an
   output word. */
static void rotation(void) {
    float ax = read_float() * degree_factor;
    float ay = read_float() * degree_factor;
    float az = read_float() * degree_factor;
    float sx = sine(ax), cx = cosine(ax), sy = sine(ay), cy = cosine(ay), sz = sine(az), cz = cosine(az);
    float m[4][4] = {
        {cy * cz, (cz * sy) * sx + sz * cx, sz * sx - (cz * sy) * cx, 0.0f},
        {-sz * cy, cz * cx - (sz * sy) * sx, cz * sx + (sz * sy) * cx, 0.0f},
        {sy, -cy * sx, cy * cx, 0.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
    };
    write_rows(m);
}

/* Gives the layout that rotation has when its x and z angles are zero. */
static void y_rotation(void) {
    float a = read_float() * degree_factor;
    float s = sine(a), c = cosine(a);
    float m[4][4] = {{c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    write_rows(m);
}

/* The third row points away from the second point in the xz plane and the last row is the first
   point. From (0, 0, 0) to (3, y, 4) the length is 5, so ux is 0.6, uz is 0.8 and the third row is
   -0.6, 0, -0.8. */
static void facing(void) {
    float x0 = read_float(), y0 = read_float(), z0 = read_float();
    float x1 = read_float();
    (void)read_float();
    float z1 = read_float();
    float dx = x1 - x0, dz = z1 - z0;
    float e = (float)(1.0 / (double)square_root(dx * dx + dz * dz));
    float ux = dx * e, uz = dz * e;
    /* ux and uz are already near unit length, so o, d and q come out near 1; their rounding still
       reaches the output. */
    float o = 1.0f / square_root(ux * ux + uz * uz);
    float d = (uz * o) * uz + ux * (ux * o);
    float q = d / square_root(d * d);
    float m[4][4] = {
        {-(uz * o), 0.0f, ux, 0.0f}, {0.0f, q, 0.0f, 0.0f}, {-(ux * o), 0.0f, -uz, 0.0f}, {x0, y0, z0, 1.0f}};
    write_rows(m);
}

/* Fills in the inverse directly, with no general inversion. With near 1 and far 3, twice is 6 and
   the last column ends in -1/3 and 2/3, so a row vector of depth -1 gives z/w = -1 and depth 1
   gives -3. */
static void inverse_perspective(void) {
    float fovy = read_float(), aspect = read_float(), znear = read_float(), zfar = read_float();
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float h = (fovy * degree_factor) * 0.5f;
    float t = sine(h) / cosine(h);
    float twice = (2.0f * znear) * zfar;
    m[0][0] = aspect * t;
    m[1][1] = t;
    m[2][2] = 0.0f;
    m[2][3] = (znear - zfar) / twice;
    m[3][2] = -1.0f;
    m[3][3] = (znear + zfar) / twice;
    write_rows(m);
}

static void read_matrix(float m[4][4]) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            m[i][j] = read_float();
        }
    }
}

/* The point is a column, so the translation is the fourth column; the fourth row is read but
   unused. */
static void column_transform(void) {
    float m[4][4];
    read_matrix(m);
    float x = read_float(), y = read_float(), z = read_float();
    for (int r = 0; r < 3; r++) {
        write_float(((m[r][1] * y + m[r][0] * x) + m[r][2] * z) + m[r][3]);
    }
}

/* The point is a row, so the translation is the fourth row; y feeds both sums, but just x and z
   are answered. */
static void row_transform(void) {
    float m[4][4];
    read_matrix(m);
    float x = read_float(), y = read_float(), z = read_float();
    write_float(((m[1][0] * y + m[0][0] * x) + m[2][0] * z) + m[3][0]);
    write_float(((m[1][2] * y + m[0][2] * x) + m[2][2] * z) + m[3][2]);
}

/* The upper limit is kept and the lower one is not: with limits 180 and -180 and steps of 360, 180
   stays and -180 becomes 180. NaN fails the comparisons and returns unchanged. */
static float wrap(float x) {
    if (x >= 0.0f) {
        while ((double)x > wrap_upper) {
            x = (float)((double)x - wrap_period);
        }
    } else {
        while ((double)x <= wrap_lower) {
            x = (float)((double)x + wrap_step);
        }
    }
    return x;
}

static void angle_wrap(void) {
    write_float(wrap(read_float()));
}

/* The second angle minus the first: with the same limits, 170 then -170 gives -340, which wraps to
   20. */
static void angle_difference(void) {
    float a = read_float();
    float b = read_float();
    write_float(wrap(b - a));
}

int main(void) {
    read_trig(&sine_k);
    read_trig(&cosine_k);
    quiet_nan = read_float();
    degree_factor = read_float();
    wrap_upper = read_double();
    wrap_period = read_double();
    wrap_lower = read_double();
    wrap_step = read_double();
    static void (*const routines[])(void) = {rotation,         y_rotation,    facing,     inverse_perspective,
                                             column_transform, row_transform, angle_wrap, angle_difference};
    uint32_t routine = read_word();
    uint32_t cases = read_word();
    /* Must come before the loop, which indexes the table with this number. */
    if (routine >= sizeof routines / sizeof routines[0]) {
        reference_fail("unknown routine");
    }
    for (uint32_t i = 0; i < cases; i++) {
        routines[routine]();
    }
    return reference_finish();
}
