# The include-cycle check: inside each layer, the classes (a header and its source file are one
# class) must not include each other in a circle, so each layer can be read and built bottom-up.
# Run by CTest as IncludeCycleTest:
#   cmake -DROOT=<source folder> -P tests/layering/CheckCycles.cmake
# It fails naming each cycle as a chain of files and the includes that close it.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# Classes on the cycles that stand today, still to be broken: each of them uses the other's members
# in its source file, so a forward declaration does not do; it takes moving work between classes
# or an interface. The check fails on a cycle through any class not listed, and on an entry that no
# longer lies on a cycle (take it out), so the list only shrinks. PROBE_KNOWN (ProbeChecks.cmake)
# adds entries, to show that a listed class off every cycle is caught.
set(KNOWN ${PROBE_KNOWN}
  engine/Component engine/Engine engine/GameObject engine/Routine engine/Scene engine/Transform
  engine/World engine/ui/Canvas engine/ui/Graphic engine/ui/Layout engine/ui/Text
  game/rules/Calculator game/rules/Card game/rules/CardDeck game/rules/CardGroup
  game/rules/CardOpenSpace game/rules/Combination game/rules/Defines game/rules/IPlayBoard
  game/rules/UserDeck game/rules/UserHand
  game/CommonUI game/PlayBoard game/PlayManager
  )

set(globs "")
foreach(f ${FOLDERS})
  list(APPEND globs ${ROOT}/${f}/*.h ${ROOT}/${f}/*.cpp)
endforeach()
file(GLOB_RECURSE files RELATIVE ${ROOT} ${globs})
list(REMOVE_DUPLICATES files)

# A node is a class: its path without the extension. EDGES_<node> lists the classes of the same
# layer it includes; VIA_<node>_<other> the file and line that does it.
set(nodes "")
foreach(file ${files})
  folder_of("${file}" folder)
  set(layer ${FOLDER_LAYER_${folder}})
  string(REGEX REPLACE "\\.(h|cpp)$" "" node "${file}")
  list(APPEND nodes ${node})
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
    folder_of("${inc}" theirs)
    if(NOT theirs OR NOT FOLDER_LAYER_${theirs} STREQUAL layer)
      continue()
    endif()
    string(REGEX REPLACE "\\.(h|cpp)$" "" other "${inc}")
    if(other STREQUAL node OR NOT EXISTS ${ROOT}/${inc})
      continue()
    endif()
    list(APPEND EDGES_${node} ${other})
    set(VIA_${node}_${other} "${file} includes ${inc}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES nodes)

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

# For each class left, the shortest way back to itself, if there is one.
set(cycles "")
set(on_cycle "")
set(named "")
foreach(n ${left})
  set(queue ${n})
  set(seen "")
  set(found FALSE)
  while(queue AND NOT found)
    list(POP_FRONT queue a)
    foreach(b ${EDGES_${a}})
      if(NOT b IN_LIST left OR b IN_LIST seen)
        continue()
      endif()
      set(FROM_${b} ${a})
      if(b STREQUAL n)
        set(found TRUE)
        break()
      endif()
      list(APPEND seen ${b})
      list(APPEND queue ${b})
    endforeach()
  endwhile()
  if(NOT found)
    continue()
  endif()
  list(APPEND on_cycle ${n})
  if(n IN_LIST KNOWN OR n IN_LIST named)
    continue()
  endif()
  # Follow the way back from n to n and name each include on it.
  set(steps "")
  set(c ${n})
  while(TRUE)
    set(p ${FROM_${c}})
    list(PREPEND steps "${VIA_${p}_${c}}")
    list(APPEND named ${p})
    set(c ${p})
    if(c STREQUAL n)
      break()
    endif()
  endwhile()
  list(JOIN steps ", " text)
  list(APPEND cycles "${text}")
endforeach()

set(failures ${cycles})
foreach(k ${KNOWN})
  if(NOT k IN_LIST on_cycle)
    list(APPEND failures "${k} is listed in KNOWN but lies on no cycle now: take it out of the list")
  endif()
endforeach()

list(LENGTH nodes count)
list(LENGTH failures n)
if(n GREATER 0)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${n} include cycle fault(s) inside a layer:\n  ${text}")
endif()
list(LENGTH KNOWN known)
message(STATUS "include cycles: ${count} classes checked, no cycle beyond the ${known} known classes")
