# TavuPSX demo: a shaded triangle and a square moving across a changing background,
# drawn straight through the GPU ports, one picture per VBlank.
        .set noreorder
        .set noat
        .section .text.start, "ax"
        .globl _start
_start:
        mtc0    $zero, $12              # no interrupts: VBlank is polled
        lui     $s0, 0x1F80             # hardware registers
        li      $t0, 1
        sw      $t0, 0x1074($s0)        # VBlank in the interrupt mask, so it can be acknowledged

        lui     $t0, 0x0000             # GP1 reset
        sw      $t0, 0x1814($s0)
        li      $t0, 0x08000001         # 320 x 240, NTSC, 15-bit
        sw      $t0, 0x1814($s0)
        li      $t0, 0x05000000         # display start 0,0
        sw      $t0, 0x1814($s0)
        li      $t0, 0x06C60260         # horizontal range
        sw      $t0, 0x1814($s0)
        li      $t0, 0x07040010         # vertical range
        sw      $t0, 0x1814($s0)
        li      $t0, 0x03000000         # display on
        sw      $t0, 0x1814($s0)
        li      $t0, 0xE1000600         # draw mode: dither, drawing to the displayed area allowed
        sw      $t0, 0x1810($s0)
        li      $t0, 0xE3000000         # drawing area 0,0 .. 319,239
        sw      $t0, 0x1810($s0)
        li      $t0, 0xE403BD3F
        sw      $t0, 0x1810($s0)
        li      $t0, 0xE5000000         # no drawing offset
        sw      $t0, 0x1810($s0)

        move    $s1, $zero              # frame counter
frame:
        # background: a fill whose blue follows the frame counter
        andi    $t1, $s1, 0x7F
        sll     $t1, $t1, 16
        lui     $t0, 0x0200
        or      $t0, $t0, $t1
        ori     $t0, $t0, 0x1810
        sw      $t0, 0x1810($s0)
        sw      $zero, 0x1810($s0)      # at 0,0
        li      $t0, 0x00F00140         # 320 x 240
        sw      $t0, 0x1810($s0)

        # shaded triangle sliding right
        andi    $t2, $s1, 0xFF          # x offset 0..255
        li      $t0, 0x300000FF         # red
        sw      $t0, 0x1810($s0)
        li      $t0, 0x00300010
        addu    $t0, $t0, $t2
        sw      $t0, 0x1810($s0)
        li      $t0, 0x0000FF00         # green
        sw      $t0, 0x1810($s0)
        li      $t0, 0x00D00000
        addu    $t0, $t0, $t2
        sw      $t0, 0x1810($s0)
        li      $t0, 0x00FF0000         # blue
        sw      $t0, 0x1810($s0)
        li      $t0, 0x00D00040
        addu    $t0, $t0, $t2
        sw      $t0, 0x1810($s0)

        # yellow square moving down
        andi    $t3, $s1, 0x7F
        li      $t0, 0x6000FFFF
        sw      $t0, 0x1810($s0)
        sll     $t4, $t3, 16
        li      $t0, 0x00100100
        addu    $t0, $t0, $t4
        sw      $t0, 0x1810($s0)
        li      $t0, 0x00200020         # 32 x 32
        sw      $t0, 0x1810($s0)

wait:   lw      $t0, 0x1070($s0)        # wait for VBlank
        nop
        andi    $t0, $t0, 1
        beqz    $t0, wait
        nop
        li      $t0, 0xFFFE             # acknowledge it
        sh      $t0, 0x1070($s0)
        b       frame
        addiu   $s1, $s1, 1
