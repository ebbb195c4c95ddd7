# Fails when a translated routine calls another through the function lookup
# with an address written in the code (`xlate::get_function(0x80016664)`,
# `get_function(kSoundPlayerCreate)`): a routine whose address is known is
# called by name through its group header. The lookup is for addresses that
# come from data (a record's handler word, a callback argument) and for the
# two entries into code the runtime maps: the boot procedure after the entry
# section and the overlay area's entry.
# Run as: cmake -DSOURCE_DIR=<game/src> -P check_calls_by_name.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/source_walk.cmake)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
set(mapped_entries "kBootProcedure" "kOverlayEntry")
function(check_line source below number line)
  if(NOT line MATCHES "get_function")
    return()
  endif()
  string(REGEX MATCHALL "get_function[(] *(0[xX][0-9A-Fa-f]+|k[A-Z][A-Za-z0-9_]*|[A-Za-z0-9_:]+::k[A-Z][A-Za-z0-9_]*) *[)]"
                        uses "${line}")
  foreach(use IN LISTS uses)
    string(REGEX REPLACE "^get_function[(] *([^ )]+) *[)]$" "\\1" named "${use}")
    string(REGEX REPLACE "^.*::" "" named "${named}")
    if(NOT named IN_LIST mapped_entries)
      file(RELATIVE_PATH shown "${SOURCE_DIR}/.." "${source}")
      brx_walk_report("${shown}:${number}: a call by a written address (call the routine by name): ${line}")
    endif()
  endforeach()
endfunction()
brx_walk_sources(check_line FOLDERS "${SOURCE_DIR}")
if(brx_walk_found)
  message(FATAL_ERROR "Routines called through the lookup with a known address:\n${brx_walk_found}")
endif()
