# The layering check, on what the build is made of (Layers.cmake): every include that the compiler
# follows from a file of ours reaches only its own layer and the layers that layer links, and every
# library of ours that a target links or every include folder in the tree it is given lies in such a
# layer. A layer's file is one in the layer's folders (the most specific one); it may reach what the
# layer's library links, directly or through others. Any other file (tests, tools, benchmarks and
# their helpers) may reach what each target whose units open it links. A layer links no higher
# layer, and no layer that none of its files includes. Run by CTest as LayeringTest, after the
# build and IncludeGraph:
#   cmake -DBUILD=<build folder> -P tests/layering/CheckLayers.cmake
# It fails naming each include (file, line, the name written) that reaches a layer not linked, each
# upward link or include folder, each link no file uses, and each file that lies in no layer folder
# nor in tests/, tools/ or bench/.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# allowed_folders(<layers> <out>): the folders of the given layers.
function(allowed_folders layers out)
  set(dirs "")
  foreach(l ${layers})
    list(APPEND dirs ${LAYER_DIRS_${l}})
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

set(failures "")
set(checked 0)

# Links and include folders, target by target.
foreach(t ${OUR_TARGETS})
  target_closure(${t} reach)
  if(DEFINED LAYER_OF_${t})
    set(mine ${LAYER_OF_${t}})
    foreach(d ${DEPS_${t}})
      if(DEFINED LAYER_OF_${d} AND LAYER_INDEX_${LAYER_OF_${d}} GREATER LAYER_INDEX_${mine})
        list(APPEND failures "${t} links ${d}, a higher layer")
      endif()
    endforeach()
  endif()
  foreach(entry ${TARGET_INCLUDES_${t}})
    string(REGEX REPLACE "\\$<[A-Za-z_]+:|>" "" dir "${entry}")
    if(NOT IS_ABSOLUTE "${dir}")
      continue()
    endif()
    cmake_path(SET dir NORMALIZE "${dir}")
    string(REGEX REPLACE "/$" "" dir "${dir}")
    cmake_path(IS_PREFIX ROOT "${dir}" NORMALIZE inside)
    cmake_path(IS_PREFIX STRUCTURE_BUILD "${dir}" NORMALIZE built)
    if(dir STREQUAL ROOT OR NOT inside OR built)
      continue()
    endif()
    file(RELATIVE_PATH rel ${ROOT} ${dir})
    folder_of("${rel}" folder)
    if(NOT folder)
      list(APPEND failures "${t} is given the include folder ${rel}/, which lies in no layer folder (only the tree's top is one)")
    elseif(NOT FOLDER_LAYER_${folder} IN_LIST reach)
      list(APPEND failures "${t} is given the include folder ${rel}/ of ${folder}/, a layer it does not link")
    endif()
  endforeach()
endforeach()

# The target that compiles each source.
foreach(t ${GRAPH_TARGETS})
  foreach(s ${GRAPH_SOURCES_${t}})
    list(APPEND COMPILED_BY_${s} ${t})
  endforeach()
endforeach()

# check_includes(<file> <allowed layers> <mine> <context text>): each include of the file reaches
# the allowed layers; with <mine> (the file's layer), records the layers it uses.
macro(check_includes file layers mine context)
  allowed_folders("${layers}" allowed)
  foreach(inc ${GRAPH_INC_${file}})
    math(EXPR checked "${checked} + 1")
    folder_of("${inc}" theirs)
    if(NOT theirs)
      if(NOT "${mine}" STREQUAL "" AND inc MATCHES "^(tests|tools|bench)/")
        edge_text(${file} ${inc} text)
        list(APPEND failures "${text} (a layer never includes tests, tools or benchmarks)")
      endif()
      continue()
    endif()
    if(NOT "${mine}" STREQUAL "")
      set(USED_${mine}_${FOLDER_LAYER_${theirs}} 1)
    endif()
    if(NOT theirs IN_LIST allowed)
      edge_text(${file} ${inc} text)
      list(APPEND failures "${text} (${theirs}/ is not linked${context})")
    endif()
  endforeach()
endmacro()

foreach(file ${GRAPH_FILES})
  folder_of("${file}" folder)
  if(folder)
    set(mine ${FOLDER_LAYER_${folder}})
    target_closure(pelmora_${mine} reach)
    check_includes(${file} "${mine};${reach}" ${mine} " by pelmora_${mine}")
    foreach(t ${COMPILED_BY_${file}})
      if(DEFINED LAYER_OF_${t} AND NOT LAYER_OF_${t} STREQUAL mine)
        list(APPEND failures "${file}: compiled into ${t}, but lies in ${folder}/ of pelmora_${mine}")
      endif()
    endforeach()
  elseif(file MATCHES "^(tests|tools|bench)/")
    foreach(t ${GRAPH_SEEN_BY_${file}})
      target_closure(${t} reach)
      check_includes(${file} "${reach}" "" " by ${t}, whose unit opens it")
    endforeach()
  else()
    list(APPEND failures "${file}: lies in no layer folder, nor in tests/, tools/ or bench/")
  endif()
endforeach()

# Exact links: a layer links no layer that none of its files includes.
foreach(l ${LAYERS})
  foreach(d ${DEPS_pelmora_${l}})
    if(DEFINED LAYER_OF_${d} AND NOT USED_${l}_${LAYER_OF_${d}})
      list(APPEND failures "pelmora_${l} links ${d}, but none of its files includes it")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no include between files of ours in ${BUILD}/structure/graph.cmake")
endif()
list(LENGTH failures n)
if(n GREATER 0)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${n} layering fault(s):\n  ${text}")
endif()
list(LENGTH GRAPH_FILES files)
message(STATUS "layering: ${checked} includes of ${files} files checked, each within the layers its library links")
