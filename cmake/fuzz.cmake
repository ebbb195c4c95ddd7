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
  # A finding's trace needs line tables only, as the main build's (CMakeLists.txt).
  if(NOT BRX_FULL_DEBUG_INFO)
    list(APPEND fuzz_flags -gline-tables-only)
  endif()
  # Each source compiles alone through the compiler cache, as the main build's
  # do (brx_ccache, set at the top), so another clone's build hits it.
  set(fuzz_compile ${BRX_CLANGXX})
  if(brx_ccache)
    set(fuzz_compile ${brx_ccache} ${BRX_CLANGXX})
    list(APPEND fuzz_flags -fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)
  endif()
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

# A fuzz binary's bounded run as the ctest test NAME: new inputs go to the
# build tree's corpus/<binary> and crashes beside it; the seeds are only read.
#   brx_fuzz_test(NAME test BINARY path [SEEDS dir] [TIME s] [RUNS n] [RSS mb] [OPTIONS ...])
# OPTIONS are further libFuzzer flags (-close_fd_mask, -dict, -max_len).
function(brx_fuzz_test)
  cmake_parse_arguments(ARG "" "NAME;BINARY;SEEDS;TIME;RUNS;RSS" "OPTIONS" ${ARGN})
  if(NOT ARG_TIME)
    set(ARG_TIME 20)
  endif()
  if(NOT ARG_RUNS)
    set(ARG_RUNS 400000)
  endif()
  if(NOT ARG_RSS)
    set(ARG_RSS 1024)
  endif()
  get_filename_component(binary_name ${ARG_BINARY} NAME)
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/${binary_name})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${ARG_NAME}
    COMMAND ${ARG_BINARY} -max_total_time=${ARG_TIME} -runs=${ARG_RUNS} -timeout=10 -rss_limit_mb=${ARG_RSS}
            ${ARG_OPTIONS} -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/ ${corpus} ${ARG_SEEDS})
endfunction()

# A fuzz binary built by clang from its sources with the fuzz flags, one
# object a source, its target (built with the main build) and its test
# (brx_fuzz_test).
#   brx_fuzz_target(TARGET target TEST test BINARY name
#     SOURCES ...   what is built with the fuzz flags (the harness first)
#     INCLUDES ...  include folders, relative to the project's top or absolute
#     FLAGS ...     further compile flags (-D...), the same in any clone
#     PATHS ...     NAME value pairs the harness reads as
#                   xlate::test::build_path("NAME") (brx_test_path)
#     TARGETS ...   main-build libraries, linked as one group
#     LINK ...      further link arguments (library files, -l...)
#     DEPENDS ...   headers and other files the build reads
#     COMMENT text  what the build step says
#     and brx_fuzz_test's SEEDS, TIME, RUNS, RSS and OPTIONS)
function(brx_fuzz_target)
  cmake_parse_arguments(ARG "" "TARGET;TEST;BINARY;COMMENT;SEEDS;TIME;RUNS;RSS"
                        "SOURCES;INCLUDES;FLAGS;PATHS;TARGETS;LINK;DEPENDS;OPTIONS" ${ARGN})
  set(binary ${CMAKE_CURRENT_BINARY_DIR}/${ARG_BINARY})
  set(includes "")
  foreach(dir IN LISTS ARG_INCLUDES)
    if(NOT IS_ABSOLUTE ${dir})
      set(dir ${PROJECT_SOURCE_DIR}/${dir})
    endif()
    list(APPEND includes -I${dir})
  endforeach()
  set(group "")
  if(ARG_TARGETS)
    set(group -Wl,--start-group)
    foreach(target IN LISTS ARG_TARGETS)
      list(APPEND group $<TARGET_FILE:${target}>)
    endforeach()
    list(APPEND group -Wl,--end-group)
  endif()
  set(sources ${ARG_SOURCES})
  if(ARG_PATHS)
    set(rows "")
    while(ARG_PATHS)
      list(POP_FRONT ARG_PATHS name value)
      string(APPEND rows "    if (name == \"${name}\") {\n        return \"${value}\"$<SEMICOLON>\n    }\n")
    endwhile()
    set(paths_source ${CMAKE_CURRENT_BINARY_DIR}/${ARG_BINARY}_paths.cpp)
    brx_build_paths_source(${paths_source} "${rows}")
    list(APPEND sources ${paths_source})
    list(APPEND includes -I${PROJECT_SOURCE_DIR}/lib/testsupport/include)
  endif()
  set(objects "")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source})
    string(REGEX REPLACE "[/.]" "_" name "${name}")
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${ARG_BINARY}_objects/${name}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${fuzz_compile} ${fuzz_flags} ${ARG_FLAGS} ${includes} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source} ${ARG_DEPENDS}
      DEPFILE ${object}.d
      COMMENT "Compiling ${name} for ${ARG_BINARY}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${ARG_BINARY}_objects)
  add_custom_command(OUTPUT ${binary}
    COMMAND ${BRX_CLANGXX} ${fuzz_flags} ${objects} ${group} ${ARG_LINK} -o ${binary}
    DEPENDS ${objects} ${ARG_TARGETS}
    COMMENT "${ARG_COMMENT}"
    VERBATIM)
  add_custom_target(${ARG_TARGET} ALL DEPENDS ${binary})
  brx_fuzz_test(NAME ${ARG_TEST} BINARY ${binary} SEEDS ${ARG_SEEDS} TIME ${ARG_TIME} RUNS ${ARG_RUNS} RSS ${ARG_RSS}
                OPTIONS ${ARG_OPTIONS})
endfunction()
