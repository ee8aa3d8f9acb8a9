# TavuPSX built-in boot image: used when no console BIOS file can be opened. It only
# brings the CPU to the shell entry 0x80030000, where an executable is started; without
# one, an idle loop is waiting there. On the way it leaves a minimal kernel in low RAM so
# that a program is never sent into zeros: the A0/B0/C0 call vectors return 0 at once, the
# exception vector 0x80 leads to a handler in ROM that acknowledges interrupts and steps
# over system calls, and the interrupt entry 0xC80 jumps to 0x80, where a bare-metal
# program may put its own handler.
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
        la      $t2, blocks             # (source, destination, end of source) triples
        la      $t3, blocks_end
next_block:
        lw      $t4, 0($t2)
        lw      $t5, 4($t2)
        lw      $t6, 8($t2)
copy:
        lw      $t7, 0($t4)
        addiu   $t4, $t4, 4
        sw      $t7, 0($t5)
        bne     $t4, $t6, copy
        addiu   $t5, $t5, 4
        addiu   $t2, $t2, 12
        bne     $t2, $t3, next_block
        nop

        lui     $t0, 0x8003             # idle loop at the shell entry: j 0x80030000; nop
        lui     $t1, 0x0800
        ori     $t1, $t1, 0xC000
        sw      $t1, 0($t0)
        sw      $zero, 4($t0)
        lui     $sp, 0x801F
        ori     $sp, $sp, 0xFF00
        jr      $t0
        nop

        .align  2
blocks:
        .word   call_stub, 0x800000A0, call_stub_end
        .word   call_stub, 0x800000B0, call_stub_end
        .word   call_stub, 0x800000C0, call_stub_end
        .word   exception_jump, 0x80000080, exception_jump_end
        .word   irq_entry, 0x80000C80, irq_entry_end
blocks_end:

call_stub:                              # copied to 0xA0, 0xB0 and 0xC0
        jr      $ra
        move    $v0, $zero
call_stub_end:

exception_jump:                         # copied to 0x80: the handler stays in ROM
        la      $k0, exception
        jr      $k0
        nop
exception_jump_end:

exception:
        mfc0    $k0, $14                # EPC
        mfc0    $k1, $13                # cause
        andi    $k1, $k1, 0x7C
        beqz    $k1, 1f                 # exception code 0: interrupt
        nop
        addiu   $k0, $k0, 4             # anything else: step over the instruction
        jr      $k0
        rfe
1:      lui     $k1, 0x1F80
        sw      $zero, 0x1070($k1)      # acknowledge every interrupt
        jr      $k0
        rfe
exception_end:

irq_entry:                              # copied to 0xC80
        lui     $k0, 0x8000
        ori     $k0, $k0, 0x80
        jr      $k0
        nop
irq_entry_end:
