# The Windows check: glint as a whole needs more than the mingw-w64 sysroot
# holds, so only its Windows forms (the file dialogs over the platform layer, the shader-compiler
# preload, the graphics-API probe, the texture packs' file mapping, the shader compiler wrapper, the
# application window's Win32 half; its SDL half needs SDL, which the sysroot lacks) are compiled, and
# a link check proves each API they call resolves. Nothing built here runs.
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
