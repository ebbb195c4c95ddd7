/* A code mod for the packer's round trip: a switch that becomes a jump table
   (unless built without them), function pointers in data, bss, a 64-bit
   division through the compiler's helpers, an import and an own event. */
extern void* xlate_alloc(unsigned size);
extern void frame_done(int frame);

typedef int (*op_t)(int);

static int twice(int x) {
    return x * 2;
}
static int thrice(int x) {
    return x * 3;
}

op_t ops[2] = {twice, thrice};
int counter;
long long total;

int pick(int which, int x) {
    switch (which) {
        case 0:
            return x + 1;
        case 1:
            return x - 7;
        case 2:
            return x * 5;
        case 3:
            return x ^ 0x55;
        case 4:
            return x << 3;
        case 5:
            return x >> 2;
        case 6:
            return ~x;
        default:
            return ops[which & 1](x);
    }
}

long long divide(long long a, long long b) {
    total += a;
    return a / b;
}

void* make(unsigned n) {
    counter++;
    frame_done((int)n);
    return xlate_alloc(n);
}

void on_frame(int frame) {
    counter += frame;
}

int entry_hook(void) {
    return counter;
}
