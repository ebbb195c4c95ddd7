# Fails when shipping code starts a thread or ends the process past the one
# path each has. CHECK=threads: no std::thread (or std::jthread) constructed
# under SOURCE_DIR, whose threads start through platform::start_thread (a
# member, a reference or a vector of them is fine). CHECK=exits: no
# std::exit, std::quick_exit or a bare exit or quick_exit call in the lib,
# game, rsp, src and tools folders of SOURCE_DIR outside ALLOWED (a path relative to it), xlate::end_process's
# file; kestrel::quick_exit, which ends through it, is a call by another name.
# Tests, fuzz targets, benchmarks and the test support are left out.
# Run as: cmake -DCHECK=threads|exits -DSOURCE_DIR=<folder> [-DALLOWED=<file>] -P check_process_mechanics.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/source_walk.cmake)
if(NOT SOURCE_DIR OR NOT CHECK)
  message(FATAL_ERROR "CHECK and SOURCE_DIR must be set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
set(not_name "(^|[^A-Za-z0-9_])")
set(folders "${SOURCE_DIR}")
if(CHECK STREQUAL "threads")
  set(rules
      "${not_name}std::j?thread[ \t]*[({]" "a std::thread started (use platform::start_thread)"
      "${not_name}std::j?thread[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[({]"
      "a std::thread started (use platform::start_thread)")
  # The type of a function that makes threads is no start.
  set(exempt "<std::thread[(]")
  set(keyword "std::j?thread")
elseif(CHECK STREQUAL "exits")
  set(rules
      "${not_name}(std)?::(exit|quick_exit)[ \t]*[(]" "the process ended past its one path (use xlate::end_process)"
      "(^|[^A-Za-z0-9_:.>])(exit|quick_exit)[ \t]*[(]" "the process ended past its one path (use xlate::end_process)")
  # The OS layer's kestrel::quick_exit declares and defines itself unqualified.
  set(exempt "void quick_exit[(]const char[*] file")
  set(keyword "exit[ \t]*[(]")
  # Not the build folder, wherever it is.
  set(folders "")
  foreach(folder IN ITEMS lib game rsp src tools)
    list(APPEND folders "${SOURCE_DIR}/${folder}")
  endforeach()
else()
  message(FATAL_ERROR "CHECK is threads or exits, not ${CHECK}")
endif()

function(check_line source below number line)
  if(line MATCHES "^[ \t]*//" OR line MATCHES "${exempt}")
    return()
  endif()
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
  if(ALLOWED AND shown STREQUAL ALLOWED)
    return()
  endif()
  brx_first_rule(what "${line}" rules)
  if(what)
    brx_walk_report("${shown}:${number}: ${what}: ${line}")
  endif()
endfunction()
# Tests, fuzz targets, benchmarks and the test support are not shipped; most
# files hold no candidate, so their lines are not walked.
set(skip "(^|/)(tests|fuzz|bench|testsupport)/")
brx_walk_sources(check_line FOLDERS ${folders} PATTERNS "*.cpp" "*.h" "*.c" KEYWORD "${keyword}" SKIP "${skip}")
if(brx_walk_found)
  message(FATAL_ERROR "Process mechanics spelled past their one path:\n${brx_walk_found}")
endif()
