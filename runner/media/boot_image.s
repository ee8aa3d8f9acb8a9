# TavuPSX built-in boot image: used when no console BIOS file can be opened. It only
# brings the CPU to the shell entry 0x80030000, where an executable is started; without
# one, an idle loop is waiting there.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:                                 # reset vector 0xBFC00000
        b       boot
        nop

        .org    0x150                   # where the reset trap continues
        b       boot
        nop

boot:
        mtc0    $zero, $12              # interrupts off
        lui     $t0, 0x8003             # idle loop at the shell entry: j 0x80030000; nop
        lui     $t1, 0x0800
        ori     $t1, $t1, 0xC000
        sw      $t1, 0($t0)
        sw      $zero, 4($t0)
        lui     $sp, 0x801F
        ori     $sp, $sp, 0xFF00
        jr      $t0
        nop
