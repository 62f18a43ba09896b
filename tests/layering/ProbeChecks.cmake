# Proves that the layering, include-cycle and format checks catch what they exist for: each probe copies
# the tree's build file and C++ files to a scratch folder, plants one fault, runs the check and
# expects it to fail naming the fault; the untouched copy must pass them all.
#   cmake -DROOT=<source folder> -DWORK=<scratch folder> -P tests/layering/ProbeChecks.cmake
cmake_minimum_required(VERSION 3.25)

set(TREE ${WORK}/tree)
file(REMOVE_RECURSE ${WORK})
file(COPY ${ROOT}/CMakeLists.txt DESTINATION ${TREE})
include(${ROOT}/cmake/OwnSources.cmake)
own_cxx_files(${ROOT} sources)
foreach(f ${sources})
  get_filename_component(d ${f} DIRECTORY)
  file(COPY ${ROOT}/${f} DESTINATION ${TREE}/${d})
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
# Includes the check must read however they are written, and files it must read whatever their
# extension or folder.
probe("rules include the flow in angle brackets" CheckLayers.cmake "game/rules/Probe.cpp: includes game/PlayBoard.h"
  game/rules/Probe.cpp APPEND "#include <game/PlayBoard.h>")
probe("rules include the flow by a relative path" CheckLayers.cmake
  "game/rules/Probe.cpp: includes game/PlayBoard.h \\(written ../PlayBoard.h\\)"
  game/rules/Probe.cpp APPEND "#include \"../PlayBoard.h\"")
probe("a file in a folder of no layer" CheckLayers.cmake "newtop/Probe.cpp: lies in no layer folder"
  newtop/Probe.cpp APPEND "int probe();")
probe("a helper shared by the test folders includes a high layer" CheckLayers.cmake
  "tests/Probe.h: includes game/PlayBoard.h" tests/Probe.h APPEND "#include \"game/PlayBoard.h\"")
probe("a test reaches above its layer through another folder's fixture" CheckLayers.cmake
  "tests/services/Probe.cpp: includes game/[^ ]* through tests/game/FlowFixture.h"
  tests/services/Probe.cpp APPEND "#include \"tests/game/FlowFixture.h\"")
probe("a layer includes a test fixture" CheckLayers.cmake "game/Probe.cpp: includes tests/game/FlowFixture.h"
  game/Probe.cpp APPEND "#include \"tests/game/FlowFixture.h\"")
# Files of the other C++ extensions, planted all at once: each is named.
set(exts hpp hh hxx ipp inl tpp cc cxx)
foreach(ext ${exts})
  file(WRITE ${TREE}/game/rules/Probe.${ext} "#include \"game/PlayBoard.h\"\n")
endforeach()
run_check(CheckLayers.cmake rc out)
foreach(ext ${exts})
  file(REMOVE ${TREE}/game/rules/Probe.${ext})
  if(NOT out MATCHES "game/rules/Probe\\.${ext}: includes game/PlayBoard.h")
    list(APPEND failures "a .${ext} file includes a higher layer: CheckLayers.cmake did not name it:\n${out}")
  endif()
endforeach()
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
# Headers of other extensions that include each other, one by a name beside it and one by a
# relative path: caught class by class and header by header.
file(WRITE ${TREE}/game/rules/ProbeC.hpp "#pragma once\n#include \"ProbeD.hh\"\n")
file(WRITE ${TREE}/game/rules/ProbeD.hh "#pragma once\n#include \"../rules/ProbeC.hpp\"\n")
foreach(unit class header)
  run_check(CheckCycles.cmake rc out -DUNIT=${unit})
  if(rc EQUAL 0)
    list(APPEND failures "a .hpp and a .hh header include each other: the ${unit} check passed")
  elseif(NOT out MATCHES "game/rules/ProbeC.hpp includes game/rules/ProbeD.hh")
    list(APPEND failures "a .hpp and a .hh header include each other: the ${unit} check failed without naming the fault:\n${out}")
  endif()
endforeach()
file(REMOVE ${TREE}/game/rules/ProbeC.hpp ${TREE}/game/rules/ProbeD.hh)
# A new include between two classes that already lie on one cycle (the board and the flow's UI
# helper, both on cycles through the play manager).
probe("a new include between two classes on a cycle" CheckCycles.cmake
  "game/CommonUI -> game/PlayBoard closes a cycle: game/CommonUI.cpp includes game/PlayBoard.h"
  game/CommonUI.cpp APPEND "#include \"game/PlayBoard.h\"")
# An allowed include that lies on no cycle.
run_check(CheckCycles.cmake rc out "-DPROBE_ALLOWED=ui/game/art/ArtCanvas -> engine/Engine")
if(rc EQUAL 0)
  list(APPEND failures "an allowed include off every cycle: CheckCycles.cmake passed")
elseif(NOT out MATCHES "\"ui/game/art/ArtCanvas -> engine/Engine\" is listed in ALLOWED but is no include on a cycle")
  list(APPEND failures "an allowed include off every cycle: CheckCycles.cmake failed without naming the fault:\n${out}")
endif()
# Files laid out otherwise than .clang-format says, in a folder or with an extension the tree has
# not had yet: the format check names them, and only them (not those in a build tree or a hidden
# folder).
file(COPY ${ROOT}/.clang-format DESTINATION ${TREE})
file(WRITE ${TREE}/out/CMakeCache.txt "")
set(bad engine/ProbeFormat.cpp newtop/ProbeFormat.hpp game/rules/ProbeFormat.ipp)
foreach(f ${bad} out/ProbeBuilt.cpp build/ProbeBuilt.cpp .cache/ProbeHidden.cpp engine/.cache/ProbeHidden.h)
  file(WRITE ${TREE}/${f} "int  probe ( ){return 1 ;}\n")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${TREE} -DCLANG_FORMAT=${CLANG_FORMAT}
  -P ${ROOT}/cmake/CheckFormat.cmake RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
if(rc EQUAL 0)
  list(APPEND failures "files out of format: CheckFormat.cmake passed")
elseif(NOT "${o}${e}" MATCHES "3 of [0-9]+ files are not laid out")
  list(APPEND failures "files out of format: CheckFormat.cmake did not name the three alone:\n${o}${e}")
else()
  foreach(f ${bad})
    if(NOT "${o}${e}" MATCHES "\n *${f}")
      list(APPEND failures "${f} out of format: CheckFormat.cmake did not name it:\n${o}${e}")
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE ${WORK})

list(LENGTH failures n)
if(n GREATER 0)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${n} probe(s) not caught:\n  ${text}")
endif()
message(STATUS "layering probes: every planted fault was caught")
