# Proves that the layering, include-cycle and format checks catch what they exist for: each probe copies
# the tree's build file and sources to a scratch folder, plants one fault, runs the check and
# expects it to fail naming the fault; the untouched copy must pass both.
#   cmake -DROOT=<source folder> -DWORK=<scratch folder> -P tests/layering/ProbeChecks.cmake
cmake_minimum_required(VERSION 3.25)

set(TREE ${WORK}/tree)
file(REMOVE_RECURSE ${WORK})
file(COPY ${ROOT}/CMakeLists.txt DESTINATION ${TREE})
file(GLOB tops LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
list(FILTER tops EXCLUDE REGEX "^(build|assets|\\.)")
foreach(d ${tops})
  if(IS_DIRECTORY ${ROOT}/${d})
    file(COPY ${ROOT}/${d} DESTINATION ${TREE} FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp")
  endif()
endforeach()

set(failures "")

# run_check(<script> <out-rc> <out-text> [-D<var>=<value>...])
function(run_check script rc text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${TREE} ${ARGN} -P ${CMAKE_CURRENT_LIST_DIR}/${script}
    RESULT_VARIABLE r OUTPUT_VARIABLE o ERROR_VARIABLE e)
  set(${rc} ${r} PARENT_SCOPE)
  set(${text} "${o}${e}" PARENT_SCOPE)
endfunction()

# probe(<name> <script> <expected regex> <file> APPEND|REPLACE <text> [<replacement>]): plants the
# fault in <file> (appends a line, adds the file, or replaces <text> in it), runs <script>, and
# puts the file back.
function(probe name script expected file mode text)
  set(path ${TREE}/${file})
  set(old "")
  set(existed FALSE)
  if(EXISTS ${path})
    file(READ ${path} old)
    set(existed TRUE)
  endif()
  if(mode STREQUAL "APPEND")
    file(WRITE ${path} "${old}${text}\n")
  else()
    string(REPLACE "${text}" "${ARGV6}" new "${old}")
    if(new STREQUAL old)
      list(APPEND failures "${name}: '${text}' not found in ${file}")
      set(failures ${failures} PARENT_SCOPE)
      return()
    endif()
    file(WRITE ${path} "${new}")
  endif()
  run_check(${script} rc out)
  if(existed)
    file(WRITE ${path} "${old}")
  else()
    file(REMOVE ${path})
  endif()
  if(rc EQUAL 0)
    list(APPEND failures "${name}: ${script} passed")
  elseif(NOT out MATCHES "${expected}")
    list(APPEND failures "${name}: ${script} failed without naming the fault (${expected}):\n${out}")
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

foreach(script CheckLayers.cmake CheckCycles.cmake)
  run_check(${script} rc out)
  if(NOT rc EQUAL 0)
    list(APPEND failures "the untouched copy fails ${script}:\n${out}")
  endif()
endforeach()
run_check(CheckCycles.cmake rc out -DUNIT=header)
if(NOT rc EQUAL 0)
  list(APPEND failures "the untouched copy fails the header check:\n${out}")
endif()

probe("rules include a service" CheckLayers.cmake "game/rules/Probe.cpp: includes services/AdManager.h"
  game/rules/Probe.cpp APPEND "#include \"services/AdManager.h\"")
probe("rules include the framework UI" CheckLayers.cmake "game/rules/Probe.h: includes ui/framework/UIPopupOk.h"
  game/rules/Probe.h APPEND "#include \"ui/framework/UIPopupOk.h\"")
probe("engine includes the framework" CheckLayers.cmake "engine/Probe.h: includes framework/EventEx.h"
  engine/Probe.h APPEND "#include \"framework/EventEx.h\"")
probe("a tool includes above its layer" CheckLayers.cmake "tools/make_sounds.cpp: includes app/MainScene.h"
  tools/make_sounds.cpp APPEND "#include \"app/MainScene.h\"")
probe("a tool without a layer" CheckLayers.cmake "tools/probe_tool.cpp: tools/probe_tool declares no layer"
  tools/probe_tool.cpp APPEND "int main() { return 0; }")
probe("a benchmark without a layer" CheckLayers.cmake "bench/.*declares no layer"
  CMakeLists.txt REPLACE "set(PELMORA_BENCH_LAYER app)" "")
probe("a test includes above its layer" CheckLayers.cmake "tests/services/Probe.cpp: includes game/PlayBoard.h"
  tests/services/Probe.cpp APPEND "#include \"game/PlayBoard.h\"")
probe("a link nothing uses" CheckLayers.cmake "pelmora_game_rules links pelmora_services, but none"
  CMakeLists.txt REPLACE "DIRS game/rules RECURSE LINKS framework" "DIRS game/rules RECURSE LINKS services framework")
probe("a used layer not linked" CheckLayers.cmake "game/rules/[^:]*: includes (framework|data)/[^ ]* \\((framework|data)/ is not linked"
  CMakeLists.txt REPLACE "DIRS game/rules RECURSE LINKS framework platform engine" "DIRS game/rules RECURSE LINKS platform engine")
file(WRITE ${TREE}/game/rules/ProbeA.h "#pragma once\n")
file(WRITE ${TREE}/game/rules/ProbeB.h "#pragma once\n#include \"game/rules/ProbeA.h\"\n")
probe("two new classes include each other" CheckCycles.cmake
  "game/rules/ProbeA.cpp includes game/rules/ProbeB.h, game/rules/ProbeB.h includes game/rules/ProbeA.h|game/rules/ProbeB.h includes game/rules/ProbeA.h, game/rules/ProbeA.cpp includes game/rules/ProbeB.h"
  game/rules/ProbeA.cpp APPEND "#include \"game/rules/ProbeA.h\"\n#include \"game/rules/ProbeB.h\"")
file(REMOVE ${TREE}/game/rules/ProbeA.h ${TREE}/game/rules/ProbeB.h)
# Two headers that include each other, caught header by header too.
file(WRITE ${TREE}/engine/ProbeA.h "#pragma once\n#include \"engine/ProbeB.h\"\n")
file(WRITE ${TREE}/engine/ProbeB.h "#pragma once\n#include \"engine/ProbeA.h\"\n")
run_check(CheckCycles.cmake rc out -DUNIT=header)
if(rc EQUAL 0)
  list(APPEND failures "two headers include each other: the header check passed")
elseif(NOT out MATCHES "engine/ProbeA.h includes engine/ProbeB.h")
  list(APPEND failures "two headers include each other: the header check failed without naming the fault:\n${out}")
endif()
file(REMOVE ${TREE}/engine/ProbeA.h ${TREE}/engine/ProbeB.h)
# A class on no cycle listed as known.
run_check(CheckCycles.cmake rc out -DPROBE_KNOWN=ui/game/art/ArtCanvas)
if(rc EQUAL 0)
  list(APPEND failures "a listed class off every cycle: CheckCycles.cmake passed")
elseif(NOT out MATCHES "ui/game/art/ArtCanvas is listed in KNOWN but lies on no cycle")
  list(APPEND failures "a listed class off every cycle: CheckCycles.cmake failed without naming the fault:\n${out}")
endif()
# One file laid out otherwise than .clang-format says: the format check names it, and only it.
file(COPY ${ROOT}/.clang-format DESTINATION ${TREE})
file(WRITE ${TREE}/engine/ProbeFormat.cpp "int  probe ( ){return 1 ;}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${TREE} -DCLANG_FORMAT=${CLANG_FORMAT}
  -P ${ROOT}/cmake/CheckFormat.cmake RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
if(rc EQUAL 0)
  list(APPEND failures "a file out of format: CheckFormat.cmake passed")
elseif(NOT "${o}${e}" MATCHES "1 of [0-9]+ files are not laid out.*engine/ProbeFormat.cpp")
  list(APPEND failures "a file out of format: CheckFormat.cmake failed without naming it alone:\n${o}${e}")
endif()
file(REMOVE_RECURSE ${WORK})

list(LENGTH failures n)
if(n GREATER 0)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${n} probe(s) not caught:\n  ${text}")
endif()
message(STATUS "layering probes: every planted fault was caught")
