/* The match camera's approach step and pair camera in C, run on the console's
 * CPU for comparison with the translated ones: the same single and double
 * precision steps.
 *
 * Input: the routine (word 0), then
 *   0 approach: the snap threshold (double); pairs goal, current (floats)
 *     until the end, each answered with the new current value.
 *   1 pair camera: the snap threshold, one turn, the span factor, the
 *     height-difference limit, the random-shot distance limit, the centring
 *     factor, the swing wrap (upper limit, amount, lower limit, amount), the
 *     swing threshold and the central square's half-width (doubles); the
 *     sine's and the cosine's constants (seven doubles and the huge result
 *     each), the quiet NaN, the arctangent's reflections above 1 and below -1
 *     (doubles), its result on the negative x axis (float) and its quarter
 *     turns (doubles). Then cases until the end: points 0 and 1 (x, y, z),
 *     zoom, current and goal (six floats each), frames in shot, facing
 *     angle, facing from participant 0, last drawn shot, shot, shot held,
 *     the cue, the two animation codes, the two camera modes, the count of
 *     random numbers and the numbers. Each case is answered with zoom,
 *     current, goal, frames in shot, facing angle, facing from participant
 *     0, last drawn shot, shot, shot held, the stored eye and target. */
#include "arctangent.h"
#include "sine_cosine.h"

#define MAX_RANDOMS 16

typedef struct {
    float x, y, z;
} Point;

typedef struct {
    float ex, ey, ez, tx, ty, tz;
} Shot;

static double threshold, turn, span, height_limit, shot_distance, centring, swing_wrap[4], swing_threshold, square_half;
static double reflect[2], quarter[2];
static float negative_x_axis;

/* One case's state: the camera record, the choice words and the answers of
 * the routines the pair camera calls. */
static Point p0, p1;
static float zoom, now[6], goal[6], facing, eye[3], target[3];
static int frames, from_first, last_drawn, shot_word, held, cue, codes[2], modes[2];
static unsigned randoms[MAX_RANDOMS];
static int random_count, next_random;

static float absolute(float v) {
    return v < 0.0f ? -v : v;
}

static float wrap(float a) {
    while ((double)a > turn) {
        a = (float)((double)a - turn);
    }
    while (a < 0.0f) {
        a = (float)((double)a + turn);
    }
    return a;
}

static float approach(float g, float c) {
    float step = (c - g) / 10.0f;
    float size = step < 0.0f ? -step : step;
    return (double)size >= threshold ? c - step : g;
}

static float angle_of(float dx, float dz) {
    return arctangent2(reflect, negative_x_axis, quarter, dx, dz);
}

static float planar(float dx, float dz) {
    return square_root(dx * dx + dz * dz);
}

static int in_square(float x, float z) {
    return (double)absolute(x) < square_half && (double)absolute(z) < square_half;
}

static int next_random_value(void) {
    return next_random < random_count ? (int)randoms[next_random++] : 0;
}

static int draw_shot(void) {
    return next_random_value() % 5 + 7;
}

static float zoom_wanted(float dx, float dy, float dz, Shot* w) {
    float ratio = (span * (double)dx > (double)dz ? dx : dz) / 50.0f;
    if (ratio < 5.0f) {
        return (double)dy < height_limit ? 2.0f : 4.0f;
    }
    if (ratio < 13.0f) {
        return 8.0f;
    }
    w->tx = 0.0f;
    w->ty = 150.0f;
    w->tz = 0.0f;
    return 17.0f;
}

static int animation_shot(int code, float dx, float dz) {
    int s;
    if (code == 9) {
        return next_random_value() % 4 + 15;
    }
    if (code >= 10) {
        return 0;
    }
    do {
        s = draw_shot();
    } while (s == last_drawn);
    last_drawn = s;
    if (code == 8) {
        int m0 = (short)modes[0], m1 = (short)modes[1];
        shot_word = s;
        if (((m0 | m1) & 0x10) == 0) {
            return 0;
        }
        from_first = (m0 & 0x10) != 0;
        facing = angle_of(from_first ? p0.x - p1.x : p1.x - p0.x, -dz);
        return s == 10 ? 13 : s;
    }
    return (double)planar(dx, dz) <= shot_distance ? s : 0;
}

