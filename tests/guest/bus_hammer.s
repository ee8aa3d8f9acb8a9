# Hostile guest: from a seed the test patches in, writes and reads pseudo-random values of
# every width at pseudo-random hardware registers (0x1F801000-0x1F801FFF), forever.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        b       start
        nop
seed:   .word   0x5EED5EED              # replaced by the test

start:  mtc0    $zero, $12              # no interrupts: nothing but the registers changes
        la      $t9, seed
        lw      $s0, 0($t9)
        lui     $s1, 0x1F80
        li      $s2, 1103515245
loop:
        multu   $s0, $s2                # next state: offset
        mflo    $s0
        addiu   $s0, $s0, 12345
        srl     $t1, $s0, 8
        andi    $t1, $t1, 0x0FFF
        # Leave out the CD-ROM and ordering-table channel controls: their designed stops
        # would end the run before the other devices had much traffic.
        andi    $t8, $t1, 0x0FFC
        li      $at, 0x0B8
        beq     $t8, $at, loop
        li      $at, 0x0E8
        beq     $t8, $at, loop
        nop
        addu    $t1, $t1, $s1
        multu   $s0, $s2                # next state: value and kind of access
        mflo    $s0
        addiu   $s0, $s0, 12345
        srl     $t3, $s0, 29            # 0..7
        andi    $t4, $t3, 3
        beq     $t4, $zero, byte
        li      $t5, 1
        beq     $t4, $t5, half
        li      $t5, 2
        beq     $t4, $t5, word
        nop
        andi    $t6, $t3, 4             # reads
        bne     $t6, $zero, readwide
        nop
        lb      $t7, 0x1000($t1)
        lbu     $t7, 0x1000($t1)
        b       loop
        lhu     $t7, 0x1000($t1)
readwide:
        lh      $t7, 0x1000($t1)
        b       loop
        lw      $t7, 0x1000($t1)
byte:   b       loop
        sb      $s0, 0x1000($t1)
half:   b       loop
        sh      $s0, 0x1000($t1)
word:   b       loop
        sw      $s0, 0x1000($t1)
