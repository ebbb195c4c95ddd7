# Flags every target of the project shares.
add_library(brx_defaults INTERFACE)
target_compile_options(brx_defaults INTERFACE
  -Wall -Wextra
  # Translated code and numeric code must give bit-exact float results.
  -ffp-contract=off -fno-fast-math)

if(BRX_SANITIZE AND BRX_TSAN)
  message(FATAL_ERROR "BRX_SANITIZE and BRX_TSAN cannot be combined")
endif()
if(BRX_SANITIZE)
  target_compile_options(brx_defaults INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(brx_defaults INTERFACE -fsanitize=address,undefined)
endif()
if(BRX_TSAN)
  target_compile_options(brx_defaults INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(brx_defaults INTERFACE -fsanitize=thread)
endif()

# A test file spends most of its compile reading the test framework's and the
# project's headers, so a test binary compiles its files in batches that read
# them once. Each batch includes its files by paths relative to itself, which
# keeps the compiler cache's key the same in any clone. A file that changes
# recompiles its batch only; a file added recompiles the batches after it in
# name order. Binaries ask for it with BATCHED; 1 compiles each file alone.
set(BRX_TEST_BATCH_SIZE 8 CACHE STRING "Test files compiled together as one translation unit (1: each alone)")

function(brx_test_batches name out)
  set(batched "")
  set(kept "")
  foreach(source IN LISTS ARGN)
    get_filename_component(source ${source} ABSOLUTE)
    # Generated files stay out: a batch would not wait for them.
    string(FIND "${source}" "${PROJECT_BINARY_DIR}/" in_build)
    if(source MATCHES "[.]cpp$" AND in_build EQUAL -1 AND BRX_TEST_BATCH_SIZE GREATER 1)
      list(APPEND batched ${source})
    else()
      list(APPEND kept ${source})
    endif()
  endforeach()
  list(SORT batched)
  list(LENGTH batched total)
  set(batch_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_batches)
  set(batch 0)
  set(content "")
  set(count 0)
  set(seen 0)
  foreach(source IN LISTS batched)
    file(RELATIVE_PATH included ${batch_dir} ${source})
    string(APPEND content "#include \"${included}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR seen "${seen} + 1")
    if(count EQUAL BRX_TEST_BATCH_SIZE OR seen EQUAL total)
      # A lone file compiles as itself.
      if(count EQUAL 1)
        list(APPEND kept ${source})
      else()
        file(CONFIGURE OUTPUT ${batch_dir}/batch_${batch}.cpp CONTENT "${content}")
        list(APPEND kept ${batch_dir}/batch_${batch}.cpp)
        math(EXPR batch "${batch} + 1")
      endif()
      set(content "")
      set(count 0)
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# Adds one test executable of a library from the sources in its tests/ folder.
# BATCHED compiles them in batches (above). VULKAN marks tests that run on the
# machine's Vulkan driver: the validation layers are switched on from outside
# the program (every message they send fails the test that caused it, see
# strata_vulkan_fixture) and the tests carry the vulkan label, so a skip fails
# CI.
function(brx_add_tests name)
  cmake_parse_arguments(ARG "VULKAN;WINDOW;BATCHED" "" "SOURCES;LIBS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(ARG_BATCHED)
    brx_test_batches(${name} sources ${ARG_SOURCES})
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE brx_defaults brx_testsupport GTest::gtest_main GTest::gmock ${ARG_LIBS})
  if(ARG_BATCHED)
    # GCC takes a batch's files for headers and warns of a test class whose
    # fixture sits in the file's anonymous namespace; each file is still one
    # file of one binary.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  # Test discovery flattens property lists, so an ENVIRONMENT property keeps
  # only its first variable; the tests start through `cmake -E env` instead.
  set(environment BRX_TEST_BUILD_DIR=${CMAKE_BINARY_DIR} LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp
    TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp)
  set(labels "")
  if(ARG_VULKAN)
    list(APPEND environment VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation
      VK_LAYER_ENABLES=VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT)
    set(labels LABELS vulkan TIMEOUT 120)
  endif()
  # Tests that open windows start an X server of their own. Discovery
  # flattens a list of labels, so they carry `window` alone (with the Vulkan
  # environment when VULKAN is given); scripts/check-skips treats both alike.
  if(ARG_WINDOW)
    set(labels LABELS window TIMEOUT 120)
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${environment}")
  # DISABLED_ tests are the child phases a test starts in a process of its
  # own; they are not tests of their own and would read as skipped.
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    TEST_FILTER "-*DISABLED_*" PROPERTIES ${labels})
endfunction()

# A path a test binary reads at run time (a folder of the checkout, a file the
# build makes), as `xlate::test::build_path("NAME")` (testsupport/build_path.h).
# The paths go into one small file generated for the binary, not onto its
# compile lines, where a path of the checkout would give each of its files
# another compiler cache key in every clone. VALUE may be a generator
# expression such as $<TARGET_FILE:...>.
#   brx_test_path(target NAME value)
function(brx_test_path target name value)
  get_target_property(names ${target} BRX_TEST_PATH_NAMES)
  if(NOT names)
    set(output ${CMAKE_BINARY_DIR}/test_paths/${target}.cpp)
    target_sources(${target} PRIVATE ${output})
    # Written once all of the binary's paths are known; a deferred call reads
    # its arguments when it runs, so they are spelled out here.
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL brx_write_test_paths [[${target}]] [[${output}]])")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY BRX_TEST_PATH_NAMES ${name})
  set_property(TARGET ${target} APPEND PROPERTY BRX_TEST_PATH_VALUES ${value})
endfunction()

function(brx_write_test_paths target output)
  get_target_property(names ${target} BRX_TEST_PATH_NAMES)
  get_target_property(values ${target} BRX_TEST_PATH_VALUES)
  set(rows "")
  foreach(name value IN ZIP_LISTS names values)
    string(APPEND rows "    if (name == \"${name}\") {\n        return \"${value}\"$<SEMICOLON>\n    }\n")
  endforeach()
  brx_build_paths_source(${output} "${rows}")
endfunction()

# Writes OUTPUT, the definition of build_path over ROWS, one `if` a name.
function(brx_build_paths_source output rows)
  file(GENERATE OUTPUT ${output} CONTENT "#include \"testsupport/build_path.h\"

#include <cstdio>
#include <cstdlib>

namespace xlate::test {

const char* build_path(std::string_view name) {
${rows}    std::fprintf(stderr, \"The build gave this binary no path named %.*s\\n\", static_cast<int>(name.size()), name.data())$<SEMICOLON>
    std::abort()$<SEMICOLON>
}

} // namespace xlate::test
")
endfunction()

# Builds a file into a target as `std::span<const uint8_t> symbol()`.
function(brx_embed_file target input symbol)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${input}")
  target_sources(${target} PRIVATE ${output})
endfunction()
