# The Windows check: glint as a whole needs more than the mingw-w64 sysroot
# holds, so only its Windows forms (the file dialogs over the platform layer, the shader-compiler
# preload, the graphics-API probe, the texture packs' file mapping, the shader compiler wrapper, the
# application window's Win32 half; its SDL half needs SDL, which the sysroot lacks) are compiled, and
# a link check proves each API they call resolves; the inspector's Windows halves are compiled
# below. Nothing built here runs.
add_library(glint_windows_check STATIC
  src/utilities/file_dialog.cpp
  src/utilities/library_preload.cpp
  src/utilities/windows/file_dialog_windows.cpp
  src/utilities/windows/graphics_api_windows.cpp
  src/utilities/windows/shader_compiler_preload_windows.cpp
  src/textures/mapped_file.cpp
  src/textures/windows/mapped_file_windows.cpp
  src/window/windows/application_window_windows.cpp
  src/raster/shader_compiler.cpp
  src/raster/raster_shader_text.cpp
  src/raster/windows/shader_compiler_windows.cpp)
# The window's header names the render interface's window record.
target_include_directories(glint_windows_check PUBLIC include ${PROJECT_SOURCE_DIR}/lib/rhi/include PRIVATE src)
target_link_libraries(glint_windows_check PRIVATE brx_defaults PUBLIC brx_platform ole32 uuid shell32 shcore user32)
add_executable(glint_windows_link_check tests/windows/link_check.cpp)
target_link_libraries(glint_windows_link_check PRIVATE brx_defaults glint_windows_check)
target_include_directories(glint_windows_link_check PRIVATE src)
# The inspector's Windows halves (inspector/windows: the Win32 platform back end
# and the Direct3D 12 renderer back end) with the two back ends Debian's Dear
# ImGui ships among its examples. ImGui's headers reach the cross build through
# a link in the build folder, as strata's Vulkan headers do, so no other host
# header leaks in. The sysroot has no ImGui library to link against, so these
# are compiled and not linked: the link check leaves them out.
find_path(IMGUI_WINDOWS_BACKEND_SOURCES imgui_impl_dx12.cpp imgui_impl_win32.cpp
  PATHS /usr/share/doc/libimgui-dev/examples/backends NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
if(NOT EXISTS /usr/include/imgui/imgui.h)
  message(FATAL_ERROR "glint: /usr/include/imgui is missing (libimgui-dev)")
endif()
set(glint_imgui_headers ${CMAKE_CURRENT_BINARY_DIR}/imgui-headers)
file(MAKE_DIRECTORY ${glint_imgui_headers})
if(NOT EXISTS ${glint_imgui_headers}/imgui)
  file(CREATE_LINK /usr/include/imgui ${glint_imgui_headers}/imgui SYMBOLIC)
endif()
set(glint_imgui_windows_backends ${IMGUI_WINDOWS_BACKEND_SOURCES}/imgui_impl_win32.cpp
                                 ${IMGUI_WINDOWS_BACKEND_SOURCES}/imgui_impl_dx12.cpp)
add_library(glint_windows_inspector_check STATIC src/inspector/windows/inspector_host_windows.cpp
                                                 ${glint_imgui_windows_backends})
target_include_directories(glint_windows_inspector_check PRIVATE src)
target_include_directories(glint_windows_inspector_check SYSTEM PRIVATE ${glint_imgui_headers}/imgui
                                                                        ${glint_imgui_headers}/imgui/backends)
# Methods returning structures use the runtime's hidden result pointer, as in strata.
target_compile_definitions(glint_windows_inspector_check PRIVATE WIDL_EXPLICIT_AGGREGATE_RETURNS)
target_link_libraries(glint_windows_inspector_check PRIVATE brx_defaults strata)
set_source_files_properties(${glint_imgui_windows_backends} PROPERTIES COMPILE_OPTIONS -w)
set_source_files_properties(${IMGUI_WINDOWS_BACKEND_SOURCES}/imgui_impl_dx12.cpp PROPERTIES COMPILE_OPTIONS
  "-w;-include;${CMAKE_CURRENT_SOURCE_DIR}/src/inspector/windows/imgui_dx12_declarations.h")
