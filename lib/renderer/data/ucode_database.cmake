# The microcode database's C++ tables, generated at build time from the data
# file beside this one.
set(ucode_database_cpp ${CMAKE_CURRENT_BINARY_DIR}/ucode_database.cpp)
add_custom_command(OUTPUT ${ucode_database_cpp}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_LIST_DIR}/ucode_database.txt -DOUTPUT=${ucode_database_cpp}
          -P ${CMAKE_CURRENT_LIST_DIR}/generate_ucode_database.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/ucode_database.txt ${CMAKE_CURRENT_LIST_DIR}/generate_ucode_database.cmake
  COMMENT "Generating the microcode database tables"
  VERBATIM)
target_sources(glint PRIVATE ${ucode_database_cpp})
