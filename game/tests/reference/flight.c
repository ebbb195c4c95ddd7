/* The aim and the flight step of the edge and flying moves in C, run on the
 * console's CPU for comparison with the translated routines: the same single
 * and double precision steps over the game's geometry.
 *
 * Input: the half-turn factor and divisor (doubles), the angle constants
 * (match_geometry.h), the four side heading tables at 0x800E7030, 0x800E7040,
 * 0x800E7050 and 0x800E7060 (four words each), the two point tables of move
 * 177 (with the side bit first; four {x, z} floats each) and the rise of the
 * high jumps (double). Then cases until the end, each a routine word and its
 * arguments, answered with its results:
 *   0 aim: action, move, arena side, target side, heading, side bit, reach
 *     factor, move parameter B, window first, last, flag word B (words), the
 *     mover's point (x, z) and the target point (x, z) (floats) -> heading,
 *     flight bits, frames, flag word B (words), landing x, z and height step
 *     (floats, the step the case's own when no high jump)
 *   1 flight step: action, frame, window first, last, frames left (words),
 *     contact point (x, z), landing (x, z), position (x, y, z), height step
 *     (floats) -> frames left (word), flight vector x, z, position x, y, z and
 *     contact point x, z (floats) */
#include "match_geometry.h"

static int tables[4][4];
static float points[2][4][2];
static double rise;

enum { kDiagonal, kSide, kThrow, kTurn };

static float magnitude(float v) {
    return v < 0.0f ? -v : v;
}

static float side_length(float dx, float dz, int side) {
    return (side & 1) ? magnitude(dx) : magnitude(dz);
}

static int clamped(int h, int base, int w) {
    int e = fold(base, h);
    if (absolute(e) < w + 1) {
        return h;
    }
    return wrap(base + (e < 0 ? w : -w));
}

static int toward_point(int side_bit, int side, float mx, float mz, int h) {
    float qx = points[side_bit ? 0 : 1][side][0], qz = points[side_bit ? 0 : 1][side][1];
    int toward = heading(qx - mx, qz - mz);
    int e = fold(toward, h);
    if (side_bit) {
        if (e > 0) {
            return toward;
        }
        return e < -512 ? wrap(toward + 512) : h;
    }
    if (e < 0) {
        return toward;
    }
    return e > 512 ? wrap(toward - 512) : h;
}

static void aim(void) {
    int action = (int)read_word(), move = (int)read_word(), side = (int)read_word(), target = (int)read_word();
    int own = (int)read_word(), side_bit = (int)read_word(), reach_factor = (int)read_word();
    unsigned b = read_word(), first = read_word(), last = read_word();
    uint32_t flags = read_word();
    float mx = read_float(), mz = read_float(), ox = read_float(), oz = read_float();
    int frames = (int)last - (int)first + 1;
    if (frames < 1) {
        frames = 1;
    }
    unsigned bits = 0;
    float shortest = 0.0f, step_y = 0.0f;
    int high = 0;
    if (action == 0x59 || action == 0x5A) {
        flags = (flags & ~8u) | 0x10;
        shortest = action == 0x59 ? 50.0f : 90.0f;
    } else if (action == 0x5B) {
        flags = (flags & ~8u) | 4;
        shortest = 100.0f;
    } else if (action == 0x5C) {
        shortest = 50.0f;
    } else if (action == 0x5D || action == 0x5F || action == 0x60) {
        flags = (flags & ~8u) | 4;
    } else if (action == 0x5E || action == 0x61) {
        flags = (flags & ~4u) | 0x18;
        step_y = (float)(rise / (double)(float)frames);
        high = 1;
    }
    float dx = ox - mx, dz = oz - mz;
    float d = length(dx, dz);
    int h = heading(dx, dz);
    if (move >= 167 && move <= 169) {
        bits |= 2;
    }
    if (move == 171) {
        bits |= 2;
    }
    if ((move >= 166 && move <= 169) || move == 181) {
        h = clamped(h, tables[kTurn][target], 455);
    } else if ((move >= 170 && move <= 171) || move == 182) {
        h = clamped(h, tables[kThrow][target], 1479);
    } else if (move == 176) {
        d = absolute(fold(h, tables[kDiagonal][side])) >= 1024 ? 50.0f : side_length(dx, dz, side);
        h = wrap(own + 2048);
    } else if (move == 177) {
        h = toward_point(side_bit, side, mx, mz, h);
    } else if (move == 178 || move == 179) {
        d = absolute(fold(h, tables[kSide][side])) >= 1024 ? 100.0f : side_length(dx, dz, side);
        h = own;
    } else if (move == 180) {
        d = absolute(fold(h, tables[kDiagonal][target])) >= 1025 ? side_length(dx, dz, target) : 50.0f;
        h = tables[kSide][target];
    }
    float limit = (float)(((double)reach_factor / 10.0) * ((double)b * 2.0));
    if (d >= limit) {
        d = limit;
        bits |= 1;
    }
    if (d <= shortest) {
        d = shortest;
    }
    float u = to_unit(h);
    write_word((uint32_t)h);
    write_word(bits);
    write_word((uint32_t)frames);
    write_word(flags);
    write_float(mx + d * sine(u));
    write_float(mz + d * cosine(u));
    write_float(high ? step_y : -1.0f);
}

static void flight_step(void) {
    int action = (int)read_word(), frame = (int)read_word();
    unsigned first = read_word(), last = read_word();
    int left = (int)read_word();
    float cx = read_float(), cz = read_float(), lx = read_float(), lz = read_float();
    float px = read_float(), py = read_float(), pz = read_float(), sy = read_float();
    float sx = 0.0f, sz = 0.0f;
    if ((int)first <= frame && (unsigned)(frame & 0xFFFF) <= last) {
        float dx = lx - cx, dz = lz - cz;
        float step = length(dx, dz) / (float)(left > 0 ? left : 1);
        float u = to_unit(heading(dx, dz));
        sx = step * sine(u);
        sz = step * cosine(u);
        px = px + sx;
        pz = pz + sz;
        cx = cx + sx;
        cz = cz + sz;
        if (action == 0x5E || action == 0x61) {
            py = py + sy;
        }
        left = left - 1;
    }
    write_word((uint32_t)left);
    write_float(sx);
    write_float(sz);
    write_float(px);
    write_float(py);
    write_float(pz);
    write_float(cx);
    write_float(cz);
}

int main(void) {
    uint32_t w;
    factor = read_double();
    divisor = read_double();
    read_angle_constants();
    for (int t = 0; t < 4; t++) {
        for (int k = 0; k < 4; k++) {
            tables[t][k] = (int)read_word();
        }
    }
    for (int t = 0; t < 2; t++) {
        for (int k = 0; k < 4; k++) {
            points[t][k][0] = read_float();
            points[t][k][1] = read_float();
        }
    }
    rise = read_double();
    while (next_word(&w)) {
        if (w == 0) {
            aim();
        } else if (w == 1) {
            flight_step();
        } else {
            fprintf(stderr, "reference: unknown routine %u\n", (unsigned)w);
            exit(2);
        }
    }
    return reference_finish();
}
