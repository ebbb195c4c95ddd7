/* The ring ropes' rebound from a contact point and their per-frame motion in
 * C, run on the console's CPU for comparison with the translated ones.
 *
 * Input: the rebound factor W, the kind-7 damping, the rest threshold and the
 * damping (doubles), the three resting heights (floats), the number of cases,
 * then per case an operation word and a rope state (kind, frames as words;
 * along, vertical, outward, vertical target, outward target, vertical step,
 * outward step as floats). Operation 0 is a rebound and is followed by its
 * set, rope, kind, frames (words) and along, outward, height (floats);
 * operation 1 is one frame of motion. Output per case: the state after it. */
#include "reference_io.h"

struct rope {
    int32_t kind, frames;
    float along, vertical, outward, vertical_target, outward_target, vertical_step, outward_step;
};

static double rebound, bulge_damping, rest, damping;
static float heights[3];

static void read_state(struct rope* r) {
    r->kind = (int32_t)read_word();
    r->frames = (int32_t)read_word();
    r->along = read_float();
    r->vertical = read_float();
    r->outward = read_float();
    r->vertical_target = read_float();
    r->outward_target = read_float();
    r->vertical_step = read_float();
    r->outward_step = read_float();
}

static void write_state(const struct rope* r) {
    write_word((uint32_t)r->kind);
    write_word((uint32_t)r->frames);
    write_float(r->along);
    write_float(r->vertical);
    write_float(r->outward);
    write_float(r->vertical_target);
    write_float(r->outward_target);
    write_float(r->vertical_step);
    write_float(r->outward_step);
}

static double magnitude(float f) {
    return f < 0.0f ? -(double)f : (double)f;
}

static void do_rebound(struct rope* r) {
    uint32_t set = read_word();
    uint32_t rope = read_word();
    int16_t kind = (int16_t)read_word();
    int16_t frames = (int16_t)read_word();
    float along = read_float();
    float outward = read_float();
    float height = read_float();
    if (set < 2) {
        along = -along;
    }
    if (along < -180.0f)
        along = -180.0f;
    if (along > 180.0f)
        along = 180.0f;
    r->along = along;
    r->vertical = height - heights[rope];
    r->outward = outward - 230.0f;
    if (frames != 0) {
        r->vertical_target = (float)((double)(-r->vertical) * rebound);
        r->outward_target = (float)((double)(-r->outward) * rebound);
        r->vertical_step = (r->vertical_target - r->vertical) / (float)frames;
        r->outward_step = (r->outward_target - r->outward) / (float)frames;
    } else {
        r->vertical_step = 0.0f;
        r->outward_step = 0.0f;
    }
    r->kind = kind;
    r->frames = frames;
}

static void do_motion(struct rope* r) {
    r->frames = (int16_t)(r->frames - 1);
    if (r->vertical_step != 0.0f) {
        r->vertical = r->vertical + r->vertical_step;
        if (r->frames < 1) {
            r->vertical_target = (float)(-(double)r->vertical_target * damping);
            if (magnitude(r->vertical_target) >= rest) {
                r->vertical_step = (r->vertical_target - r->vertical) / 6.0f;
            } else {
                r->vertical = r->vertical_target = r->vertical_step = 0.0f;
                if (r->outward_step == 0.0f)
                    r->kind = 0;
            }
        }
    }
    if (r->outward_step != 0.0f) {
        r->outward = r->outward + r->outward_step;
        if (r->frames < 1) {
            int bulge = r->kind == 7;
            r->outward_target = (float)(-(double)r->outward_target * (bulge ? bulge_damping : damping));
            if (magnitude(r->outward_target) < rest) {
                r->outward = r->outward_target = r->outward_step = 0.0f;
                if (r->vertical_step == 0.0f)
                    r->kind = 0;
            } else {
                r->outward_step = (r->outward_target - r->outward) / (bulge ? 13.0f : 6.0f);
            }
        }
    }
    if (r->frames < 1) {
        if (r->kind == 7) {
            r->frames = 13;
            if (r->outward_target > 0.0f)
                r->kind = 6;
        } else {
            r->frames = 6;
        }
    }
}

int main(void) {
    rebound = read_double();
    bulge_damping = read_double();
    rest = read_double();
    damping = read_double();
    for (int i = 0; i < 3; i++)
        heights[i] = read_float();
    uint32_t count = read_word();
    for (uint32_t c = 0; c < count; c++) {
        uint32_t op = read_word();
        struct rope r;
        read_state(&r);
        if (op == 0) {
            do_rebound(&r);
        } else {
            do_motion(&r);
        }
        write_state(&r);
    }
    return reference_finish();
}
