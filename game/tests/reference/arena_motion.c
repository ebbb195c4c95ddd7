/* The match's step lengths and body-box correction in C, run on the console's
 * CPU for comparison with the translated routines: the same single and
 * double precision steps.
 *
 * Input: the ten threshold halfwords (as words), the eight step-row floats,
 * the eleven region rectangles (four floats each) and the four open-edge
 * masks of regions 3..6. Then cases until the end, each a routine word and
 * its arguments, answered with its results:
 *   0 step lengths: size class, attribute 3, kind, edge zone (words) ->
 *     the output vector's toward and away floats, the result float
 *   1 body box: flag word B, point mask, edge mask, apply (words), divisor,
 *     position x, z, points 1..19 x, z (floats), the side of point 1 and of
 *     the box centre (words) -> edge bits, position x, z after the shift */
#include "reference_io.h"

static int thresholds[10];
static float rows[8];
static float regions[11][4];
static uint32_t open_edges[4];

static void step_lengths(void) {
    int size_class = (int)read_word();
    int attribute = (int)read_word();
    int kind = (int)read_word();
    int edge = (int)read_word();
    if (size_class < 1 || size_class > 3) {
        size_class = 1;
    }
    int first = size_class == 1 ? 0 : (size_class == 2 ? 2 : 6);
    int row = size_class;
    for (int k = 0; attribute < thresholds[first + k]; k++) {
        row--;
    }
    float toward = rows[2 * row], away = rows[2 * row + 1];
    if (kind == 2) {
        toward = (float)((double)toward * 2.0);
        away = (float)((double)away * 2.0);
    } else if (kind == 3 || kind == 4) {
        toward = 1.5f;
    }
    write_float(toward);
    write_float(away);
    if (edge) {
        if (kind == 0) {
            toward = 3.0f;
        } else if (kind == 2) {
            toward = 12.0f;
        }
    }
    write_float(kind == 5 ? 8.0f : toward);
}

static uint32_t edge_test(const float* allowed, float cx, float cz, float* dx, float* dz) {
    uint32_t bits = 0;
    *dx = 0.0f;
    *dz = 0.0f;
    if (allowed[3] > cx) {
        *dx = allowed[3] - cx;
        bits |= 0x200;
    }
    if (allowed[1] < cx) {
        *dx = allowed[1] - cx;
        bits |= 0x100;
    }
    if (allowed[0] < cz) {
        *dz = allowed[0] - cz;
        bits |= 0x800;
    }
    if (allowed[2] > cz) {
        *dz = allowed[2] - cz;
        bits |= 0x400;
    }
    return bits;
}

static void body_box(void) {
    uint32_t flags = read_word(), points = read_word(), edge_mask = read_word(), apply = read_word();
    float divisor = read_float();
    float x = read_float(), z = read_float();
    float px[20], pz[20];
    for (int c = 1; c < 20; c++) {
        px[c] = read_float();
        pz[c] = read_float();
    }
    int side = (int)read_word(), centre_side = (int)read_word();
    float cx, cz, hx, hz;
    if ((flags & 0x8) && !(flags & 0x4)) {
        cx = x;
        cz = z;
        hx = hz = 0.0f;
    } else {
        float min_x = px[1], max_x = px[1], min_z = pz[1], max_z = pz[1];
        if (points & 2) {
            min_x = (float)((double)min_x - 30.0);
            max_x = (float)((double)max_x + 30.0);
            min_z = (float)((double)min_z - 30.0);
            max_z = (float)((double)max_z + 30.0);
        }
        for (int c = 2; c < 20; c++) {
            if (points & (1u << c)) {
                min_x = px[c] < min_x ? px[c] : min_x;
                max_x = px[c] > max_x ? px[c] : max_x;
                min_z = pz[c] < min_z ? pz[c] : min_z;
                max_z = pz[c] > max_z ? pz[c] : max_z;
            }
        }
        hx = (max_x - min_x) / 2.0f;
        hz = (max_z - min_z) / 2.0f;
        cx = min_x + hx;
        cz = min_z + hz;
    }
    int region = (flags & 0x4) ? 0 : side + ((flags & 0x8) ? 7 : 3);
    float allowed[4] = {regions[region][0] - hz, regions[region][1] - hx, regions[region][2] + hz,
                        regions[region][3] + hx};
    float dx, dz;
    uint32_t bits = edge_test(allowed, cx, cz, &dx, &dz);
    for (int pass = 0; region >= 3 && region <= 6;) {
        uint32_t open = open_edges[region - 3];
        if (!(bits & open)) {
            bits <<= 16;
            break;
        }
        bits = (bits & ~open) << 16;
        if (centre_side + 3 == region) {
            bits |= open;
            break;
        }
        region = centre_side + 3;
        if (++pass >= 2) {
            break;
        }
        bits = edge_test(allowed, cx, cz, &dx, &dz);
    }
    if (apply) {
        uint32_t m = edge_mask == 0 ? 0xF00 : edge_mask;
        m |= m << 16;
        dx = (bits & m & 0x03000300) ? dx / divisor : 0.0f;
        dz = (bits & m & 0x0C000C00) ? dz / divisor : 0.0f;
        x = x + dx;
        z = z + dz;
    }
    write_word(bits);
    write_float(x);
    write_float(z);
}

int main(void) {
    uint32_t w;
    for (int k = 0; k < 10; k++) {
        thresholds[k] = (int)(int16_t)read_word();
    }
    for (int k = 0; k < 8; k++) {
        rows[k] = read_float();
    }
    for (int r = 0; r < 11; r++) {
        for (int k = 0; k < 4; k++) {
            regions[r][k] = read_float();
        }
    }
    for (int k = 0; k < 4; k++) {
        open_edges[k] = read_word();
    }
    while (next_word(&w)) {
        if (w == 0) {
            step_lengths();
        } else if (w == 1) {
            body_box();
        } else {
            fprintf(stderr, "reference: unknown routine %u\n", (unsigned)w);
            exit(2);
        }
    }
    return reference_finish();
}
