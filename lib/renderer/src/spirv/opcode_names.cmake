# The SPIR-V opcode names for the parser's messages, generated at build time
# from the grammar Debian's spirv-headers ship (its C++ header has no names).
set(glint_spirv_grammar /usr/include/spirv/unified1/spirv.core.grammar.json)
if(NOT EXISTS ${glint_spirv_grammar})
  message(FATAL_ERROR "${glint_spirv_grammar} is missing (scripts/install-deps installs spirv-headers)")
endif()
set(glint_spirv_names ${CMAKE_CURRENT_BINARY_DIR}/generated/spirv/spirv_opcode_names.inc)
add_custom_command(OUTPUT ${glint_spirv_names}
  COMMAND ${CMAKE_COMMAND} -DGRAMMAR=${glint_spirv_grammar} -DOUTPUT=${glint_spirv_names}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/src/spirv/generate_opcode_names.cmake
  DEPENDS ${glint_spirv_grammar} ${CMAKE_CURRENT_SOURCE_DIR}/src/spirv/generate_opcode_names.cmake
  COMMENT "Generating the SPIR-V opcode names")
target_sources(glint PRIVATE ${glint_spirv_names})
set(glint_spirv_generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_include_directories(glint PRIVATE ${glint_spirv_generated})

# The specialisable raster modules must parse and specialise, or the build fails.
add_executable(glint_spirv_module_check tools/spirv_module_check.cpp src/spirv/spirv_shader.cpp
               src/spirv/spirv_specialize.cpp ${glint_spirv_names})
target_include_directories(glint_spirv_module_check PRIVATE src ${glint_spirv_generated})
target_link_libraries(glint_spirv_module_check PRIVATE brx_defaults)
set(glint_spirv_checked "")
foreach(symbol rasterSpecVS rasterSpecFlatVS rasterSpecPS rasterSpecMSPS rasterSpecFlatPS rasterSpecFlatMSPS)
  list(APPEND glint_spirv_checked ${CMAKE_CURRENT_BINARY_DIR}/shaders/${symbol}.spv)
endforeach()
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/spirv_modules_checked
  COMMAND glint_spirv_module_check ${glint_spirv_checked}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/spirv_modules_checked
  DEPENDS glint_spirv_module_check ${glint_spirv_checked}
  COMMENT "Checking the raster modules with the SPIR-V specialiser"
  VERBATIM)
add_custom_target(glint_spirv_modules_checked ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/spirv_modules_checked)
