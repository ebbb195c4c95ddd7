/* The kernels of tests/mods/kernels.c, in the order the driver runs them. */
/* clang-format off */
#define KERNELS(X) \
    X(k_arith) \
    X(k_shifts) \
    X(k_compare) \
    X(k_wide) \
    X(k_branches) \
    X(k_recursion) \
    X(k_float_compare) \
    X(k_rounding) \
    X(k_memory) \
    X(k_pointers) \
    X(k_switches) \
    X(k_tail)
/* clang-format on */
