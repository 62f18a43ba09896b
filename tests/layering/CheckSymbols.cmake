# The symbol check, on the built libraries: every symbol a layer's library needs (a weak reference
# too) that one of the layers' libraries defines is defined by the library itself or by a lower layer
# it links, directly or through other targets, layers or not (what its own links give the linker,
# whatever its files include or declare; a link upward gives it nothing); and no symbol it defines,
# weakly or not, is defined strongly by another layer's library that is none of those (the link
# could take that one's code for its own). Run by CTest as LayeringSymbolTest, after the build and
# IncludeGraph:
#   cmake -DBUILD=<build folder> -DNM=<nm> -DSYMBOL_TOOL=<layer_symbols> -P tests/layering/CheckSymbols.cmake
# The archives are those the build makes (<build>/structure/files.cmake, written by the configure
# step with each target's file). It fails naming each symbol, the object that needs or defines it
# and the library that defines it.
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
  list(JOIN uses "," uses)
  list(APPEND args "pelmora_${l}=${archive}=${uses}")
endforeach()
execute_process(COMMAND ${SYMBOL_TOOL} ${NM} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  string(STRIP "${out}${err}" text)
  string(REPLACE "\n" "\n  " text "${text}")
  message(FATAL_ERROR "symbols taken from a layer not linked below:\n  ${text}")
endif()
message(STATUS "${out}")
