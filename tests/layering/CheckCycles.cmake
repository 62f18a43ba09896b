# The include-cycle check: inside each layer, the classes (a header and its source file are one
# class) must not include each other in a circle, so each layer can be read and built bottom-up.
# Run by CTest as IncludeCycleTest, after the build and IncludeGraph:
#   cmake -DBUILD=<build folder> -P tests/layering/CheckCycles.cmake
# With -DUNIT=header (CTest's HeaderCycleTest) a node is a header alone: no header of a layer may
# reach itself through the headers it includes, and none is known to.
# It fails naming each cycle as a chain of files and the includes that close it.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# The includes between classes that close the cycles standing today, still to be broken: each
# class on them uses the other's members in its source file, so a forward declaration does not
# do; it takes moving work between classes or an interface. The check fails on every include that
# lies on a cycle and is not listed here (a new include between two listed classes too), and on an
# entry that is gone or no longer lies on a cycle (take it out), so the list only shrinks. An entry
# reads "<class> -> <class it includes>". PROBE_ALLOWED (ProbeChecks.cmake) adds entries, to show
# that one off every cycle is caught.
set(ALLOWED ${PROBE_ALLOWED}
  "engine/Component -> engine/GameObject"
  "engine/Component -> engine/Routine"
  "engine/Component -> engine/World"
  "engine/Engine -> engine/World"
  "engine/GameObject -> engine/Component"
  "engine/GameObject -> engine/Engine"
  "engine/GameObject -> engine/Transform"
  "engine/GameObject -> engine/World"
  "engine/Routine -> engine/Component"
  "engine/Routine -> engine/Engine"
  "engine/Routine -> engine/World"
  "engine/Scene -> engine/Engine"
  "engine/Scene -> engine/GameObject"
  "engine/Scene -> engine/Routine"
  "engine/Scene -> engine/World"
  "engine/Transform -> engine/GameObject"
  "engine/Transform -> engine/World"
  "engine/World -> engine/Component"
  "engine/World -> engine/Engine"
  "engine/World -> engine/GameObject"
  "engine/World -> engine/Routine"
  "engine/World -> engine/Scene"
  "engine/ui/Canvas -> engine/ui/Graphic"
  "engine/ui/Canvas -> engine/ui/Layout"
  "engine/ui/Graphic -> engine/ui/Canvas"
  "engine/ui/Layout -> engine/ui/Text"
  "engine/ui/Text -> engine/ui/Canvas"
  "engine/ui/Text -> engine/ui/Graphic"
  "game/CommonUI -> game/PlayManager"
  "game/PlayBoard -> game/PlayManager"
  "game/PlayManager -> game/CommonUI"
  "game/PlayManager -> game/PlayBoard"
  "game/rules/Calculator -> game/rules/Combination"
  "game/rules/Calculator -> game/rules/UserDeck"
  "game/rules/CardOpenSpace -> game/rules/UserDeck"
  "game/rules/Combination -> game/rules/CardOpenSpace"
  "game/rules/Combination -> game/rules/UserDeck"
  "game/rules/Combination -> game/rules/UserHand"
  "game/rules/UserDeck -> game/rules/Calculator"
  "game/rules/UserDeck -> game/rules/UserHand"
  "game/rules/UserHand -> game/rules/CardOpenSpace"
  "game/rules/UserHand -> game/rules/UserDeck"
  )
if(UNIT STREQUAL "header")
  set(ALLOWED ${PROBE_ALLOWED})
endif()

# A node is a class: its path without the extension (a file without one is its own class).
# EDGES_<node> lists the classes of the same layer it includes, as the compiler followed the
# includes (Layers.cmake); VIA_<node>_<other> the file and line that does it. A header is a file
# the compiler opens by an include and the build compiles on its own nowhere.
foreach(t ${GRAPH_TARGETS})
  foreach(s ${GRAPH_SOURCES_${t}})
    set(COMPILED_${s} 1)
  endforeach()
