# Reads what the build is made of, for the checks beside this file (include() it with BUILD set to
# a configured build folder whose include graph is written):
#   <build>/structure/targets.cmake  written at configure time (cmake/Pelmora.cmake): the layers in
#       order (LAYERS, LAYER_DIRS_<layer>; LINK_LINE_OF_<program> names the layer whose link line the
#       program stands for), and every target of ours (OUR_TARGETS) with its type, every library it
#       links (TARGET_LINKS_<target>) and every include folder it is given
#       (TARGET_INCLUDES_<target>), as target_link_libraries and target_include_directories set them
#   <build>/structure/graph.cmake    written by include_graph (IncludeGraph.cpp) from the build's
#       compile_commands.json: the files of ours the build compiles or the compiler opens
#       (GRAPH_FILES), the sources of each target (GRAPH_SOURCES_<target>), the targets whose units
#       open a file (GRAPH_SEEN_BY_<file>), and what each file includes as the compiler followed it
#       (GRAPH_INC_<file>; GRAPH_AT_<file>__to__<included> the line, GRAPH_AS_<file>__to__<included> the name
#       written, after macros), and the folders of ours each target's compile commands search
#       (GRAPH_FOLDERS_<target>). A file the build made is named "<build>/<its path in the build
#       folder>"; GRAPH_COPY_OF_<file> names the files of the tree it holds the same bytes as.
# It sets ROOT (the source folder), FOLDERS (every layer folder, most specific first) and
# FOLDER_LAYER_<folder>, LAYER_OF_<target> for the layers' libraries, DEPS_<target> (the targets of
# ours it names among its links, whatever generator expression wraps the name; an alias, an imported
# target or a library named by path is no target of ours here: a layer's own link line, which
# CheckLayers.cmake reads from build.ninja, resolves them) and REACH_<target> (the layers it links,
# directly or through other targets, layers or not, its own first), and the functions
# folder_of(<path> <out>), target_closure(<target> <out-layers>) and edge_text(<file> <included> <out>).
if(NOT BUILD OR NOT EXISTS ${BUILD}/structure/targets.cmake)
  message(FATAL_ERROR "no configured build folder given (-DBUILD=<build folder>): ${BUILD}")
endif()
if(NOT EXISTS ${BUILD}/structure/graph.cmake)
  message(FATAL_ERROR "${BUILD}/structure/graph.cmake is missing: CTest's IncludeGraph writes it "
                      "(ctest -R IncludeGraph, after the build)")
endif()
include(${BUILD}/structure/targets.cmake)
include(${BUILD}/structure/graph.cmake)
set(ROOT ${STRUCTURE_ROOT})
if(NOT LAYERS)
  message(FATAL_ERROR "no layer in ${BUILD}/structure/targets.cmake")
endif()

set(FOLDERS "")
set(i 0)
foreach(l ${LAYERS})
  set(LAYER_INDEX_${l} ${i})
  math(EXPR i "${i} + 1")
  set(LAYER_OF_pelmora_${l} ${l})
  foreach(d ${LAYER_DIRS_${l}})
    list(APPEND FOLDERS ${d})
    set(FOLDER_LAYER_${d} ${l})
  endforeach()
endforeach()
# Most specific first: game/rules/ before game/.
list(SORT FOLDERS ORDER DESCENDING)

# The targets of ours each target links, whatever generator expression wraps the name.
foreach(t ${OUR_TARGETS})
  set(DEPS_${t} "")
  foreach(link ${TARGET_LINKS_${t}})
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+" words "${link}")
    foreach(w ${words})
      if(w IN_LIST OUR_TARGETS AND NOT w STREQUAL t AND NOT w IN_LIST DEPS_${t})
        list(APPEND DEPS_${t} ${w})
      endif()
    endforeach()
  endforeach()
endforeach()

# folder_of(<path> <out>): the layer folder a path lies in, or empty. A file the build made counts
# as the folder its place in the build folder mirrors (CMake writes what a folder's CMakeLists.txt
# makes in that folder's place in the build folder), so <build>/engine/gen/Version.h lies in engine/;
# CMake's own files for a target (<build>/CMakeFiles/<target>.dir/) lie in no layer folder.
function(folder_of path out)
  string(REGEX REPLACE "^<build>/" "" path "${path}")
  foreach(f ${FOLDERS})
    string(LENGTH "${f}/" n)
    string(SUBSTRING "${path}/" 0 ${n} head)
    if(head STREQUAL "${f}/")
      set(${out} ${f} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# target_closure(<target> <out>): the layers a target links, directly or through other targets
# (layers or not: an INTERFACE library that links a layer, say), with its own layer first when it is
# a layer's library.
function(target_closure target out)
  set(todo ${target})
  set(seen "")
  set(layers "")
  while(todo)
    list(POP_FRONT todo t)
    if(NOT t IN_LIST seen)
      list(APPEND seen ${t})
      if(DEFINED LAYER_OF_${t})
        list(APPEND layers ${LAYER_OF_${t}})
      endif()
      list(APPEND todo ${DEPS_${t}})
    endif()
  endwhile()
  set(${out} ${layers} PARENT_SCOPE)
endfunction()

# edge_text(<file> <included> <out>): "<file>:<line> includes <included>", with the name written
# when it differs.
function(edge_text file inc out)
  set(text "${GRAPH_AT_${file}__to__${inc}} includes ${inc}")
  if(NOT GRAPH_AS_${file}__to__${inc} STREQUAL inc)
    string(APPEND text " (written ${GRAPH_AS_${file}__to__${inc}})")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

foreach(t ${OUR_TARGETS})
  target_closure(${t} REACH_${t})
endforeach()
