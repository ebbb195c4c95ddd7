/* The vector mod's computations, shared by the mod, its qemu-mips driver
   and its offline library: sums over small vectors in integer arithmetic, a
   switch, loops and single and double floats, with a call of the vector
   scale mod's export, written as text lines. Everything is inlined into the
   hooks, so the mod's only functions are its two hooks and its replacement
   of the library's list insert. */
#ifndef VECTOR_LINES_H
#define VECTOR_LINES_H

#define VECTOR_STEP static inline __attribute__((always_inline))

int vector_scale(int value, int numerator, int shift);

enum { kLength = 8, kTextSize = 1024 };

/* The physical voices the entry hook asks of the library open, in place of
   the boot's 36: the open makes as many and links each into its free list. */
enum { kHookedVoices = 20 };

static const int kWhole[kLength] = {3, -7, 12, 0x7FFF, -0x8000, 5, 99, -1};
static const float kSingles[kLength] = {1.5f, -2.25f, 3.0e7f, 0.1f, -0.0f, 1.0e-30f, 7.75f, -123.5f};
static const double kDoubles[4] = {2.5, -1.0e100, 3.141592653589793, 1.0e-300};

struct Text {
    char* bytes;
    unsigned used;
};

/* The lines of either hook fit kTextSize bytes well. (With a bound on the
   text here the compiler would test the inlined strings against an address
   past the mod's sections, which a mod's relocations cannot name.) */
VECTOR_STEP void put(struct Text* text, const char* s) {
    while (*s != '\0') {
        text->bytes[text->used++] = *s++;
    }
}

VECTOR_STEP void put_hex(struct Text* text, unsigned value) {
    char digits[9];
    for (int i = 7; i >= 0; i--) {
        digits[i] = "0123456789abcdef"[value & 15];
        value >>= 4;
    }
    digits[8] = '\0';
    put(text, digits);
}

VECTOR_STEP void line(struct Text* text, const char* name, unsigned value) {
    put(text, "vector: ");
    put(text, name);
    put(text, " ");
    put_hex(text, value);
    put(text, "\n");
}

VECTOR_STEP unsigned float_bits(float f) {
    union {
        float f;
        unsigned u;
    } v = {f};
    return v.u;
}

VECTOR_STEP unsigned long long double_bits(double d) {
    union {
        double d;
        unsigned long long u;
    } v = {d};
    return v.u;
}

/* Enough cases for a jump table where the build allows one; what could
   overflow is done unsigned, so both compilers agree. */
VECTOR_STEP int step(int kind, int x) {
    switch (kind) {
        case 0:
            return (int)((unsigned)x + 17);
        case 1:
            return (int)((unsigned)x * 0xFFFFFFFDu);
        case 2:
            return x >> 2;
        case 3:
            return (int)((unsigned)x >> 3);
        case 4:
            return x ^ 0x5A5A;
        case 5:
            return x / 7;
        case 6:
            return x % 5;
        case 7:
            return ~x & 0xFFFF;
        default:
            return (int)(0u - (unsigned)x);
    }
}

VECTOR_STEP void integer_lines(struct Text* text, int factor) {
    int dot = 0;
    unsigned mix = 0x12345678;
    for (int i = 0; i < kLength; i++) {
        dot += kWhole[i] * kWhole[kLength - 1 - i];
        mix = (mix << 5 | mix >> 27) ^ (unsigned)kWhole[i];
    }
    line(text, "dot", (unsigned)dot);
    line(text, "mix", mix);
    int walked = 1;
    for (int i = 0; i < 20; i++) {
        walked = step(i % 9, (int)((unsigned)walked + (unsigned)kWhole[i % kLength]));
    }
    line(text, "steps", (unsigned)walked);
    long long wide = (long long)kWhole[3] * kWhole[4] * factor;
    line(text, "wide.hi", (unsigned)(wide >> 32));
    line(text, "wide.lo", (unsigned)wide);
    unsigned collatz = 27, count = 0;
    while (collatz != 1) {
        collatz = (collatz & 1) != 0 ? collatz * 3 + 1 : collatz / 2;
        count++;
    }
    line(text, "collatz", count);
    line(text, "scaled", (unsigned)vector_scale(dot, factor, 3));
}

VECTOR_STEP void float_lines(struct Text* text, int factor) {
    float sum = 0.0f, product = 1.0f, largest = kSingles[0];
    for (int i = 0; i < kLength; i++) {
        sum += kSingles[i] * (float)(i + factor);
        product *= kSingles[i] != 0.0f ? kSingles[i] : 1.0f;
        largest = kSingles[i] > largest ? kSingles[i] : largest;
    }
    line(text, "fsum", float_bits(sum));
    line(text, "fproduct", float_bits(product));
    line(text, "fmax", float_bits(largest));
    line(text, "fquot", float_bits(kSingles[2] / kSingles[3]));
    line(text, "ftrunc", (unsigned)(int)(sum * 0.5f));
    double total = 0.0;
    for (int i = 0; i < 4; i++) {
        total = total * 0.5 + kDoubles[i] / (double)(i + 1);
    }
    const unsigned long long bits = double_bits(total);
    line(text, "dsum.hi", (unsigned)(bits >> 32));
    line(text, "dsum.lo", (unsigned)bits);
    line(text, "dsingle", float_bits((float)kDoubles[2]));
    line(text, "dless", kDoubles[1] < kDoubles[3] ? 1u : 0u);
}

VECTOR_STEP void entry_lines(struct Text* text, int factor) {
    line(text, "factor", (unsigned)factor);
    integer_lines(text, factor);
    float_lines(text, factor);
}

VECTOR_STEP void return_lines(struct Text* text, int factor, int entries, int returns) {
    line(text, "returned", (unsigned)(entries * 16 + returns) * (unsigned)factor);
}

/* What the game did with the entry hook's write, as the return hook sees it;
   outside the lines qemu-mips is compared with, as no game runs there. */
VECTOR_STEP void game_line(struct Text* text, int links_in_open) {
    put(text, "vector-game: voices linked by the replaced insert during the open ");
    put_hex(text, (unsigned)links_in_open);
    put(text, "\n");
}

#endif