static int choose_shot(float dx, float dz) {
    int code;
    if (cue != 0) {
        int s = cue & 0x3F;
        frames = held && shot_word == s ? frames + 1 : 0;
        held = 1;
        return s;
    }
    code = codes[0] | codes[1];
    if (code == 0) {
        held = 0;
        return 0;
    }
    if (held) {
        frames++;
        return shot_word;
    }
    held = 1;
    frames = 0;
    return animation_shot(code, dx, dz);
}

static float side(float v, float far) {
    return v >= 0.0f ? far : -far;
}

static void set_eye(Shot* w, float x, float y, float z) {
    w->ex = x;
    w->ey = y;
    w->ez = z;
}

static void place_shot(int s, int out, Shot* w) {
    float tx = w->tx, ty = w->ty, tz = w->tz;
    switch (s) {
        case 1:
            set_eye(w, tx - 380.0f, 300.0f, tz + 380.0f);
            break;
        case 2:
            set_eye(w, tx - 600.0f, 500.0f, tz + 600.0f);
            break;
        case 3:
            set_eye(w, tx - 700.0f, 800.0f, tz + 700.0f);
            break;
        case 4:
            set_eye(w, tx - 100.0f, out ? 400.0f : 130.0f, tz + 300.0f);
            break;
        case 5: {
            Shot fixed = {-500.0f, 500.0f, -500.0f, 0.0f, 200.0f, 0.0f};
            *w = fixed;
            now[0] = -500.0f, now[1] = 500.0f, now[2] = -500.0f, now[3] = 0.0f, now[4] = 200.0f, now[5] = 0.0f;
            break;
        }
        case 6:
            set_eye(w, 250.0f, 350.0f, 250.0f);
            break;
        case 7:
            set_eye(w, tx + 100.0f, ty + 300.0f, tz + 200.0f);
            break;
        case 8:
            set_eye(w, tx + 400.0f, out ? 300.0f : 200.0f, tz);
            break;
        case 9:
            set_eye(w, tx - 400.0f, out ? 300.0f : 150.0f, tz + 100.0f);
            break;
        case 10:
            set_eye(w, tx, out ? 400.0f : 130.0f, tz + 300.0f);
            break;
        case 11:
            set_eye(w, tx, out ? 400.0f : 700.0f - ty, tz + 100.0f);
            break;
        case 12:
            if (out) {
                set_eye(w, tx + 10.0f, 400.0f, tz + 100.0f);
                break;
            }
            w->ex = tx + 10.0f;
            w->ey = 180.0f - ty;
            if (w->ey < 60.0f) {
                w->ez = tz + 300.0f - ty;
            } else {
                w->ey = 400.0f;
                w->ez = tz + 100.0f;
            }
            if (frames > 40) {
                shot_word = draw_shot();
            }
            break;
        case 13:
            set_eye(w, tx + 300.0f * sine(facing), out ? 400.0f : 130.0f, tz - 300.0f * cosine(facing));
            break;
        case 14: {
            Shot near = {p1.x, 50.0f - p1.y, 50.0f - p1.z, p1.x, p1.y, 30.0f - p1.z};
            *w = near;
            break;
        }
        case 15:
            if (ty >= 230.0f) {
                set_eye(w, tx + 200.0f, 120.0f, tz + 200.0f);
            } else {
                set_eye(w, tx, 400.0f, tz + 400.0f);
            }
            break;
        case 16:
            set_eye(w, tx, ty + 400.0f, tz + 200.0f);
            break;
        case 17:
            set_eye(w, tz >= 0.0f ? 0.0f : side(tx, 430.0f), 150.0f, tz >= 0.0f ? 430.0f : 0.0f);
            break;
        case 18:
            if (ty >= 230.0f) {
                set_eye(w, side(tx, 430.0f), 600.0f, side(tz, 430.0f));
            } else {
                set_eye(w, side(tx, 480.0f), 120.0f, tz + 150.0f);
            }
            break;
        default:
            if (in_square(tx, tz)) {
                w->tx = (float)((double)tx * centring);
                w->tz = (float)((double)tz * centring);
            }
            set_eye(w, w->tx, 40.0f * zoom + 300.0f, w->tz + 350.0f + 80.0f * zoom);
            break;
    }
}

static float wrapped_difference(float d, const double limits[4]) {
    if ((double)d > limits[0]) {
        return (float)((double)d - limits[1]);
    }
    if ((double)d < limits[2]) {
        return (float)((double)d + limits[3]);
    }
    return d;
}

