# Fails when shipping code starts a thread or ends the process past the one
# path each has. CHECK=threads: no std::thread (or std::jthread) constructed
# under SOURCE_DIR, whose threads start through platform::start_thread (a
# member, a reference or a vector of them is fine). CHECK=exits: no
# std::exit, std::quick_exit or a bare exit or quick_exit call in the lib,
# game, rsp, src and tools folders of SOURCE_DIR outside ALLOWED (a path relative to it), xlate::end_process's
# file; kestrel::quick_exit, which ends through it, is a call by another name.
# Tests, fuzz targets, benchmarks and the test support are left out.
# Run as: cmake -DCHECK=threads|exits -DSOURCE_DIR=<folder> [-DALLOWED=<file>] -P check_process_mechanics.cmake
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

set(sources "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE folder_sources "${folder}/*.cpp" "${folder}/*.h" "${folder}/*.c")
  list(APPEND sources ${folder_sources})
endforeach()
list(LENGTH rules rule_items)
math(EXPR last "${rule_items} - 1")
set(found "")
foreach(source IN LISTS sources)
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
  if(shown MATCHES "(^|/)(tests|fuzz|bench|testsupport)/" OR (ALLOWED AND shown STREQUAL ALLOWED))
    continue()
  endif()
  # Most files hold no candidate: their lines are not walked.
  file(READ "${source}" content)
  if(NOT content MATCHES "${keyword}")
    continue()
  endif()
  file(STRINGS "${source}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*//" OR line MATCHES "${exempt}")
      continue()
    endif()
    foreach(i RANGE 0 ${last} 2)
      math(EXPR j "${i} + 1")
      list(GET rules ${i} pattern)
      list(GET rules ${j} what)
      if(line MATCHES "${pattern}")
        string(APPEND found "${shown}:${number}: ${what}: ${line}\n")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Process mechanics spelled past their one path:\n${found}")
endif()
