# Code mods for the runtime's tests, built from C at build time with Debian's
# cross compiler and packed by tools/modpack. Each <dir>/<stem>.c with its
# side description <dir>/<stem>.json gives two mods in
# ${CMAKE_BINARY_DIR}/test_mods: <stem>_tables (jump tables allowed) and
# <stem>_flat (-fno-jump-tables), each as .elf and .xlm. The link puts .text,
# .rodata and .data in one output section (the translator reads jump tables
# from the function's own section), .bss after it, and discards .pdr,
# .reginfo and the rest. The 64-bit division helpers come from
# lib/testsupport/mips/wide_division.c, built with the same flags: the cross
# compiler's own helpers are MIPS32 code the console's CPU lacks.
set(BRX_TEST_MOD_FLAGS -O2 -EB -march=vr4300 -mabi=32 -mfp32 -mno-odd-spreg -mno-abicalls -fno-pic -G0
    -ffreestanding -nostdlib -mno-check-zero-division -Wall -Wextra -Werror)
# Anywhere but the mods' own load address, so the loader's relocation shows.
set(BRX_TEST_MOD_VRAM 0x80400000)

function(brx_test_mods test_target dir)
  foreach(tool gcc ld ar readelf objcopy)
    find_program(BRX_MIPS_${tool} mips-linux-gnu-${tool})
    if(NOT BRX_MIPS_${tool})
      message(FATAL_ERROR "mips-linux-gnu-${tool} not found: the test mods of ${test_target} are built with it "
                          "(scripts/install-deps installs gcc-mips-linux-gnu and binutils-mips-linux-gnu)")
    endif()
  endforeach()
  find_program(BRX_ZIP zip)
  if(NOT BRX_ZIP)
    message(FATAL_ERROR "zip not found: the packer zips the test mods of ${test_target} with it "
                        "(scripts/install-deps installs zip)")
  endif()
  set(out_dir ${CMAKE_BINARY_DIR}/test_mods)
  file(MAKE_DIRECTORY ${out_dir})
  set(script ${out_dir}/mod.ld)
  file(WRITE ${script}
    "SECTIONS {\n"
    "  . = ${BRX_TEST_MOD_VRAM};\n"
    "  .text : { *(.text*) *(.rodata*) *(.data*) }\n"
    "  .bss : { *(.bss*) *(.sbss*) *(COMMON) *(.scommon) }\n"
    "  /DISCARD/ : { *(.pdr) *(.reginfo) *(.MIPS.abiflags) *(.MIPS.options) *(.eh_frame) *(.comment)\n"
    "                *(.gnu.attributes) *(.mdebug*) *(.note*) }\n"
    "}\n")
  set(helpers_source ${PROJECT_SOURCE_DIR}/lib/testsupport/mips/wide_division.c)
  # An archive, so a mod takes the helpers only when it calls one.
  set(helpers ${out_dir}/wide_division_${test_target}.a)
  add_custom_command(OUTPUT ${helpers}
    COMMAND ${BRX_MIPS_gcc} ${BRX_TEST_MOD_FLAGS} -c ${helpers_source} -o ${helpers}.o
    COMMAND ${CMAKE_COMMAND} -E rm -f ${helpers}
    COMMAND ${BRX_MIPS_ar} rcs ${helpers} ${helpers}.o
    DEPENDS ${helpers_source}
    COMMENT "Building the test mods' 64-bit helpers for ${test_target}"
    VERBATIM)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.c)
  # A header beside the mods may be shared by them.
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  set(outputs)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    set(side ${dir}/${stem}.json)
    set(own_flags "")
    set(own_flags_file "")
    if(EXISTS ${dir}/${stem}.flags)
      file(READ ${dir}/${stem}.flags own_flags)
      separate_arguments(own_flags UNIX_COMMAND "${own_flags}")
      set(own_flags_file ${dir}/${stem}.flags)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${own_flags_file})
    endif()
    set(symbols ${out_dir}/${stem}.symbols.ld)
    add_custom_command(OUTPUT ${symbols}
      COMMAND modpack symbols ${side} ${BRX_TEST_MOD_VRAM} ${symbols}
      DEPENDS modpack ${side}
      COMMENT "Placing the imports and events of test mod ${stem}"
      VERBATIM)
    foreach(variant tables flat)
      set(extra "")
      if(variant STREQUAL "flat")
        set(extra -fno-jump-tables)
      endif()
      set(base ${out_dir}/${stem}_${variant})
      add_custom_command(OUTPUT ${base}.elf ${base}.xlm
        COMMAND ${BRX_MIPS_gcc} ${BRX_TEST_MOD_FLAGS} ${own_flags} ${extra} -c ${source} -o ${base}.o
        COMMAND ${BRX_MIPS_ld} -EB --emit-relocs -T ${script} -o ${base}.elf ${base}.o
                ${symbols} ${helpers}
        COMMAND modpack pack ${base}.elf ${side} ${base}.xlm
        DEPENDS ${source} ${headers} ${side} ${symbols} ${helpers} modpack ${own_flags_file}
        COMMENT "Building test mod ${stem}_${variant}"
        VERBATIM)
      list(APPEND outputs ${base}.xlm)
    endforeach()
  endforeach()
  add_custom_target(${test_target}_test_mods DEPENDS ${outputs})
  add_dependencies(${test_target} ${test_target}_test_mods)
  brx_test_path(${test_target} BRX_TEST_MOD_DIR ${out_dir})
  target_compile_definitions(${test_target} PRIVATE BRX_MIPS_READELF="${BRX_MIPS_readelf}" BRX_MIPS_OBJCOPY="${BRX_MIPS_objcopy}")
endfunction()
