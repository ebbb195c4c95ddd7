/* The export the vector mod calls in another mod: a fixed-point scale. */
int vector_scale(int value, int numerator, int shift) {
    return (int)(((long long)value * numerator) >> shift);
}
