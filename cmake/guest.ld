/* Guest programs: one flat image from LOAD_ADDRESS, entry at _start. */
ENTRY(_start)
SECTIONS
{
  . = LOAD_ADDRESS;
  .text : { *(.text.start) *(.text*) }
  .rodata : { *(.rodata*) }
  .data : { *(.data*) *(.sdata*) }
  _gp = ALIGN(16) + 0x7FF0;
  .bss : { *(.sbss*) *(.bss*) *(COMMON) }
  _end = .;
  /DISCARD/ : { *(.reginfo) *(.MIPS.abiflags) *(.pdr) *(.comment) *(.gnu.attributes) *(.mdebug*) }
}