endforeach()
set(nodes "")
foreach(file ${GRAPH_FILES})
  folder_of("${file}" folder)
  if(NOT folder)
    continue()
  endif()
  set(layer ${FOLDER_LAYER_${folder}})
  if(UNIT STREQUAL "header")
    if(COMPILED_${file})
      continue()
    endif()
    set(node ${file})
  else()
    string(REGEX REPLACE "\\.[^./]*$" "" node "${file}")
  endif()
  list(APPEND nodes ${node})
  foreach(inc ${GRAPH_INC_${file}})
    folder_of("${inc}" theirs)
    if(NOT theirs OR NOT FOLDER_LAYER_${theirs} STREQUAL layer)
      continue()
    endif()
    if(UNIT STREQUAL "header")
      set(other ${inc})
    else()
      string(REGEX REPLACE "\\.[^./]*$" "" other "${inc}")
    endif()
    if(other STREQUAL node)
      continue()
    endif()
    list(APPEND EDGES_${node} ${other})
    if(NOT DEFINED VIA_${node}_${other})
      edge_text(${file} ${inc} VIA_${node}_${other})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES nodes)
foreach(n ${nodes})
  if(EDGES_${n})
    list(REMOVE_DUPLICATES EDGES_${n})
  endif()
endforeach()

# Take away, again and again, every class that includes none of the classes left or that none of
# them includes: a class on a cycle is never taken away.
foreach(n ${nodes})
  foreach(m ${EDGES_${n}})
    list(APPEND INTO_${m} ${n})
  endforeach()
endforeach()
# any_left(<out> <class...>): whether any of the classes is still left.
function(any_left out)
  foreach(m ${ARGN})
    if(m IN_LIST left)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()
set(left ${nodes})
set(changed TRUE)
while(changed)
  set(changed FALSE)
  set(keep "")
  foreach(n ${left})
    any_left(out ${EDGES_${n}})
    any_left(in ${INTO_${n}})
    if(out AND in)
      list(APPEND keep ${n})
    else()
      set(changed TRUE)
    endif()
  endforeach()
  set(left ${keep})
endwhile()

# shortest_way(<from> <to> <out>): the includes along the shortest way from one class left to
# another, as "<file> includes <file>" steps; empty when there is none.
function(shortest_way from to out)
  set(queue ${from})
  set(seen ${from})
  while(queue)
    list(POP_FRONT queue a)
    foreach(b ${EDGES_${a}})
      if(NOT b IN_LIST left OR b IN_LIST seen)
        continue()
      endif()
      set(FROM_${b} ${a})
      if(b STREQUAL to)
        set(steps "")
        set(c ${to})
        while(NOT c STREQUAL from)
          set(p ${FROM_${c}})
          list(PREPEND steps "${VIA_${p}_${c}}")
          set(c ${p})
        endwhile()
        set(${out} "${steps}" PARENT_SCOPE)
        return()
      endif()
      list(APPEND seen ${b})
      list(APPEND queue ${b})
    endforeach()
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

# An include a -> b lies on a cycle when b leads back to a.
set(failures "")
set(on_cycle "")
foreach(a ${left})
  foreach(b ${EDGES_${a}})
    if(NOT b IN_LIST left)
      continue()
    endif()
    if(b STREQUAL a)
      continue()
    endif()
    shortest_way(${b} ${a} back)
    if(NOT back)
      continue()
    endif()
    list(APPEND on_cycle "${a} -> ${b}")
    if(NOT "${a} -> ${b}" IN_LIST ALLOWED)
      list(JOIN back ", " text)
      list(APPEND failures "${a} -> ${b} closes a cycle: ${VIA_${a}_${b}}, ${text}")
    endif()
  endforeach()
endforeach()
foreach(k ${ALLOWED})
  if(NOT k IN_LIST on_cycle)
    list(APPEND failures "\"${k}\" is listed in ALLOWED but is no include on a cycle now: take it out of the list")
  endif()
endforeach()

list(LENGTH nodes count)
list(LENGTH failures n)
if(n GREATER 0)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${n} include cycle fault(s) inside a layer:\n  ${text}")
endif()
list(LENGTH ALLOWED known)
if(UNIT STREQUAL "header")
  message(STATUS "include cycles: ${count} headers checked, none reaches itself")
else()
  message(STATUS "include cycles: ${count} classes checked, no cycle beyond the ${known} allowed includes")
endif()
