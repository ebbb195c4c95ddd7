/* Hooks the entry and the return of the audio library's open, which the
   test game's boot reaches in its audio set-up; counts both in its own data. */
int boot_hook_entries;
int boot_hook_returns;

void boot_hook_entry(void) {
    boot_hook_entries++;
}

void boot_hook_return(void) {
    boot_hook_returns++;
}
