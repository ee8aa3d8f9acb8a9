# Writes the SPU main volume once, then spins: frames pass while nothing else happens.
    .set noreorder
    .section .text.start
    .globl _start
_start:
    lui     $t0, 0x1F80
    li      $t1, 0x3FFF
    sh      $t1, 0x1D80($t0)
spin:
    j       spin
    nop
