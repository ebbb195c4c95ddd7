/* Replaces the synthetic game's add as the replacer does. */
int rival_add(int x) {
    return x - 1;
}
