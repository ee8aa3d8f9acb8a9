# MIPS guest programs: assembled (or compiled) with Debian's mipsel-linux-gnu tools and
# wrapped as PSX-EXE files by our elf2psxexe.
find_program(MIPS_GCC mipsel-linux-gnu-gcc REQUIRED)
find_program(MIPS_LD mipsel-linux-gnu-ld REQUIRED)
find_program(MIPS_OBJCOPY mipsel-linux-gnu-objcopy REQUIRED)

set(TAVU_GUEST_DIR ${CMAKE_BINARY_DIR}/guest)
file(MAKE_DIRECTORY ${TAVU_GUEST_DIR})
set(TAVU_GUEST_CFLAGS -march=r3000 -mabi=32 -msoft-float -EL -mno-abicalls -fno-pic -G0 -O2 -ffreestanding
    -fno-builtin -nostdlib -I${CMAKE_SOURCE_DIR}/tests/guest)

# ELF of one or more sources linked at a load address.
function(tavu_guest_elf name load_address out_elf)
  set(objects)
  foreach(src IN LISTS ARGN)
    get_filename_component(stem ${src} NAME_WE)
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/guest_obj/${name}_${stem}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/guest_obj
      COMMAND ${MIPS_GCC} ${TAVU_GUEST_CFLAGS} -c ${src} -o ${obj}
      DEPENDS ${src} IMPLICIT_DEPENDS C ${src} VERBATIM)
    list(APPEND objects ${obj})
  endforeach()
  add_custom_command(OUTPUT ${out_elf}
    COMMAND ${MIPS_LD} -EL -nostdlib -T ${CMAKE_SOURCE_DIR}/cmake/guest.ld
            --defsym=LOAD_ADDRESS=${load_address} -o ${out_elf} ${objects}
    DEPENDS ${objects} ${CMAKE_SOURCE_DIR}/cmake/guest.ld VERBATIM)
endfunction()

# A raw binary image (used for the built-in boot image).
function(tavu_guest_binary name src load_address out_bin)
  tavu_guest_elf(${name} ${load_address} ${out_bin}.elf ${src})
  add_custom_command(OUTPUT ${out_bin}
    COMMAND ${MIPS_OBJCOPY} -O binary ${out_bin}.elf ${out_bin}
    DEPENDS ${out_bin}.elf VERBATIM)
endfunction()

# A PSX-EXE in build/guest/<name>.exe, loaded at 0x80010000.
function(tavu_guest_program name)
  set(elf ${TAVU_GUEST_DIR}/${name}.elf)
  set(exe ${TAVU_GUEST_DIR}/${name}.exe)
  tavu_guest_elf(${name} 0x80010000 ${elf} ${ARGN})
  add_custom_command(OUTPUT ${exe}
    COMMAND elf2psxexe ${elf} ${exe}
    DEPENDS ${elf} elf2psxexe VERBATIM)
  add_custom_target(guest_${name} ALL DEPENDS ${exe})
  set_property(GLOBAL APPEND PROPERTY TAVU_GUEST_TARGETS guest_${name})
endfunction()
