# The audio library's open (synthesizer a0, config a1) in the console's own
# code, which regeneration of a hooked game function reads from the test
# game's ROM: when the synthesizer word is clear, it is set and the
# synthesizer created. make_test_game checks the word's address and the
# callee against the game's own before it writes these words.
    .set noreorder
    .set noat
    .text
    .globl library_open
library_open:
    lui     $t6, %hi(0x80033A30)
    lw      $t6, %lo(0x80033A30)($t6)
    bnez    $t6, 1f
    nop
    addiu   $sp, $sp, -0x18
    sw      $ra, 0x14($sp)
    lui     $at, %hi(0x80033A30)
    jal     0x80016FE0
    sw      $a0, %lo(0x80033A30)($at)
    lw      $ra, 0x14($sp)
    addiu   $sp, $sp, 0x18
1:  jr      $ra
    nop
