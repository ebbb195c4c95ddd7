# Fails when a source spells a display-list command word by hand: a literal
# whose top byte is a command byte of the graphics microcode (0xFD100000,
# 0xE4000000 | ..., 0x06000000), or a command byte shifted into place
# (0xFA << 24). Those words come from display_list/commands.h, whose encoders
# are tested against the bit layouts. Colours (0xFF...), addresses (0x80...)
# and the RDP no-op byte 0xC0 are left alone; so is the text of comments.
# A folder that does not exist yet has nothing to check.
# Run as: cmake -DSOURCE_DIR=<folder> -P check_command_words.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/source_walk.cmake)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
set(word_start "(^|[^A-Za-z0-9_])")
set(word_end "[uU]?($|[^A-Za-z0-9_])")
set(hex "[0-9A-Fa-f]")
set(six_hex "${hex}${hex}${hex}${hex}${hex}${hex}")
# Command bytes: G_MTX, G_MOVEMEM, G_VTX, G_DL; 0xB1..0xBF; 0xE4..0xFE.
set(command_byte "(0[1346]|[Bb][1-9A-Fa-f]|[Ee][4-9A-Fa-f]|[Ff][0-9A-Ea-e])")
set(rules
    "${word_start}0[xX](([Bb][1-9A-Fa-f]|[Ee][4-9A-Fa-f]|[Ff][0-9A-Ea-e])${six_hex})${word_end}"
    "a command word written as a literal"
    "${word_start}0[xX]${command_byte}000000${word_end}"
    "a command byte written as a literal"
    "${word_start}0[xX]${command_byte}[uU]? *<< *24"
    "a command byte shifted into place")

function(check_line source below number line)
  string(REGEX REPLACE "//.*$" "" code "${line}")
  brx_first_rule(what "${code}" rules)
  if(what)
    file(RELATIVE_PATH shown "${SOURCE_DIR}/.." "${source}")
    brx_walk_report("${shown}:${number}: ${what} (use display_list/commands.h): ${line}")
  endif()
endfunction()
brx_walk_sources(check_line FOLDERS "${SOURCE_DIR}")
if(brx_walk_found)
  message(FATAL_ERROR "Display-list command words spelled by hand:\n${brx_walk_found}")
endif()
