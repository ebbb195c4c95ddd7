/* The match's curved path in C, run on the console's CPU for comparison with
 * the translated routines: the control points and frame count of a path
 * around a participant, then its positions frame by frame.
 *
 * Input: the half-turn factor and divisor (doubles), the sine's and the
 * cosine's constants, the quiet NaN, the arctangent's reflections, its result
 * on the negative x axis and its quarter turns (as the geometry reference
 * reads them), the 19 speed factors (floats). Then cases until the end: the
 * positions of A (around) and B (travelling) and the target C (x, z floats)
 * and a count of frames to follow (word), answered with the control points
 * P0, P1, P2 (x, z), the frame count (word), the step of t, and x, z of B
 * after each frame followed. */
#include "match_geometry.h"
#include "reference_io.h"

static float speed[19];

static void toward(float fx, float fz, float tx, float tz, float* distance, int* h) {
    float dx = tx - fx, dz = tz - fz;
    *distance = length(dx, dz);
    *h = heading(dx, dz);
}

static void path_case(void) {
    float ax = read_float(), az = read_float(), bx = read_float(), bz = read_float();
    float cx = read_float(), cz = read_float();
    int follow = (int)read_word();
    float db, dc, e1, e2;
    int hb, hc, g1, g2;
    toward(ax, az, bx, bz, &db, &hb);
    toward(ax, az, cx, cz, &dc, &hc);
    int d = fold(hb, hc);
    int middle = wrap(hc + d / 2);
    float p[3][2];
    offset_of(ax, az, 0.0f, (db + dc) / 2.0f, middle, &p[1][0], &p[1][1]);
    toward(p[1][0], p[1][1], bx, bz, &e1, &g1);
    offset_of(bx, bz, 0.0f, e1, g1, &p[0][0], &p[0][1]);
    toward(p[1][0], p[1][1], cx, cz, &e2, &g2);
    offset_of(cx, cz, 0.0f, e2, g2, &p[2][0], &p[2][1]);
    int k = absolute(fold(g1 + 2048, g2)) / 113;
    float frames = (float)((double)((e1 + e2) * speed[k]) / 6.0);
    float step = (float)(1.0 / (double)frames);
    for (int i = 0; i < 3; i++) {
        write_float(p[i][0]);
        write_float(p[i][1]);
    }
    write_word((uint32_t)(int16_t)(int)((double)frames + 1.0));
    write_float(step);
    float t = 0.0f;
    for (int f = 0; f < follow; f++) {
        if (t >= 1.0f) {
            t = 1.0f;
        }
        float w[3];
        curve_weights(t, w);
        write_float(p[1][0] * w[1] + p[0][0] * w[0] + p[2][0] * w[2]);
        write_float(p[1][1] * w[1] + p[0][1] * w[0] + p[2][1] * w[2]);
        if (t < 1.0f) {
            t = t + step;
        }
    }
}

int main(void) {
    uint32_t w;
    factor = read_double();
    divisor = read_double();
    read_angle_constants();
    for (int k = 0; k < 19; k++) {
        speed[k] = read_float();
    }
    while (next_word(&w)) {
        if (w != 2) {
            fprintf(stderr, "reference: unknown routine %u\n", (unsigned)w);
            exit(2);
        }
        path_case();
    }
    return reference_finish();
}
