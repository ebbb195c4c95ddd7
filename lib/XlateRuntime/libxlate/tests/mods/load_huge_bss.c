/* Zeroed data as large as RDRAM's whole read-write part. */
char huge[0x20000000];

int read_huge(int i) {
    return huge[i];
}
