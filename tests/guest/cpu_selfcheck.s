# Interpreter self-check run through the whole runner. Each check that holds sets one bit
# of s7; at the end s7 goes to 0x800F0000 and 0x600DC0DE to 0x800F0004, then the program
# spins. Bits:
#   0 BLTZAL not taken still links        1 BGEZAL taken links
#   2 SLTIU compares with 0xFFFFFFFF     3 DIVU by zero
#   4 DIV of a negative by zero          5 DIV 0x80000000 by -1
#   6 opcode 0x14 branches when rt >= rs  7 LWL/LWR assemble an unaligned word
#   8 a load is visible at once          9 SYSCALL enters 0x80 and returns
#  10 the VBlank interrupt enters 0xC80  11 JAL links before its delay slot
        .set noreorder
        .section .text.start, "ax"
        .globl _start
_start:
        move    $s7, $zero

        # 0: BLTZAL, not taken, links anyway
        li      $t0, 1
        move    $ra, $zero
1:      bltzal  $t0, fail
        nop
        la      $t1, 1b
        addiu   $t1, $t1, 8
        bne     $ra, $t1, 2f
        nop
        ori     $s7, $s7, 1 << 0
2:
        # 1: BGEZAL, taken, links
        move    $ra, $zero
3:      bgezal  $zero, 4f
        nop
        b       5f
        nop
4:      la      $t1, 3b
        addiu   $t1, $t1, 8
        bne     $ra, $t1, 5f
        nop
        ori     $s7, $s7, 1 << 1
5:
        # 2: SLTIU with 0xFFFF against 0x10000
        lui     $t0, 1
        sltiu   $t1, $t0, -1
        beq     $t1, $zero, 6f
        nop
        ori     $s7, $s7, 1 << 2
6:
        # 3: DIVU 1234 / 0 -> lo 0xFFFFFFFF, hi 1234
        li      $t0, 1234
        divu    $zero, $t0, $zero
        mflo    $t1
        mfhi    $t2
        li      $t3, -1
        bne     $t1, $t3, 7f
        nop
        bne     $t2, $t0, 7f
        nop
        ori     $s7, $s7, 1 << 3
7:
        # 4: DIV -5 / 0 -> lo 1, hi -5
        li      $t0, -5
        div     $zero, $t0, $zero
        mflo    $t1
        mfhi    $t2
        li      $t3, 1
        bne     $t1, $t3, 8f
        nop
        bne     $t2, $t0, 8f
        nop
        ori     $s7, $s7, 1 << 4
8:
        # 5: DIV 0x80000000 / -1 -> lo 0x80000000, hi 0
        lui     $t0, 0x8000
        li      $t4, -1
        div     $zero, $t0, $t4
        mflo    $t1
        mfhi    $t2
        bne     $t1, $t0, 9f
        nop
        bne     $t2, $zero, 9f
        nop
        ori     $s7, $s7, 1 << 5
9:
        # 6: opcode 0x14 with rs = t0 (3), rt = t1 (5): taken
        li      $t0, 3
        li      $t1, 5
        .word   0x51090002              # rs = 8, rt = 9, offset 2
        nop
        b       10f
        nop
        ori     $s7, $s7, 1 << 6
10:
        # 7: LWL/LWR of the word at data+1
        la      $t0, data
        lwl     $t1, 4($t0)
        lwr     $t1, 1($t0)
        li      $t2, 0x44332211
        bne     $t1, $t2, 11f
        nop
        ori     $s7, $s7, 1 << 7
11:
        # 8: no load delay
        la      $t0, data
        lw      $t1, 0($t0)
        addu    $t2, $t1, $zero
        li      $t3, 0x33221100
        bne     $t2, $t3, 12f
        nop
        ori     $s7, $s7, 1 << 8
12:
        # 9: SYSCALL: copy a handler to 0x80 that sets t9 and returns after the SYSCALL
        lui     $t0, 0x8000
        la      $t1, syscallHandler
        lw      $t2, 0($t1)
        sw      $t2, 0x80($t0)
        lw      $t2, 4($t1)
        sw      $t2, 0x84($t0)
        lw      $t2, 8($t1)
        sw      $t2, 0x88($t0)
        lw      $t2, 12($t1)
        sw      $t2, 0x8C($t0)
        lw      $t2, 16($t1)
        sw      $t2, 0x90($t0)
        move    $t9, $zero
        syscall
        li      $t0, 0x5C
        bne     $t9, $t0, 13f
        nop
        ori     $s7, $s7, 1 << 9
13:
        # 10: VBlank interrupt: handler at 0xC80 sets t8, acknowledges and returns
        lui     $t0, 0x8000
        la      $t1, irqHandler
        li      $t3, 9
14:     lw      $t2, 0($t1)
        sw      $t2, 0xC80($t0)
        addiu   $t1, $t1, 4
        addiu   $t3, $t3, -1
        bne     $t3, $zero, 14b
        addiu   $t0, $t0, 4
        move    $t8, $zero
        lui     $t0, 0x1F80
        li      $t1, 1
        sw      $zero, 0x1070($t0)      # acknowledge everything
        sw      $t1, 0x1074($t0)        # VBlank only
        li      $t1, 0x401
        mtc0    $t1, $12
        lui     $t3, 0x0100             # bounded wait
15:     bne     $t8, $zero, 16f
        addiu   $t3, $t3, -1
        bne     $t3, $zero, 15b
        nop
16:     mtc0    $zero, $12
        li      $t0, 0x1C
        bne     $t8, $t0, 17f
        nop
        ori     $s7, $s7, 1 << 10
17:
        # 11: JAL links before its delay slot
        jal     18f
        move    $t0, $ra
18:     bne     $t0, $ra, 19f
        nop
        ori     $s7, $s7, 1 << 11
19:
        lui     $t0, 0x800F
        sw      $s7, 0($t0)
        li      $t1, 0x600DC0DE
        sw      $t1, 4($t0)
spin:
        b       spin
        nop
fail:
        b       spin
        nop

syscallHandler:                         # five words copied to 0x80
        mfc0    $k0, $14
        li      $t9, 0x5C
        addiu   $k0, $k0, 4
        jr      $k0
        rfe
irqHandler:                             # nine words copied to 0xC80
        mfc0    $k0, $14
        li      $t8, 0x1C
        lui     $k1, 0x1F80
        sw      $zero, 0x1070($k1)
        sw      $zero, 0x1074($k1)
        nop
        nop
        jr      $k0
        rfe

        .data
        .align  2
data:
        .word   0x33221100, 0x77665544
