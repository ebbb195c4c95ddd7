# libFuzzer targets are built by clang beside the main build, whatever compiler
# that uses. brx_fuzz_toolchain, called at the top of a fuzz folder's
# CMakeLists.txt, finds clang++ and checks that it links -fsanitize=fuzzer; it
# sets BRX_CLANGXX and fuzz_flags, or says why the targets are left out and
# ends that file (a macro, so its return() leaves the caller). Under CI=true a
# target left out fails the configuration instead: CI must run every one.
#   brx_fuzz_toolchain("kestrel fuzz target")
function(brx_fuzz_left_out what why)
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "${what}: ${why}")
  endif()
  message(STATUS "${what} left out: ${why}")
endfunction()

macro(brx_fuzz_toolchain what)
  find_program(BRX_CLANGXX NAMES clang++ clang++-14)
  set(fuzz_flags -std=c++20 -O1 -g -fno-omit-frame-pointer
      -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Wall -Wextra)
  if(NOT BRX_CLANGXX)
    brx_fuzz_left_out("${what}" "no clang++ (scripts/install-deps installs clang and libclang-rt-dev)")
    return()
  endif()
  set(probe_source ${CMAKE_CURRENT_BINARY_DIR}/fuzz_probe.cpp)
  file(WRITE ${probe_source}
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, std::size_t) { return 0; }\n")
  execute_process(COMMAND ${BRX_CLANGXX} ${fuzz_flags} ${probe_source} -o ${CMAKE_CURRENT_BINARY_DIR}/fuzz_probe
                  RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(NOT probe_result EQUAL 0)
    brx_fuzz_left_out("${what}" "${BRX_CLANGXX} cannot link -fsanitize=fuzzer (scripts/install-deps installs libclang-rt-dev)")
    return()
  endif()
endmacro()
