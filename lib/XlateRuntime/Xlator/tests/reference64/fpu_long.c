/* round.l, ceil.l and floor.l run for real under qemu-mips64. The o32 CPU of
 * the other references refuses the long formats, so this one is built for
 * n64, freestanding, with its own system calls. Input: per case an operation
 * word, then the operand (a single as one word, a double as two, high first);
 * output: the long result as two words, high first. Operations: 0 round.l.s,
 * 1 round.l.d, 2 ceil.l.s, 3 ceil.l.d, 4 floor.l.s, 5 floor.l.d. */
typedef unsigned int u32;
typedef unsigned long u64;

enum { kRead = 5000, kWrite = 5001, kExit = 5058 };

static long system_call(long number, long a, long b, long c) {
    register long v0 __asm__("$2") = number;
    register long a0 __asm__("$4") = a;
    register long a1 __asm__("$5") = b;
    register long a2 __asm__("$6") = c;
    register long a3 __asm__("$7");
    __asm__ volatile("syscall"
                     : "+r"(v0), "=r"(a3)
                     : "r"(a0), "r"(a1), "r"(a2)
                     : "memory", "$1", "$3", "$8", "$9", "$10", "$11", "$12", "$13", "$14", "$15", "$24", "$25");
    return a3 ? -1 : v0;
}

static void leave(long status) {
    system_call(kExit, status, 0, 0);
    for (;;) {
    }
}

/* 1 when all `size` bytes were read, 0 at the end of the input; a short read ends the program. */
static int read_all(void* out, long size) {
    char* p = out;
    long got = 0;
    while (got < size) {
        long n = system_call(kRead, 0, (long)(p + got), size - got);
        if (n < 0 || (n == 0 && got != 0)) {
            leave(3);
        }
        if (n == 0) {
            return 0;
        }
        got += n;
    }
    return 1;
}

static u32 read_word(void) {
    u32 w;
    if (!read_all(&w, 4)) {
        leave(3);
    }
    return w;
}

#define TO_LONG(name, fmt, type)                                                                                       \
    static u64 name##_l_##fmt(type v) {                                                                                \
        long out;                                                                                                      \
        __asm__ volatile(#name ".l." #fmt " %0,%1" : "=f"(out) : "f"(v));                                              \
        return (u64)out;                                                                                               \
    }
TO_LONG(round, s, float)
TO_LONG(round, d, double)
TO_LONG(ceil, s, float)
TO_LONG(ceil, d, double)
TO_LONG(floor, s, float)
TO_LONG(floor, d, double)

void __start(void) {
    u32 op;
    while (read_all(&op, 4)) {
        union {
            u32 w[2];
            float f;
            double d;
        } in;
        in.w[0] = read_word();
        if (op & 1) {
            in.w[1] = read_word();
        }
        u64 out;
        switch (op) {
            case 0:
                out = round_l_s(in.f);
                break;
            case 1:
                out = round_l_d(in.d);
                break;
            case 2:
                out = ceil_l_s(in.f);
                break;
            case 3:
                out = ceil_l_d(in.d);
                break;
            case 4:
                out = floor_l_s(in.f);
                break;
            case 5:
                out = floor_l_d(in.d);
                break;
            default:
                leave(2);
        }
        if (system_call(kWrite, 1, (long)&out, 8) != 8) {
            leave(3);
        }
    }
    leave(0);
}
