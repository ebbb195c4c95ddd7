# The shader build chain: GLSL sources of the repository compiled ahead of
# time to SPIR-V with glslangValidator, checked with spirv-val and built into
# the target as `std::span<const uint8_t> <symbol>Spirv()`. Each shader also
# gets `<symbol>Dxil()` for the Direct3D 12 back end, embedded the same way.
# No DirectX shader compiler exists on the build hosts, so it is empty here;
# its HLSL form comes from the same SPIR-V through spirv-cross --hlsl, which
# keeps one source per shader.
#
#   strata_add_shaders(target [SCALAR_BLOCK_LAYOUT] [HLSL_CHECK] [HLSL_ENTRY_POINTS]
#                      [INCLUDES file.glsl ...] SHADERS file.comp=symbol ...)
#
# The stage follows the file extension (.vert, .geom, .frag, .comp, ...).
# SCALAR_BLOCK_LAYOUT checks the modules with the scalar block layout rules,
# for shaders that use GL_EXT_scalar_block_layout. HLSL_CHECK translates each
# module with spirv-cross --hlsl (shader model 6.0) as part of the build, so a
# module the HLSL form cannot express fails here rather than on Windows.
# HLSL_ENTRY_POINTS names each module's entry point after its stage as the
# HLSL form does (VSMain, GSMain, PSMain, CSMain) in place of "main".
# INCLUDES lists the files the sources #include, so editing one rebuilds them.
find_program(STRATA_GLSLANG glslangValidator)
find_program(STRATA_SPIRV_VAL spirv-val)
find_program(STRATA_SPIRV_CROSS spirv-cross)

function(strata_add_shaders target)
  cmake_parse_arguments(ARG "SCALAR_BLOCK_LAYOUT;HLSL_CHECK;HLSL_ENTRY_POINTS" "" "SHADERS;INCLUDES" ${ARGN})
  if(NOT STRATA_GLSLANG OR NOT STRATA_SPIRV_VAL)
    message(FATAL_ERROR "strata_add_shaders: glslangValidator and spirv-val are needed (glslang-tools, spirv-tools)")
  endif()
  if(ARG_HLSL_CHECK AND NOT STRATA_SPIRV_CROSS)
    message(FATAL_ERROR "strata_add_shaders: HLSL_CHECK needs spirv-cross (spirv-cross)")
  endif()
  set(validate_options --target-env vulkan1.2)
  if(ARG_SCALAR_BLOCK_LAYOUT)
    list(APPEND validate_options --scalar-block-layout)
  endif()
  set(includes "")
  foreach(include ${ARG_INCLUDES})
    if(NOT IS_ABSOLUTE ${include})
      set(include ${CMAKE_CURRENT_SOURCE_DIR}/${include})
    endif()
    list(APPEND includes ${include})
  endforeach()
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
    get_filename_component(stage ${source} LAST_EXT)
    set(spirv ${CMAKE_CURRENT_BINARY_DIR}/shaders/${symbol}.spv)
    set(entry_options "")
    if(ARG_HLSL_ENTRY_POINTS)
      set(entry_names .vert=VSMain .geom=GSMain .frag=PSMain .comp=CSMain)
      list(FILTER entry_names INCLUDE REGEX "^\\${stage}=")
      if(NOT entry_names)
        message(FATAL_ERROR "strata_add_shaders: no HLSL entry point for ${name}")
      endif()
      string(REGEX REPLACE "^[^=]*=" "" entry ${entry_names})
      set(entry_options -e ${entry} --source-entrypoint main)
    endif()
    set(hlsl_command "")
    if(ARG_HLSL_CHECK)
      set(hlsl_command COMMAND ${STRATA_SPIRV_CROSS} --hlsl --shader-model 60
        --output ${CMAKE_CURRENT_BINARY_DIR}/shaders/${symbol}.hlsl ${spirv})
    endif()
    add_custom_command(OUTPUT ${spirv}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/shaders
      COMMAND ${STRATA_GLSLANG} -V --target-env vulkan1.2 ${entry_options} -o ${spirv} ${source}
      COMMAND ${STRATA_SPIRV_VAL} ${validate_options} ${spirv}
      ${hlsl_command}
      DEPENDS ${source} ${includes}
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
