# The camera routine the game calls every frame (func_80006860), rebuilt so
# that its aspect ratio comes from the host: it asks the aspect hook, passing
# the game's own 4:3, and builds the perspective with the answer. Everything
# else is the game's routine: perspective and view into their matrices, their
# product for the view pass, the normalisation into the frame record.
#
# func(frame, eye x, eye y, eye z, target x, target y, target z): the
# coordinates are floats passed as words in a1..a3 and the caller's stack
# words at sp + 0x10, + 0x14, + 0x18.
#
# The runtime copies the image to 0x80801000. Its calls are listed, with
# their offsets, in game/engine/camera_patch.h, from which the patch section's
# relocations are made: each call sits at its listed offset (.org; the zero
# words it leaves are nops), and the build checks the assembled image against
# the list.

        .set    noreorder
        .set    noat
        # Its own section: .text would be padded to 16 bytes.
        .section .patch, "ax", @progbits
        .align  2
        .globl  camera_patch
        .ent    camera_patch

# Frame: 0x00 argument home, 0x10..0x24 stack arguments of the calls,
# 0x28 the normalisation (u16), 0x30 s0, 0x34 ra; then the caller's area.
        .equ    FRAME, 0x38
        .equ    NORM, 0x28
        .equ    EYE_X, FRAME + 0x04
        .equ    EYE_Y, FRAME + 0x08
        .equ    EYE_Z, FRAME + 0x0C
        .equ    TARGET_X, FRAME + 0x10
        .equ    TARGET_Y, FRAME + 0x14
        .equ    TARGET_Z, FRAME + 0x18

camera_patch:
        addiu   $sp, $sp, -FRAME
        sw      $ra, 0x34($sp)
        sw      $s0, 0x30($sp)
        move    $s0, $a0                    # the frame record
        sw      $a1, EYE_X($sp)             # the eye waits for the view
        sw      $a2, EYE_Y($sp)
        sw      $a3, EYE_Z($sp)

# aspect = aspect_ratio_hook(4/3)
        lui     $at, %hi(default_aspect)
        lwc1    $f12, %lo(default_aspect)($at)
        .org    0x44
        jal     aspect_ratio_hook
        nop

# Perspective: fovy 33 degrees, the aspect, near 100, far 4000, scale 1.
        lui     $t6, 0x42C8                 # 100.0
        sw      $t6, 0x10($sp)
        lui     $t7, 0x457A                 # 4000.0
        sw      $t7, 0x14($sp)
        lui     $t8, 0x3F80                 # 1.0
        sw      $t8, 0x18($sp)
        lui     $a0, %hi(perspective_matrix)
        addiu   $a0, $a0, %lo(perspective_matrix)
        addiu   $a1, $sp, NORM
        lui     $a2, 0x4204                 # 33.0
        mfc1    $a3, $f0
        .org    0x88
        jal     func_8001BD90
        nop

# View from the eye to the target, up (0, 1, 0).
        lw      $t6, TARGET_X($sp)
        sw      $t6, 0x10($sp)
        lw      $t7, TARGET_Y($sp)
        sw      $t7, 0x14($sp)
        lw      $t8, TARGET_Z($sp)
        sw      $t8, 0x18($sp)
        sw      $zero, 0x1C($sp)
        lui     $t9, 0x3F80                 # 1.0
        sw      $t9, 0x20($sp)
        sw      $zero, 0x24($sp)
        lui     $a0, %hi(view_matrix)
        addiu   $a0, $a0, %lo(view_matrix)
        lw      $a1, EYE_X($sp)
        lw      $a2, EYE_Y($sp)
        lw      $a3, EYE_Z($sp)
        .org    0xD4
        jal     func_8001C020
        nop

# View-projection = view x perspective. Both matrices share their upper
# address half (the linker script asserts it).
        lui     $a1, %hi(perspective_matrix)
        addiu   $a2, $a1, %lo(view_matrix)
        addiu   $a1, $a1, %lo(perspective_matrix)
        .org    0xE8
        jal     func_800016F8
        move    $a0, $s0

# The normalisation into the frame record.
        lhu     $a1, NORM($sp)
        .org    0xF8
        jal     func_80001724
        move    $a0, $s0

        lw      $ra, 0x34($sp)
        lw      $s0, 0x30($sp)
        jr      $ra
        addiu   $sp, $sp, FRAME
        .end    camera_patch

# The game's aspect ratio, 4/3 as a single, the image's last word.
default_aspect:
        .word   0x3FAAAAAB
