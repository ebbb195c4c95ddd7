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

# Adds one test executable of a library from the sources in its tests/ folder.
# VULKAN marks tests that run on the machine's Vulkan driver: the validation
# layers are switched on from outside the program (every message they send
# fails the test that caused it, see strata_vulkan_fixture) and the tests carry
# the vulkan label, so a skip fails CI.
function(brx_add_tests name)
  cmake_parse_arguments(ARG "VULKAN;WINDOW" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE brx_defaults brx_testsupport GTest::gtest_main GTest::gmock ${ARG_LIBS})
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

# Builds a file into a target as `std::span<const uint8_t> symbol()`.
function(brx_embed_file target input symbol)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${input}")
  target_sources(${target} PRIVATE ${output})
endfunction()
