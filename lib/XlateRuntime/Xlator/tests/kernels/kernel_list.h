/* The kernels of tests/mods/kernels.c, in the order the driver runs them:
   first the ones in plain C, which the benchmark also compiles for the host,
   then the ones made of the console CPU's float instructions. */
/* clang-format off */
#define PORTABLE_KERNELS(X) \
    X(k_arith) \
    X(k_shifts) \
    X(k_compare) \
    X(k_wide) \
    X(k_wide_divide) \
    X(k_branches) \
    X(k_recursion) \
    X(k_memory) \
    X(k_pointers) \
    X(k_switches) \
    X(k_tail)
#define KERNELS(X) \
    PORTABLE_KERNELS(X) \
    X(k_float_compare) \
    X(k_rounding)
/* clang-format on */
