// A program of the front-end overlay, the main segment and the runtime only:
// its link fails when the overlay calls a routine none of them defines.
int main() {
    return 0;
}
