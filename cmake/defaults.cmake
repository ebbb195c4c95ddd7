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
function(brx_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE brx_defaults brx_testsupport GTest::gtest_main GTest::gmock ${ARG_LIBS})
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "BRX_TEST_BUILD_DIR=${CMAKE_BINARY_DIR};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp")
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
