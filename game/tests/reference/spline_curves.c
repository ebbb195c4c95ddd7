/* The front end's spline builder and evaluator in C, run on the console's CPU
 * for comparison with the translated ones: the same single and double
 * precision steps.
 *
 * Input: cases until the end; each case is the point count n (4..32), n
 * pairs of value (float) and key time (s32), the count m of times and the m
 * times. Each case is answered with the 32 coefficients (doubles) and the m
 * values (floats). */
#include "reference_io.h"

#define MAX_POINTS 32

static float value[MAX_POINTS];
static int time_of[MAX_POINTS];
static double sigma[MAX_POINTS];

static void build(int n) {
    int h[MAX_POINTS];
    double s[MAX_POINTS], w[MAX_POINTS], d[MAX_POINTS];
    for (int i = 0; i < MAX_POINTS; i++) {
        sigma[i] = 0.0;
    }
    for (int j = 0; j <= n - 3; j++) {
        h[j] = time_of[j + 1] - time_of[j];
        s[j] = (double)((value[j + 1] - value[j]) / (float)h[j]);
    }
    w[1] = (s[1] - s[0]) - sigma[0] * (double)h[0];
    d[1] = (double)(2 * (time_of[2] - time_of[0]));
    for (int j = 1; j <= n - 4; j++) {
        float r = (float)((double)h[j] / d[j]);
        w[j + 1] = (s[j + 1] - s[j]) - w[j] * (double)r;
        d[j + 1] = (double)((float)(2 * (time_of[j + 2] - time_of[j])) - (float)h[j] * r);
    }
    sigma[n - 3] = (w[n - 3] - (double)h[n - 3] * sigma[n - 2]) / d[n - 3];
    for (int j = n - 4; j >= 1; j--) {
        sigma[j] = (w[j] - (double)h[j] * sigma[j + 1]) / d[j];
    }
}

static float evaluate(int n, int t) {
    int lo = 0, hi = n - 1;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (time_of[mid] < t) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    int j = lo > 0 ? lo - 1 : 0;
    double dt = (double)(t - time_of[j]);
    double h = (double)(time_of[j + 1] - time_of[j]);
    double dv = (double)(value[j + 1] - value[j]);
    double m0 = sigma[j], m1 = sigma[j + 1];
    double q = ((m1 - m0) * dt) / h + 3.0 * m0;
    double r = dv / h - (2.0 * m0 + m1) * h + q * dt;
    return (float)((double)value[j] + r * dt);
}

int main(void) {
    uint32_t n;
    while (next_word(&n)) {
        if (n < 4 || n > MAX_POINTS) {
            reference_fail("point count outside 4..32");
        }
        for (uint32_t i = 0; i < n; i++) {
            value[i] = read_float();
            time_of[i] = (int)read_word();
        }
        build((int)n);
        for (int i = 0; i < MAX_POINTS; i++) {
            write_double(sigma[i]);
        }
        uint32_t m = read_word();
        for (uint32_t i = 0; i < m; i++) {
            write_float(evaluate((int)n, (int)read_word()));
        }
    }
    return reference_finish();
}
