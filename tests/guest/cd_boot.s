# Booted from a CD image: reads sector 16 (the primary volume descriptor) through the
# CD-ROM controller and its DMA channel into RAM 0x100000, leaving markers at RAM 0x1000.
    .set noreorder
    .section .text.start
    .globl _start
_start:
    lui   $t0, 0x1F80               # I/O registers
    lui   $s0, 0x8000               # RAM
    li    $t1, 0xC0DE0001
    sw    $t1, 0x1000($s0)
    sw    $zero, 0x1074($t0)        # no interrupts: the program polls

    sb    $zero, 0x1800($t0)        # Setloc 00:02:16
    sb    $zero, 0x1802($t0)
    li    $t1, 0x02
    sb    $t1, 0x1802($t0)
    li    $t1, 0x16
    sb    $t1, 0x1802($t0)
    li    $t1, 0x02
    sb    $t1, 0x1801($t0)
    jal   ack
    nop

    li    $t1, 0x06                 # ReadN
    sb    $t1, 0x1801($t0)
    jal   ack
    nop

    li    $t2, 0x400000             # bounded wait for a data sector
wait:
    lbu   $t1, 0x1803($t0)
    li    $t3, 1
    beq   $t1, $t3, ready
    nop
    beq   $t1, $zero, next
    nop
    jal   ack                       # some other answer: take it and wait on
    nop
next:
    addiu $t2, $t2, -1
    bnez  $t2, wait
    nop
    li    $t1, 0xDEAD0001
    sw    $t1, 0x1004($s0)
    b     done
    nop

ready:
    lw    $t1, 0x10F0($t0)          # enable channel 3
    li    $t3, 0x8000
    or    $t1, $t1, $t3
    sw    $t1, 0x10F0($t0)
    lui   $t1, 0x8010
    sw    $t1, 0x10B0($t0)          # MADR: 0x80100000
    li    $t1, 0x00010200
    sw    $t1, 0x10B4($t0)          # BCR: one block of 512 words
    lui   $t1, 0x1100
    sw    $t1, 0x10B8($t0)          # CHCR: start, manual trigger
    jal   ack
    nop
    li    $t1, 0x09                 # Pause
    sb    $t1, 0x1801($t0)
    jal   ack
    nop
    li    $t1, 0xC0DE0002
    sw    $t1, 0x1004($s0)
done:
    b     done
    nop

ack:
    li    $t4, 1
    sb    $t4, 0x1800($t0)
    li    $t4, 7
    sb    $t4, 0x1803($t0)
    sb    $t4, 0x1802($t0)
    jr    $ra
    sw    $zero, 0x1070($t0)        # acknowledge every interrupt
