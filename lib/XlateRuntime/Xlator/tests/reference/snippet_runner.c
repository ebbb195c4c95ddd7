/* Runs short instruction sequences for real, one case at a time, between a
 * load and a dump of every register. Input per case: the word count n (1 to
 * 8), n instruction words, a mask of the general registers that hold
 * addresses in the test's memory window, 32 general registers, HI, LO, 32
 * float registers, FCR31 and the window's 8 words. Output: the same state
 * after the instructions (without count, words and mask). The window sits
 * at guest address 0x80001000 for the test; masked registers are moved onto
 * the buffer here and back. Registers 26, 27 (the runner's own) and 29 are
 * never loaded. The FPU runs with FR 0. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>

enum { kWindow = 0x80001000u, kWindowWords = 8, kMaxWords = 8 };

struct State {
    uint32_t gpr[32];
    uint32_t hi, lo;
    uint32_t fpr[32];
    uint32_t fcr31;
    uint32_t save_gpr[32];
    uint32_t save_fpr[32];
    uint32_t save_fcr31;
};

enum {
    kGpr = offsetof(struct State, gpr),
    kHi = offsetof(struct State, hi),
    kLo = offsetof(struct State, lo),
    kFpr = offsetof(struct State, fpr),
    kFcr = offsetof(struct State, fcr31),
    kSaveGpr = offsetof(struct State, save_gpr),
    kSaveFpr = offsetof(struct State, save_fpr),
    kSaveFcr = offsetof(struct State, save_fcr31),
};

enum { kBase = 26, kTemp = 27 };

static uint32_t* out_at;

static void put(uint32_t w) {
    *out_at++ = w;
}
static uint32_t lw(int rt, int off) {
    return 0x8C000000u | kBase << 21 | (uint32_t)rt << 16 | (uint16_t)off;
}
static uint32_t sw(int rt, int off) {
    return 0xAC000000u | kBase << 21 | (uint32_t)rt << 16 | (uint16_t)off;
}
static uint32_t lwc1(int ft, int off) {
    return 0xC4000000u | kBase << 21 | (uint32_t)ft << 16 | (uint16_t)off;
}
static uint32_t swc1(int ft, int off) {
    return 0xE4000000u | kBase << 21 | (uint32_t)ft << 16 | (uint16_t)off;
}
static uint32_t cfc1(int rt) {
    return 0x44400000u | (uint32_t)rt << 16 | 31u << 11;
}
static uint32_t ctc1(int rt) {
    return 0x44C00000u | (uint32_t)rt << 16 | 31u << 11;
}

/* The registers a case may use. */
static int test_register(int r) {
    return r != 0 && r != kBase && r != kTemp && r != 29;
}

static uint32_t read_word(void) {
    unsigned char b[4];
    if (fread(b, 1, 4, stdin) != 4) {
        fprintf(stderr, "snippet runner: input ends inside a case\n");
        exit(3);
    }
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
}

static void write_word(uint32_t w) {
    unsigned char b[4] = {(unsigned char)(w >> 24), (unsigned char)(w >> 16), (unsigned char)(w >> 8),
                          (unsigned char)w};
    if (fwrite(b, 1, 4, stdout) != 4) {
        exit(3);
    }
}

static void build(uint32_t* code, const uint32_t* words, uint32_t count) {
    out_at = code;
    put(0x00800021u | kBase << 11); /* addu k0, a0, $0 */
    for (int r = 1; r < 32; ++r) {
        if (r != kBase && r != kTemp) {
            put(sw(r, kSaveGpr + 4 * r));
        }
    }
    for (int f = 0; f < 32; ++f) {
        put(swc1(f, kSaveFpr + 4 * f));
    }
    put(cfc1(kTemp));
    put(sw(kTemp, kSaveFcr));
    put(lw(kTemp, kHi));
    put(0x00000011u | kTemp << 21); /* mthi */
    put(lw(kTemp, kLo));
    put(0x00000013u | kTemp << 21); /* mtlo */
    put(lw(kTemp, kFcr));
    put(ctc1(kTemp));
    for (int f = 0; f < 32; ++f) {
        put(lwc1(f, kFpr + 4 * f));
    }
    for (int r = 1; r < 32; ++r) {
        if (test_register(r)) {
            put(lw(r, kGpr + 4 * r));
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        put(words[i]);
    }
    for (int r = 1; r < 32; ++r) {
        if (test_register(r)) {
            put(sw(r, kGpr + 4 * r));
        }
    }
    for (int f = 0; f < 32; ++f) {
        put(swc1(f, kFpr + 4 * f));
    }
    put(0x00000010u | kTemp << 11); /* mfhi */
    put(sw(kTemp, kHi));
    put(0x00000012u | kTemp << 11); /* mflo */
    put(sw(kTemp, kLo));
    put(cfc1(kTemp));
    put(sw(kTemp, kFcr));
    put(lw(kTemp, kSaveFcr));
    put(ctc1(kTemp));
    for (int f = 0; f < 32; ++f) {
        put(lwc1(f, kSaveFpr + 4 * f));
    }
    for (int r = 1; r < 32; ++r) {
        if (r != kBase && r != kTemp) {
            put(lw(r, kSaveGpr + 4 * r));
        }
    }
    put(0x03E00008u); /* jr ra */
    put(0);
}

int main(void) {
    /* The console's FPU pairs registers (FR 0); the program may start with FR 1. */
    if (prctl(PR_SET_FP_MODE, 0, 0, 0, 0) != 0 || prctl(PR_GET_FP_MODE, 0, 0, 0, 0) != 0) {
        return 5;
    }
    static union {
        uint64_t align;
        unsigned char bytes[4 * kWindowWords];
    } window;
    uint32_t* code = mmap(NULL, 65536, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (code == MAP_FAILED) {
        return 4;
    }
    const uint32_t bias = (uint32_t)(uintptr_t)window.bytes - kWindow;
    unsigned char first[4];
    while (fread(first, 1, 4, stdin) == 4) {
        const uint32_t count = (uint32_t)first[0] << 24 | (uint32_t)first[1] << 16 | (uint32_t)first[2] << 8 | first[3];
        if (count == 0 || count > kMaxWords) {
            return 2;
        }
        uint32_t words[kMaxWords];
        for (uint32_t i = 0; i < count; ++i) {
            words[i] = read_word();
        }
        const uint32_t mask = read_word();
        struct State state;
        memset(&state, 0, sizeof state);
        for (int r = 0; r < 32; ++r) {
            state.gpr[r] = read_word() + ((mask >> r & 1) ? bias : 0);
        }
        state.hi = read_word();
        state.lo = read_word();
        for (int f = 0; f < 32; ++f) {
            state.fpr[f] = read_word();
        }
        state.fcr31 = read_word();
        for (int i = 0; i < kWindowWords; ++i) {
            const uint32_t w = read_word();
            memcpy(window.bytes + 4 * i, &w, 4); /* the host is big-endian too */
        }
        build(code, words, count);
        __builtin___clear_cache((char*)code, (char*)out_at);
        ((void (*)(struct State*))code)(&state);
        for (int r = 0; r < 32; ++r) {
            write_word(state.gpr[r] - ((mask >> r & 1) ? bias : 0));
        }
        write_word(state.hi);
        write_word(state.lo);
        for (int f = 0; f < 32; ++f) {
            write_word(state.fpr[f]);
        }
        write_word(state.fcr31);
        for (int i = 0; i < kWindowWords; ++i) {
            uint32_t w;
            memcpy(&w, window.bytes + 4 * i, 4);
            write_word(w);
        }
    }
    return 0;
}
