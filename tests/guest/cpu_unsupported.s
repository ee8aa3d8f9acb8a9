# Runs a few instructions, then a COP1 word, which the machine does not support.
        .set noreorder
        .section .text.start, "ax"
        .globl _start
_start:
        li      $t0, 3
        addiu   $t0, $t0, 4
        nop
        .word   0x44000000              # cop1: stops the machine
spin:
        b       spin
        nop
