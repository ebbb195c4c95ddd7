/* Switch statements as gcc -O2 compiles them: jump tables unless built with
   -fno-jump-tables. The cases do different work so no two labels merge. */
__attribute__((noinline)) int sink(int v) {
    return v * 3 + 1;
}

int dense(int x, int y) {
    switch (x) {
        case 0:
            return y + 1;
        case 1:
            return y * 3;
        case 2:
            return y ^ 0x55;
        case 3:
            return y - 9;
        case 4:
            return y << 2;
        case 5:
            return y >> 1;
        case 6:
            return y | 0x100;
        case 7:
            return y & 0xF0;
        default:
            return -1;
    }
}

/* Holes in the range become entries for the default label. */
int sparse(int x, int y) {
    switch (x) {
        case 10:
            return y + 7;
        case 13:
            return y * 11;
        case 17:
            return y ^ 0x3C;
        case 18:
            return y - 100;
        case 22:
            return y << 5;
        case 25:
            return y | 0x8000;
        default:
            return 0;
    }
}

int nested(int x, int y, int z) {
    switch (x) {
        case 0:
            switch (y) {
                case 0:
                    return z + 2;
                case 1:
                    return z * 7;
                case 2:
                    return z ^ 0x11;
                case 3:
                    return z - 5;
                case 4:
                    return z << 3;
                default:
                    return 1;
            }
        case 1:
            return z * 13;
        case 2:
            return z ^ 0x77;
        case 3:
            return z - 50;
        case 4:
            return z << 7;
        case 5:
            return z | 0x40;
        default:
            return 2;
    }
}

/* A call inside keeps values live across it, on the stack or in saved registers. */
int spilled(int x, int y) {
    int a = sink(y);
    switch (x) {
        case 0:
            a += sink(1);
            break;
        case 1:
            a *= sink(2);
            break;
        case 2:
            a ^= sink(3);
            break;
        case 3:
            a -= sink(4);
            break;
        case 4:
            a <<= sink(5);
            break;
        case 5:
            a |= sink(6);
            break;
        default:
            a = 0;
            break;
    }
    return a + sink(a);
}
