# The symbol check, on the built libraries and the objects of the layers' files built apart from
# them: every symbol a layer's code needs (a weak reference too) that another layer's code defines is
# defined by the layer itself or by a lower layer it links, directly or through other targets, layers
# or not (what its own links give the linker, whatever its files include or declare; a link upward
# gives it nothing); and no symbol it defines, weakly or not, is defined strongly by another layer
# that is none of those (the link could take that one's code for its own). Run by CTest as
# LayeringSymbolTest, after the build and IncludeGraph:
#   cmake -DBUILD=<build folder> -DNM=<nm> -DSYMBOL_TOOL=<layer_symbols> -P tests/layering/CheckSymbols.cmake
# The archives are those the build makes (<build>/structure/files.cmake, written by the configure
# step with each target's file). A layer's code is every file in its folders: an object that a
# target of no layer (an OBJECT library, a program) compiles from such a file (build.ninja) counts
# for the layer beside its archive, whether or not anything links it; one the build has not made is
# linked into nothing built. It fails naming each symbol, the object that needs or defines it and
# the library that defines it.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
include(${BUILD}/structure/files.cmake)

set(args "")
foreach(l ${LAYERS})
  set(archive "${TARGET_FILE_pelmora_${l}}")
  if(NOT EXISTS "${archive}")
    message(FATAL_ERROR "${archive} is missing: build first")
  endif()
  set(uses "")
  foreach(r ${REACH_pelmora_${l}})
    if(NOT LAYER_INDEX_${r} GREATER LAYER_INDEX_${l})
      list(APPEND uses pelmora_${r})
    endif()
  endforeach()
  list(JOIN uses "," USES_${l})
  list(APPEND args "pelmora_${l}=${archive}=${USES_${l}}")
endforeach()

# The compile statements of build.ninja: what each writes, from which source, for which target
# (OBJECT_DIR). The objects of a target that is no layer, compiled from a file in a layer's folder (a
# file the build made counts as the folder its place mirrors), are given as that layer's, by their
# path in the build folder.
file(STRINGS ${BUILD}/build.ninja ninja REGEX "^build |^  OBJECT_DIR = ")
set(object "")
foreach(line IN LISTS ninja)
  if(line MATCHES "^build ([^ :|]+)[^:]*: [A-Za-z0-9_]*_COMPILER__[A-Za-z0-9_]* ([^ |]+)")
    set(object "${CMAKE_MATCH_1}")
    set(source "${CMAKE_MATCH_2}")
  elseif(line MATCHES "^build ")
    set(object "")
  elseif(object AND line MATCHES "^  OBJECT_DIR = (.*/)?CMakeFiles/(.*)\\.dir$")
    set(t "${CMAKE_MATCH_2}")
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${BUILD} NORMALIZE OUTPUT_VARIABLE source)
    cmake_path(IS_PREFIX STRUCTURE_BUILD "${source}" NORMALIZE built)
    cmake_path(IS_PREFIX ROOT "${source}" NORMALIZE inside)
    set(folder "")
    if(built)
      file(RELATIVE_PATH rel ${STRUCTURE_BUILD} ${source})
      folder_of("<build>/${rel}" folder)
    elseif(inside)
      file(RELATIVE_PATH rel ${ROOT} ${source})
      folder_of("${rel}" folder)
    endif()
    if(folder AND NOT DEFINED LAYER_OF_${t} AND EXISTS ${BUILD}/${object})
      set(l ${FOLDER_LAYER_${folder}})
      list(APPEND args "pelmora_${l}=${object}=${USES_${l}}")
    endif()
    set(object "")
  endif()
endforeach()
execute_process(COMMAND ${SYMBOL_TOOL} ${NM} ${args} WORKING_DIRECTORY ${BUILD}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  string(STRIP "${out}${err}" text)
  string(REPLACE "\n" "\n  " text "${text}")
  message(FATAL_ERROR "symbols taken from a layer not linked below:\n  ${text}")
endif()
message(STATUS "${out}")
