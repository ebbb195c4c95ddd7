/* Replaces the function the program's own patch replaces, without force. */
int unforced_patched(int x) {
    return x;
}
