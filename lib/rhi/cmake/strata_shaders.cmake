# The shader build chain: GLSL sources of the repository compiled ahead of
# time to SPIR-V with glslangValidator, checked with spirv-val and built into
# the target as `std::span<const uint8_t> <symbol>Spirv()`. Each shader also
# gets `<symbol>Dxil()` for the Direct3D 12 back end, embedded the same way.
# No DirectX shader compiler exists on the build hosts, so it is empty here;
# its HLSL form comes from the same SPIR-V through spirv-cross --hlsl, which
# keeps one source per shader.
#
#   strata_add_shaders(target [SCALAR_BLOCK_LAYOUT] SHADERS file.comp=symbol ...)
#
# The stage follows the file extension (.vert, .geom, .frag, .comp, ...).
# SCALAR_BLOCK_LAYOUT checks the modules with the scalar block layout rules,
# for shaders that use GL_EXT_scalar_block_layout.
find_program(STRATA_GLSLANG glslangValidator)
find_program(STRATA_SPIRV_VAL spirv-val)

function(strata_add_shaders target)
  cmake_parse_arguments(ARG "SCALAR_BLOCK_LAYOUT" "" "SHADERS" ${ARGN})
  if(NOT STRATA_GLSLANG OR NOT STRATA_SPIRV_VAL)
    message(FATAL_ERROR "strata_add_shaders: glslangValidator and spirv-val are needed (glslang-tools, spirv-tools)")
  endif()
  set(validate_options --target-env vulkan1.2)
  if(ARG_SCALAR_BLOCK_LAYOUT)
    list(APPEND validate_options --scalar-block-layout)
  endif()
  foreach(entry ${ARG_SHADERS})
    if(NOT entry MATCHES "^(.+)=([A-Za-z_][A-Za-z0-9_]*)$")
      message(FATAL_ERROR "strata_add_shaders: '${entry}' is not file=symbol")
    endif()
    set(source ${CMAKE_MATCH_1})
    set(symbol ${CMAKE_MATCH_2})
    if(NOT IS_ABSOLUTE ${source})
      set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    get_filename_component(name ${source} NAME)
    set(spirv ${CMAKE_CURRENT_BINARY_DIR}/shaders/${symbol}.spv)
    add_custom_command(OUTPUT ${spirv}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/shaders
      COMMAND ${STRATA_GLSLANG} -V --target-env vulkan1.2 -o ${spirv} ${source}
      COMMAND ${STRATA_SPIRV_VAL} ${validate_options} ${spirv}
      DEPENDS ${source}
      COMMENT "Compiling and checking ${name}")
    brx_embed_file(${target} ${spirv} ${symbol}Spirv)

    # The DirectX shader compiler is not part of this build's toolchain, so
    # the DXIL blob is empty and the Direct3D 12 back end gets no bytes.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/shaders/embedded_${symbol}Dxil.cpp)
    file(WRITE ${empty}.in "#include <cstdint>\n#include <span>\n\nstd::span<const uint8_t> ${symbol}Dxil() { return {}; }\n")
    configure_file(${empty}.in ${empty} COPYONLY)
    target_sources(${target} PRIVATE ${empty})
  endforeach()
endfunction()
