/* The match's float geometry in C, run on the console's CPU for comparison
 * with the translated routines: the same single and double precision steps
 * and truncations.
 *
 * Input: the half-turn factor and divisor and the four reach terms
 * (doubles), the sine's and the cosine's constants (seven doubles and the
 * huge result each), the quiet NaN, the arctangent's reflections above 1 and
 * below -1 (doubles), its result on the negative x axis (float) and its
 * quarter turns (doubles). Then cases until the end, each a routine word and
 * its arguments, answered with its results:
 *   0 angle to the sine's unit: angle (word) -> float
 *   1 sine's unit to angle: float -> word
 *   2 heading and length of (x, z): two floats -> heading word, length float
 *   3 vector of an angle and length: angle, length -> x, z
 *   4 planar relations of B to A: A, B (x, y, z) -> floor (dx, distance, dz,
 *     heading), x-y (dx, dy, distance, angle), y-z (distance, dy, dz, angle)
 *     and the sector of the floor heading
 *   5 facing code: a's point (x, z) and heading, b's point and heading -> code
 *   6 rotated offset: base (x, z), offset (x, z), angle -> x, z
 *   7 reach radius: A, B (x, y, z), heading -> float
 *   8 curve weights: t -> three floats */
#include "match_geometry.h"

static double reach_terms[4];

static void relations(void) {
    float a[3], b[3];
    for (int i = 0; i < 3; i++) {
        a[i] = read_float();
    }
    for (int i = 0; i < 3; i++) {
        b[i] = read_float();
    }
    float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    int h = heading(dx, dz);
    write_float(dx);
    write_float(length(dx, dz));
    write_float(dz);
    write_word((uint32_t)h);
    write_float(dx);
    write_float(dy);
    write_float(length(dx, dy));
    write_word((uint32_t)heading(dx, dy));
    write_float(length(dy, dz));
    write_float(dy);
    write_float(dz);
    write_word((uint32_t)heading(dy, dz));
    write_word((uint32_t)(((h + 4352) / 512) & 7));
}

static void facing(void) {
    float ax = read_float(), az = read_float();
    int ah = (int)read_word();
    float bx = read_float(), bz = read_float();
    int bh = (int)read_word();
    int h = heading(bx - ax, bz - az);
    int code = absolute(fold(ah, h)) <= 1024 ? 1 : 2;
    code |= absolute(fold(bh, wrap(h + 2048))) <= 1024 ? 4 : 8;
    write_word((uint32_t)code);
}

static void reach(void) {
    float a[3], b[3];
    for (int i = 0; i < 3; i++) {
        a[i] = read_float();
    }
    for (int i = 0; i < 3; i++) {
        b[i] = read_float();
    }
    int h = (int)read_word();
    float vx = b[0] - a[0], vz = b[2] - a[2];
    float lx, lz;
    offset_of(0.0f, 0.0f, vx, vz, fold(0, h), &lx, &lz);
    float m = lz / lx;
    float m2 = m * m;
    float x2 = (float)(reach_terms[1] / ((double)m2 + reach_terms[0]));
    float z2 = (float)((1.0 - (double)x2 / reach_terms[2]) * reach_terms[3]);
    write_float(square_root(x2 + z2));
}

static void one_case(uint32_t routine) {
    if (routine == 0) {
        write_float(to_unit((int)read_word()));
    } else if (routine == 1) {
        write_word((uint32_t)to_angle(read_float()));
    } else if (routine == 2) {
        float x = read_float(), z = read_float();
        write_word((uint32_t)heading(x, z));
        write_float(length(x, z));
    } else if (routine == 3) {
        int angle = (int)read_word();
        float d = read_float();
        float u = to_unit(angle);
        write_float(d * sine(u));
        write_float(d * cosine(u));
    } else if (routine == 4) {
        relations();
    } else if (routine == 5) {
        facing();
    } else if (routine == 6) {
        float bx = read_float(), bz = read_float(), ox = read_float(), oz = read_float();
        float x, z;
        offset_of(bx, bz, ox, oz, (int)read_word(), &x, &z);
        write_float(x);
        write_float(z);
    } else if (routine == 7) {
        reach();
    } else if (routine == 8) {
        float w[3];
        curve_weights(read_float(), w);
        write_float(w[0]);
        write_float(w[1]);
        write_float(w[2]);
    } else {
        fprintf(stderr, "reference: unknown routine %u\n", (unsigned)routine);
        exit(2);
    }
}

int main(void) {
    uint32_t w;
    factor = read_double();
    divisor = read_double();
    for (int i = 0; i < 4; i++) {
        reach_terms[i] = read_double();
    }
    read_angle_constants();
    while (next_word(&w)) {
        one_case(w);
    }
    return reference_finish();
}
