# Interpreter benchmark: an endless loop of mixed arithmetic, loads, stores, a taken
# branch and a call. Every pass is exactly 23 instructions and counts itself in s1 (r17)
# and in the word at 0x80100000.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        lui     $s0, 0x8010             # data block
        move    $s1, $zero
        li      $s2, 0x1234
        sw      $s2, 0($s0)
loop:
        lw      $t1, 0($s0)             # 1
        addu    $t2, $t1, $s1           # 2
        sll     $t3, $t2, 3             # 3
        xor     $t4, $t3, $t1           # 4
        sw      $t4, 4($s0)             # 5
        lbu     $t5, 5($s0)             # 6
        or      $t6, $t5, $t2           # 7
        sltu    $t7, $t6, $t4           # 8
        sh      $t7, 8($s0)             # 9
        lh      $t8, 8($s0)             # 10
        subu    $t9, $t8, $t5           # 11
        bne     $s0, $zero, 1f          # 12, always taken
        andi    $v0, $t9, 0xFF          # 13 (delay slot)
        addiu   $v1, $v1, 1             # skipped
1:
        srl     $a0, $t4, 2             # 14
        sw      $a0, 12($s0)            # 15
        jal     leaf                    # 16
        nop                             # 17
        sw      $s1, 0($s0)             # 21
        j       loop                    # 22
        addiu   $s1, $s1, 1             # 23 (delay slot)
leaf:
        addu    $a1, $a1, $a0           # 18
        jr      $ra                     # 19
        nop                             # 20
