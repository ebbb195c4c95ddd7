/* Hooks the entry of the audio library's open with a loop that never ends
   and never pauses: only the game thread that runs the open hangs. */
volatile int hook_spin_turns;

void hook_spin(void) {
    for (;;) {
        hook_spin_turns++;
    }
}
