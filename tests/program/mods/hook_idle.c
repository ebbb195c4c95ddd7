/* Hooks the entry of the audio library's open with `j .`, the console's
   idle loop, which waits without using the host's CPU. */
void hook_idle(void) {
    __asm__ volatile(".set push\n.set noreorder\n1: j 1b\nnop\n.set pop");
}
