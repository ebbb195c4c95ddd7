# C references of float routines, built for the console's CPU (big-endian o32,
# hard float) and run under user-mode emulation by the tests
# (testsupport/mips_reference.h). -fno-builtin keeps the compiler from calling
# the C library's maths behind a reference's back: each one does its own.
set(BRX_MIPS_REFERENCE_FLAGS -O2 -ffp-contract=off -static -mabi=32 -mhard-float -EB -fno-builtin -Wall -Wextra -Werror)

# Builds every <dir>/*.c into ${CMAKE_BINARY_DIR}/mips_references/<stem>, makes
# <test_target> depend on them and tells it the folder as build_path("BRX_MIPS_REFERENCE_DIR").
function(brx_mips_references test_target dir)
  find_program(BRX_MIPS_CC mips-linux-gnu-gcc)
  find_program(BRX_QEMU_MIPS qemu-mips)
  if(NOT BRX_MIPS_CC OR NOT EXISTS "${BRX_MIPS_CC}")
    message(FATAL_ERROR "mips-linux-gnu-gcc not found: the tests of ${test_target} need it for their MIPS references "
                        "(scripts/install-deps installs gcc-mips-linux-gnu and libc6-dev-mips-cross)")
  endif()
  if(NOT BRX_QEMU_MIPS OR NOT EXISTS "${BRX_QEMU_MIPS}")
    message(FATAL_ERROR "qemu-mips not found: the tests of ${test_target} run their MIPS references under it "
                        "(scripts/install-deps installs qemu-user)")
  endif()
  # Without the cross C library the compiler exists but cannot link a static program.
  execute_process(COMMAND ${BRX_MIPS_CC} -mabi=32 -EB -print-file-name=libc.a
                  OUTPUT_VARIABLE libc_path OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE libc_result)
  if(NOT libc_result EQUAL 0 OR NOT IS_ABSOLUTE "${libc_path}" OR NOT EXISTS "${libc_path}")
    message(FATAL_ERROR "${BRX_MIPS_CC} has no static C library: the MIPS references of ${test_target} cannot link "
                        "(scripts/install-deps installs libc6-dev-mips-cross)")
  endif()

  set(out_dir ${CMAKE_BINARY_DIR}/mips_references)
  file(MAKE_DIRECTORY ${out_dir})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.c)
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  set(outputs)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    set(output ${out_dir}/${stem})
    add_custom_command(OUTPUT ${output}
      COMMAND ${BRX_MIPS_CC} ${BRX_MIPS_REFERENCE_FLAGS} -I${dir} -o ${output} ${source}
      DEPENDS ${source} ${headers}
      COMMENT "Building MIPS reference ${stem}"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(${test_target}_mips_references DEPENDS ${outputs})
  add_dependencies(${test_target} ${test_target}_mips_references)
  brx_test_path(${test_target} BRX_MIPS_REFERENCE_DIR ${out_dir})
endfunction()