static void swing(Shot* w) {
    float a_now = wrap(angle_of(now[0] - now[3], now[2] - now[5]));
    float a_new = wrap(angle_of(w->ex - w->tx, w->ez - w->tz));
    float diff = wrapped_difference(a_now - a_new, swing_wrap);
    if ((double)absolute(diff) > swing_threshold) {
        float a = a_new + diff * 0.5f;
        float r = planar(w->ex - w->tx, w->ez - w->tz);
        w->ex = w->tx + r * sine(a);
        w->ez = w->tz + r * cosine(a);
    } else if (a_now != 0.0f && shot_word == 0) {
        shot_word = 19;
    }
}

static void pair_camera(void) {
    float dx = absolute(p0.x - p1.x), dy = absolute(p0.y - p1.y), dz = absolute(p0.z - p1.z);
    Shot w = {0.0f, 0.0f, 0.0f, (p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f, -(p0.z + p1.z) * 0.5f};
    float wanted = zoom_wanted(dx, dy, dz, &w);
    int snap = (cue & 0x80) != 0;
    int out = !in_square(p0.x, p0.z) || !in_square(p1.x, p1.z);
    int k;
    zoom = snap ? wanted : zoom - (zoom - wanted) / 10.0f;
    shot_word = choose_shot(dx, dz);
    place_shot(shot_word, out, &w);
    swing(&w);
    if (shot_word >= 4 || planar(now[0] - w.ex, now[2] - w.ez) >= 80.0f) {
        goal[0] = w.ex, goal[1] = w.ey, goal[2] = w.ez, goal[3] = w.tx, goal[4] = w.ty, goal[5] = w.tz;
    }
    for (k = 0; k < 6; k++) {
        now[k] = snap ? goal[k] : approach(goal[k], now[k]);
    }
    eye[0] = now[0], eye[1] = now[1], eye[2] = -now[2];
    target[0] = now[3], target[1] = now[4], target[2] = -now[5];
}

static void read_floats(float* out, int n) {
    for (int k = 0; k < n; k++) {
        out[k] = read_float();
    }
}

static void write_floats(const float* v, int n) {
    for (int k = 0; k < n; k++) {
        write_float(v[k]);
    }
}

static void read_pair_constants(void) {
    threshold = read_double();
    turn = read_double();
    span = read_double();
    height_limit = read_double();
    shot_distance = read_double();
    centring = read_double();
    for (int k = 0; k < 4; k++) {
        swing_wrap[k] = read_double();
    }
    swing_threshold = read_double();
    square_half = read_double();
    read_trig(&sine_k);
    read_trig(&cosine_k);
    quiet_nan = read_float();
    reflect[0] = read_double();
    reflect[1] = read_double();
    negative_x_axis = read_float();
    quarter[0] = read_double();
    quarter[1] = read_double();
}

static void pair_case(uint32_t first) {
    p0.x = word_to_float(first);
    p0.y = read_float();
    p0.z = read_float();
    p1.x = read_float();
    p1.y = read_float();
    p1.z = read_float();
    zoom = read_float();
    read_floats(now, 6);
    read_floats(goal, 6);
    frames = (int)read_word();
    facing = read_float();
    from_first = (int)read_word();
    last_drawn = (int)read_word();
    shot_word = (int)read_word();
    held = (int)read_word();
    cue = (short)read_word();
    codes[0] = (int)read_word();
    codes[1] = (int)read_word();
    modes[0] = (int)read_word();
    modes[1] = (int)read_word();
    random_count = (int)read_word();
    if (random_count < 0 || random_count > MAX_RANDOMS) {
        reference_fail("too many random numbers");
    }
    read_words(randoms, (size_t)random_count);
    next_random = 0;
    pair_camera();
    write_float(zoom);
    write_floats(now, 6);
    write_floats(goal, 6);
    write_word((uint32_t)frames);
    write_float(facing);
    write_word((uint32_t)from_first);
    write_word((uint32_t)last_drawn);
    write_word((uint32_t)shot_word);
    write_word((uint32_t)held);
    write_floats(eye, 3);
    write_floats(target, 3);
}

int main(void) {
    uint32_t routine = read_word();
    uint32_t w;
    if (routine == 0) {
        threshold = read_double();
        while (next_word(&w)) {
            float g = word_to_float(w);
            write_float(approach(g, read_float()));
        }
    } else if (routine == 1) {
        read_pair_constants();
        while (next_word(&w)) {
            pair_case(w);
        }
    } else {
        fprintf(stderr, "reference: unknown routine %u\n", (unsigned)routine);
        return 2;
    }
    return reference_finish();
}
