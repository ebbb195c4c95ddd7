/* Replaces the synthetic game's function whose native code the host will not
   let anyone write. */
int locked_replacement(int x) {
    return x;
}
