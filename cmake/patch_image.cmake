# Patch images: MIPS code of the program's own that the runtime copies into
# RDRAM at a game start. Each is assembled and linked with the console's
# binutils, checked by a host program against the runtime's tables, and only
# then embedded in a target: a failed check fails the build.

# brx_patch_image(<target> NAME <name> SOURCE <.s> LINKER_SCRIPT <.ld>
#                 CHECKER <.cpp> SYMBOL <symbol>)
# Embeds the checked image as `std::span<const uint8_t> <symbol>()`. The
# checker is built with the target's include directories and runs as
# `checker <assembled image> <checked image>`, writing the second only when
# the first is good.
function(brx_patch_image target)
  cmake_parse_arguments(ARG "" "NAME;SOURCE;LINKER_SCRIPT;CHECKER;SYMBOL" "" ${ARGN})
  foreach(tool as ld objcopy)
    string(TOUPPER ${tool} var)
    find_program(BRX_MIPS_${var} mips-linux-gnu-${tool})
    if(NOT BRX_MIPS_${var})
      message(FATAL_ERROR "mips-linux-gnu-${tool} not found: the patch image ${ARG_NAME} is built with the MIPS "
                          "binutils (scripts/install-deps installs gcc-mips-linux-gnu)")
    endif()
  endforeach()

  get_filename_component(source ${ARG_SOURCE} ABSOLUTE)
  get_filename_component(script ${ARG_LINKER_SCRIPT} ABSOLUTE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/patches)
  file(MAKE_DIRECTORY ${dir})
  set(object ${dir}/${ARG_NAME}.o)
  set(elf ${dir}/${ARG_NAME}.elf)
  set(assembled ${dir}/${ARG_NAME}.assembled.bin)
  set(checked ${dir}/${ARG_NAME}.bin)

  # The console's CPU, o32, big-endian, position-dependent; the image is the
  # one section the script keeps.
  add_custom_command(OUTPUT ${assembled}
    COMMAND ${BRX_MIPS_AS} -march=vr4300 -32 -EB -mno-shared -o ${object} ${source}
    COMMAND ${BRX_MIPS_LD} -T ${script} -o ${elf} ${object}
    COMMAND ${BRX_MIPS_OBJCOPY} -O binary -j .patch ${elf} ${assembled}
    DEPENDS ${source} ${script}
    BYPRODUCTS ${object} ${elf}
    COMMENT "Assembling patch image ${ARG_NAME}"
    VERBATIM)

  set(checker ${ARG_NAME}_check)
  add_executable(${checker} ${ARG_CHECKER})
  target_include_directories(${checker} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_link_libraries(${checker} PRIVATE brx_defaults)
  add_custom_command(OUTPUT ${checked}
    COMMAND ${checker} ${assembled} ${checked}
    DEPENDS ${checker} ${assembled}
    COMMENT "Checking patch image ${ARG_NAME}"
    VERBATIM)

  brx_embed_file(${target} ${checked} ${ARG_SYMBOL})
endfunction()
