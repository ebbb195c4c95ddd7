/* Control flow as gcc -O2 compiles it, with branch-likely forms allowed:
   delay slots filled from both sides, loops, recursion, calls through
   pointers, sibling calls, an import and an own event, and globals reached
   through lui / addiu and lui / lw / sw pairs into data and bss. */
extern void* xlate_alloc(unsigned size);
extern void frame_done(int frame);

typedef int (*op_t)(int);

int counter;
int history[16];
int weights[4] = {3, 5, 7, 11};

__attribute__((noinline)) static int twice(int x) {
    return x * 2;
}
__attribute__((noinline)) static int thrice(int x) {
    return x * 3 + counter;
}

op_t ops[2] = {twice, thrice};

/* Likely branches: the store and the reload run only when taken. */
void mark(int* p, int n, int v) {
    for (int i = 0; i < n; ++i) {
        if (p[i] == v) {
            p[i] = 0;
        }
    }
}

int fib(int n) {
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
}

int apply(op_t op, int x, int times) {
    for (int i = 0; i < times; ++i) {
        x = op(x);
    }
    return x;
}

int through_table(int which, int x) {
    return ops[which & 1](x) + weights[which & 3];
}

/* A sibling call: the call becomes a jump to the callee. */
int forward(int x) {
    return twice(x + 1);
}

void record(int v) {
    history[counter & 15] = v;
    counter++;
    frame_done(v);
}

void* grow(unsigned n) {
    record((int)n);
    return xlate_alloc(n * 2);
}

int search(const int* p, int n, int v) {
    int lo = 0;
    int hi = n - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (p[mid] == v) {
            return mid;
        }
        if (p[mid] < v) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return -1;
}
