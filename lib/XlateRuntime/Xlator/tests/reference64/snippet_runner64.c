/* The 64-bit instructions run for real under qemu-mips64, one case at a time
 * between a load and a dump of every general register. Built for n64,
 * freestanding, with its own system calls, like fpu_long.c. Input per case
 * (words, high first for doublewords): the word count n (1 to 8), n
 * instruction words, a mask of the registers that hold addresses in the
 * test's memory window, 32 registers, HI and LO as doublewords, then the
 * window's 8 words. Output: the registers, HI, LO and the window after the
 * instructions. The window is at 0xFFFFFFFF80001000 for the test; masked
 * registers are moved onto the buffer here and back. Registers 26, 27 (the
 * runner's own) and 29 are never loaded. */
typedef unsigned int u32;
typedef unsigned long u64;

enum { kRead = 5000, kWrite = 5001, kMmap = 5009, kExit = 5058, kCacheFlush = 5197 };
enum { kWindowWords = 8, kMaxWords = 8, kBase = 26, kTemp = 27 };
static const u64 kWindow = 0xFFFFFFFF80001000ul;

struct State {
    u64 gpr[32];
    u64 hi, lo;
    u64 save_gpr[32];
};
enum { kGpr = 0, kHi = 256, kLo = 264, kSaveGpr = 272 };

static long system_call(long number, long a, long b, long c, long d, long e, long f) {
    register long v0 __asm__("$2") = number;
    register long a0 __asm__("$4") = a;
    register long a1 __asm__("$5") = b;
    register long a2 __asm__("$6") = c;
    register long a3 __asm__("$7") = d;
    register long a4 __asm__("$8") = e;
    register long a5 __asm__("$9") = f;
    __asm__ volatile("syscall"
                     : "+r"(v0), "+r"(a3)
                     : "r"(a0), "r"(a1), "r"(a2), "r"(a4), "r"(a5)
                     : "memory", "$1", "$3", "$10", "$11", "$12", "$13", "$14", "$15", "$24", "$25");
    return a3 ? -1 : v0;
}

static void leave(long status) {
    system_call(kExit, status, 0, 0, 0, 0, 0);
    for (;;) {
    }
}

static int read_all(void* out, long size) {
    char* p = out;
    long got = 0;
    while (got < size) {
        long n = system_call(kRead, 0, (long)(p + got), size - got, 0, 0, 0);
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

static u64 read_dword(void) {
    u64 high = read_word();
    return high << 32 | read_word();
}

static void write_bytes(const void* p, long size) {
    if (system_call(kWrite, 1, (long)p, size, 0, 0, 0) != size) {
        leave(3);
    }
}

static u32* out_at;

static void put(u32 w) {
    *out_at++ = w;
}
static u32 ld(int rt, int off) {
    return 0xDC000000u | kBase << 21 | (u32)rt << 16 | (unsigned short)off;
}
static u32 sd(int rt, int off) {
    return 0xFC000000u | kBase << 21 | (u32)rt << 16 | (unsigned short)off;
}
static int test_register(int r) {
    return r != 0 && r != kBase && r != kTemp && r != 29;
}

static void build(u32* code, const u32* words, u32 count) {
    out_at = code;
    put(0x0080002Du | kBase << 11); /* daddu k0, a0, $0 */
    for (int r = 1; r < 32; ++r) {
        if (r != kBase && r != kTemp) {
            put(sd(r, kSaveGpr + 8 * r));
        }
    }
    put(ld(kTemp, kHi));
    put(0x00000011u | kTemp << 21); /* mthi */
    put(ld(kTemp, kLo));
    put(0x00000013u | kTemp << 21); /* mtlo */
    for (int r = 1; r < 32; ++r) {
        if (test_register(r)) {
            put(ld(r, kGpr + 8 * r));
        }
    }
    for (u32 i = 0; i < count; ++i) {
        put(words[i]);
    }
    for (int r = 1; r < 32; ++r) {
        if (test_register(r)) {
            put(sd(r, kGpr + 8 * r));
        }
    }
    put(0x00000010u | kTemp << 11); /* mfhi */
    put(sd(kTemp, kHi));
    put(0x00000012u | kTemp << 11); /* mflo */
    put(sd(kTemp, kLo));
    for (int r = 1; r < 32; ++r) {
        if (r != kBase && r != kTemp) {
            put(ld(r, kSaveGpr + 8 * r));
        }
    }
    put(0x03E00008u); /* jr ra */
    put(0);
}

void __start(void) {
    static union {
        u64 align;
        u32 words[kWindowWords];
    } window;
    static struct State state;
    long code_at = system_call(kMmap, 0, 65536, 7, 0x802, -1, 0); /* read, write, execute; private anonymous */
    if (code_at == -1) {
        leave(4);
    }
    u32* code = (u32*)code_at;
    const u64 bias = (u64)window.words - kWindow;
    u32 count;
    while (read_all(&count, 4)) {
        if (count == 0 || count > kMaxWords) {
            leave(2);
        }
        u32 words[kMaxWords];
        for (u32 i = 0; i < count; ++i) {
            words[i] = read_word();
        }
        const u32 mask = read_word();
        for (int r = 0; r < 32; ++r) {
            state.gpr[r] = read_dword() + ((mask >> r & 1) ? bias : 0);
        }
        state.hi = read_dword();
        state.lo = read_dword();
        for (int i = 0; i < kWindowWords; ++i) {
            window.words[i] = read_word(); /* the host is big-endian too */
        }
        build(code, words, count);
        system_call(kCacheFlush, (long)code, (long)((char*)out_at - (char*)code), 3, 0, 0, 0);
        ((void (*)(struct State*))code)(&state);
        for (int r = 0; r < 32; ++r) {
            const u64 v = state.gpr[r] - ((mask >> r & 1) ? bias : 0);
            write_bytes(&v, 8);
        }
        write_bytes(&state.hi, 8);
        write_bytes(&state.lo, 8);
        write_bytes(window.words, 4 * kWindowWords);
    }
    leave(0);
}
