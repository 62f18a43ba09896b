# The format check: every C++ file of ours that the build compiles or the compiler opens, whatever
# its extension and folder (tests/layering/Layers.cmake reads them from the build), must read as
# .clang-format lays it out; a C++ file the build never sees fails LayeringTest. Run by CTest as
# FormatTest, after the build and IncludeGraph:
#   cmake -DBUILD=<build folder> -DCLANG_FORMAT=<clang-format> -P cmake/CheckFormat.cmake
# It fails naming each file that differs; `clang-format -i <file>` mends one. The layout depends on
# the formatter's version, so the one run.sh installs (clang-format 14) is the one asked for.
cmake_minimum_required(VERSION 3.25)

if(NOT CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
  message(FATAL_ERROR "clang-format was not found: ./run.sh installs it (package clang-format)")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT version MATCHES "version 14\\.")
  message(FATAL_ERROR "the tree is laid out by clang-format 14, found: ${version}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../tests/layering/Layers.cmake)
# Files of the source tree only: what the build makes itself is laid out by its maker.
set(files ${GRAPH_FILES})
list(FILTER files EXCLUDE REGEX "^<build>/")
if(NOT files)
  message(FATAL_ERROR "no C++ file of ours in ${BUILD}/structure/graph.cmake")
endif()

# In batches, so no command line grows past the system's limit.
set(bad "")
set(batch "")
list(LENGTH files count)
set(i 0)
foreach(file ${files})
  list(APPEND batch ${file})
  math(EXPR i "${i} + 1")
  list(LENGTH batch n)
  if(n EQUAL 64 OR i EQUAL count)
    execute_process(COMMAND ${CLANG_FORMAT} --dry-run ${batch} WORKING_DIRECTORY ${ROOT}
                    ERROR_VARIABLE out RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "clang-format failed (${rc}):\n${out}")
    endif()
    string(REGEX MATCHALL "[^\n]*: warning: code should be clang-formatted" found "${out}")
    foreach(line ${found})
      string(REGEX REPLACE ":[0-9]+:[0-9]+: warning: code should be clang-formatted$" "" path "${line}")
      list(APPEND bad ${path})
    endforeach()
    set(batch "")
  endif()
endforeach()
list(REMOVE_DUPLICATES bad)

list(LENGTH bad nbad)
if(nbad GREATER 0)
  list(JOIN bad "\n  " shown)
  message(FATAL_ERROR "${nbad} of ${count} files are not laid out as .clang-format says "
                      "(mend with clang-format -i):\n  ${shown}")
endif()
message(STATUS "${count} files laid out as .clang-format says")
