# Proves that the structure checks catch what they exist for. The files of ours that the build
# reads, the build files and .clang-format are copied to a scratch tree, which is configured like
# the build (CONFIG) and whose include graph include_graph writes (the build's cache of units makes
# that quick: only units whose files a probe changes are preprocessed again). Each probe plants
# faults, reconfigures when it changes what the build is made of, writes the graph again and expects
# the checks it names to fail with texts naming the fault; then it puts the tree back. The
# untouched copy must pass the layer and cycle checks (and, in the cycles group, the format check).
# The probes are in five groups (GROUP: written, reach, links, built, cycles), each on its own copy,
# run by CTest as LayeringProbeTest.<group> after IncludeGraph:
#   cmake -DGROUP=<group> -DBUILD=<build folder> -DWORK=<scratch folder> -DGRAPH_TOOL=<include_graph>
#         -DSYMBOL_TOOL=<layer_symbols> -DNM=<nm> -DAR=<ar> -DCLANG_FORMAT=<clang-format>
#         -DCONFIG=<cmake options, |-separated> -P tests/layering/ProbeChecks.cmake
# The symbol check needs built libraries: each of its probes builds the objects it plants in the
# copy and adds them to a copy of the build's own library of that layer, beside the build's other
# libraries.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
set(HERE ${CMAKE_CURRENT_LIST_DIR})
if(NOT GROUP MATCHES "^(written|reach|links|built|cycles)$")
  message(FATAL_ERROR "GROUP is one of written, reach, links, built, cycles: ${GROUP}")
endif()

string(REPLACE "|" ";" CONFIG "${CONFIG}")
set(TREE ${WORK}/tree)
set(TB ${WORK}/build)
file(REMOVE_RECURSE ${WORK})
file(COPY ${ROOT}/CMakeLists.txt ${ROOT}/.clang-format DESTINATION ${TREE})
file(COPY ${ROOT}/cmake DESTINATION ${TREE})
file(COPY ${ROOT}/tests/layering DESTINATION ${TREE}/tests)
set(tree_files ${GRAPH_FILES})
list(FILTER tree_files EXCLUDE REGEX "^<build>/")
foreach(f ${tree_files})
  get_filename_component(d ${f} DIRECTORY)
  file(COPY ${ROOT}/${f} DESTINATION ${TREE}/${d})
endforeach()
if(EXISTS ${STRUCTURE_BUILD}/structure/cache)
  file(COPY ${STRUCTURE_BUILD}/structure/cache/ DESTINATION ${WORK}/cache)
endif()

set(failures "")
set(PLANTED "")
set(STALE FALSE)

function(configure_copy rc text)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${TREE} -B ${TB} -G Ninja ${CONFIG}
    RESULT_VARIABLE r OUTPUT_VARIABLE o ERROR_VARIABLE e)
  set(${rc} ${r} PARENT_SCOPE)
  set(${text} "${o}${e}" PARENT_SCOPE)
endfunction()

# run_checks(<out-failed> <out-text> <check...>): writes the graph of the tree, runs the checks
# (layers, cycles, headers, format) and gives those that failed and what they said.
function(run_checks failed text)
  execute_process(COMMAND ${GRAPH_TOOL} ${TREE} ${TB} ${TB}/structure/graph.cmake 8 ${WORK}/cache
    RESULT_VARIABLE r OUTPUT_VARIABLE o ERROR_VARIABLE e)
  if(NOT r EQUAL 0)
    set(${failed} graph PARENT_SCOPE)
    set(${text} "include_graph failed: ${o}${e}" PARENT_SCOPE)
    return()
  endif()
  set(bad "")
  set(all "")
  foreach(check ${ARGN})
    if(check STREQUAL "layers")
      set(args -P ${HERE}/CheckLayers.cmake)
    elseif(check STREQUAL "cycles")
      set(args -P ${HERE}/CheckCycles.cmake)
    elseif(check STREQUAL "headers")
      set(args -DUNIT=header -P ${HERE}/CheckCycles.cmake)
    else()
      set(args -DCLANG_FORMAT=${CLANG_FORMAT} -P ${HERE}/../../cmake/CheckFormat.cmake)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD=${TB} ${PROBE_DEFINES} ${args}
      RESULT_VARIABLE r OUTPUT_VARIABLE o ERROR_VARIABLE e)
    if(NOT r EQUAL 0)
      list(APPEND bad ${check})
    endif()
    string(APPEND all "${o}${e}")
  endforeach()
  set(${failed} ${bad} PARENT_SCOPE)
  set(${text} "${all}" PARENT_SCOPE)
endfunction()

# Planting: each call records how to put the tree back.
function(keep path)
  if(EXISTS ${TREE}/${path} OR IS_SYMLINK ${TREE}/${path})
    file(READ ${TREE}/${path} old)
    set(KEPT_${path} "${old}" PARENT_SCOPE)
    set(entry "${path}")
  else()
    # The topmost folder that the plant makes, or the file.
    set(entry "${path}")
    get_filename_component(d ${path} DIRECTORY)
    while(d AND NOT EXISTS ${TREE}/${d})
      set(entry "${d}")
      get_filename_component(d ${d} DIRECTORY)
    endwhile()
    set(entry "NEW:${entry}")
  endif()
  set(PLANTED ${PLANTED} "${entry}" PARENT_SCOPE)
endfunction()
macro(plant_write path text)
  keep(${path})
  file(WRITE ${TREE}/${path} "${text}")
endmacro()
macro(plant_append path text)
  keep(${path})
  file(APPEND ${TREE}/${path} "${text}\n")
endmacro()
macro(plant_replace path from to)
  keep(${path})
  file(READ ${TREE}/${path} _old)
  string(REPLACE "${from}" "${to}" _new "${_old}")
  if(_new STREQUAL _old)
    list(APPEND failures "'${from}' not found in ${path}")
  endif()
  file(WRITE ${TREE}/${path} "${_new}")
endmacro()
macro(plant_link path target)
  keep(${path})
  file(CREATE_LINK ${target} ${TREE}/${path} SYMBOLIC)
endmacro()
function(put_back)
  list(REVERSE PLANTED)
  foreach(entry ${PLANTED})
    if(entry MATCHES "^NEW:(.*)$" AND IS_SYMLINK ${TREE}/${CMAKE_MATCH_1})
      file(REMOVE ${TREE}/${CMAKE_MATCH_1})
    elseif(entry MATCHES "^NEW:(.*)$")
      file(REMOVE_RECURSE ${TREE}/${CMAKE_MATCH_1})
    else()
      file(WRITE ${TREE}/${entry} "${KEPT_${entry}}")
    endif()
  endforeach()
  set(PLANTED "" PARENT_SCOPE)
endfunction()

# expect(<name> [RECONFIGURE] FAILS <check...> MATCHES <regex...>): with the plants made since the
# last expect(), each named check fails and the checks' texts match every regex; then the tree is
# put back. Without FAILS, every check must pass.
function(expect name)
  cmake_parse_arguments(X "RECONFIGURE" "" "FAILS;MATCHES" ${ARGN})
  # The copy is configured again for a probe that changes what the build is made of, and for the
  # first probe after one (the tree put back).
  if(X_RECONFIGURE OR STALE)
    configure_copy(rc text)
  endif()
  set(STALE ${X_RECONFIGURE} PARENT_SCOPE)
  if(X_RECONFIGURE AND NOT rc EQUAL 0)
    set(failed configure)
  else()
    run_checks(failed text layers cycles headers)
  endif()
  if(NOT X_FAILS AND failed)
    list(APPEND failures "${name}: ${failed} failed:\n${text}")
  endif()
  foreach(c ${X_FAILS})
    if(NOT c IN_LIST failed)
      list(APPEND failures "${name}: the ${c} check passed")
    endif()
  endforeach()
  foreach(re ${X_MATCHES})
    if(NOT text MATCHES "${re}")
      list(APPEND failures "${name}: the checks did not say (${re}):\n${text}")
    endif()
  endforeach()
  put_back()
  set(PLANTED "" PARENT_SCOPE)
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# expect_symbol(<name> [SOURCES <planted engine source...>] [OBJECTS <object...>] MATCHES <regex...>
# [LAYERS <regex>]): with the plants made since the last expect(), the copy is configured, the
# planted sources are compiled and their objects added to a copy of the build's engine library,
# beside the build's other libraries; the OBJECTS (paths in the copy's build folder) are compiled and
# left where the build puts them. The symbol check must fail saying each <regex>; with LAYERS the
# layering check must fail too, saying that. Then the tree is put back.
function(expect_symbol name)
  cmake_parse_arguments(X "" "" "SOURCES;OBJECTS;MATCHES;LAYERS" ${ARGN})
  set(STALE TRUE PARENT_SCOPE)
  set(objects "")
  foreach(source ${X_SOURCES})
    list(APPEND objects CMakeFiles/pelmora_engine.dir/${source}.o)
  endforeach()
  configure_copy(rc text)
  if(rc EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${TB} --target ${objects} ${X_OBJECTS}
      RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  endif()
  if(rc EQUAL 0)
    include(${TB}/structure/files.cmake)
    foreach(l ${LAYERS})
      file(REMOVE ${TARGET_FILE_pelmora_${l}})
      if(l STREQUAL "engine")
        file(COPY_FILE ${BUILT_FILE_${l}} ${TARGET_FILE_pelmora_${l}})
      else()
        file(CREATE_LINK ${BUILT_FILE_${l}} ${TARGET_FILE_pelmora_${l}} SYMBOLIC)
      endif()
    endforeach()
    if(objects)
      list(TRANSFORM objects PREPEND ${TB}/)
      execute_process(COMMAND ${AR} r ${TARGET_FILE_pelmora_engine} ${objects} RESULT_VARIABLE rc ERROR_VARIABLE text)
    endif()
  endif()
  if(NOT rc EQUAL 0)
    list(APPEND failures "${name}: the probe's objects were not built:\n${text}")
  else()
    # The graph is written again (the symbol check reads it), and the layering check runs with it.
    if(X_LAYERS)
      run_checks(failed text layers)
    else()
      run_checks(failed text)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD=${TB} -DNM=${NM} -DSYMBOL_TOOL=${SYMBOL_TOOL} -P ${HERE}/CheckSymbols.cmake
      RESULT_VARIABLE sym_rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if("graph" IN_LIST failed)
      list(APPEND failures "${name}: ${text}")
    elseif(sym_rc EQUAL 0)
      list(APPEND failures "${name}: the symbol check passed:\n${out}")
    endif()
    foreach(re ${X_MATCHES})
      if(NOT out MATCHES "${re}")
        list(APPEND failures "${name}: the symbol check did not say (${re}):\n${out}")
      endif()
    endforeach()
    if(X_LAYERS AND (NOT "layers" IN_LIST failed OR NOT text MATCHES "${X_LAYERS}"))
      list(APPEND failures "${name}: the layering check did not say (${X_LAYERS}):\n${text}")
    endif()
  endif()
  put_back()
  set(PLANTED "" PARENT_SCOPE)
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# The libraries the build made, which the symbol probes use as they are.
include(${STRUCTURE_BUILD}/structure/files.cmake)
foreach(l ${LAYERS})
  set(BUILT_FILE_${l} "${TARGET_FILE_pelmora_${l}}")
endforeach()

configure_copy(rc text)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the copy of the tree does not configure:\n${text}")
endif()
set(pristine layers cycles headers)
if(GROUP STREQUAL "cycles")
  list(APPEND pristine format)
endif()
run_checks(failed text ${pristine})
if(failed)
  message(FATAL_ERROR "the untouched copy fails ${failed}:\n${text}")
endif()

set(up "includes game/rules/Defines.h")
# An engine file that declares a function of the rules itself and calls it (the symbol probes).
set(rules_decl "namespace Pelmora {\nclass Defines {\npublic:\n    struct Score {\n        static long GoMultiplier(int goCount)")
set(rules_call "};\n};\n} // namespace Pelmora\nlong ProbeGo(int n) { return Pelmora::Defines::Score::GoMultiplier(n); }\n")
set(go "Pelmora::Defines::Score::GoMultiplier\\(int\\) [^ ]*, which pelmora_game_rules defines")
set(engine_up "engine/Component.cpp:[0-9]+ ${up}")
if(GROUP STREQUAL "written")
# An engine file reaching the rules, however the include is written or the file is named.
plant_append(engine/Component.cpp "#define UP \"game/rules/Defines.h\"\n#include UP")
expect("an include through a macro" FAILS layers MATCHES "${engine_up}")
plant_append(engine/Component.cpp "#include /* up */ \"game/rules/Defines.h\"")
expect("a comment inside the include" FAILS layers MATCHES "${engine_up}")
plant_append(engine/Component.cpp "/* up */ #include \"game/rules/Defines.h\"")
expect("a comment before the include" FAILS layers MATCHES "${engine_up}")
foreach(header ProbeUp.H ProbeNoExt ProbeInc.inc)
  plant_write(engine/${header} "#pragma once\n#include \"game/rules/Defines.h\"\n")
  plant_append(engine/Component.cpp "#include \"engine/${header}\"")
  expect("the include in engine/${header}" FAILS layers MATCHES "engine/${header}:2 ${up}")
endforeach()
plant_write(engine/.gen/Gen.cpp "#include \"game/rules/Defines.h\"\n")
expect("a source in a hidden folder" RECONFIGURE FAILS layers MATCHES "engine/.gen/Gen.cpp:1 ${up}")
plant_write(engine/gen/CMakeCache.txt "")
plant_write(engine/gen/Gen2.cpp "#include \"game/rules/Defines.h\"\n")
expect("a source beside a CMakeCache.txt" RECONFIGURE FAILS layers MATCHES "engine/gen/Gen2.cpp:1 ${up}")
plant_link(engine/rl ../game/rules)
plant_append(engine/Component.cpp "#include \"engine/rl/Defines.h\"")
expect("an include through a link" FAILS layers MATCHES "${engine_up} \\(written engine/rl/Defines.h\\)")
plant_write(engine/CycA.h "#pragma once\n#include \"engine/CycA.inc\"\n")
plant_write(engine/CycA.inc "#include \"engine/CycB.h\"\n")
plant_write(engine/CycB.h "#pragma once\n#include \"engine/CycA.h\"\n")
plant_append(engine/Component.cpp "#include \"engine/CycA.h\"")
expect("a cycle through a template file" FAILS cycles headers
  MATCHES "engine/Cyc[AB] -> engine/Cyc[AB] closes a cycle" "engine/CycB.h -> engine/CycA.h closes a cycle")
# A #line directive renames the text that follows, but the include stays the file's own.
plant_append(engine/Component.cpp "#line 1 \"generated_by_tool.cpp\"\n#include \"game/rules/Defines.h\"")
expect("an include after a #line naming a file not ours" FAILS layers
  MATCHES "engine/Component.cpp \\(at \"generated_by_tool.cpp\":1 by a #line\\) ${up}"
  "game/rules/Defines.h: opened by the units of pelmora_engine")
plant_append(engine/Component.cpp "#line 1 \"${TREE}/game/rules/Defines.cpp\"\n#include \"game/rules/Defines.h\"")
expect("an include after a #line naming another layer's file" FAILS layers
  MATCHES "engine/Component.cpp \\(at \"[^\"]*game/rules/Defines.cpp\":1 by a #line\\) ${up}")
# A raw string in a test that holds an include line is text, not an include.
plant_append(tests/engine/TimeTest.cpp "[[maybe_unused]] static const char* kProbe = R\"x(\n#include \"game/PlayBoard.h\"\n)x\";")
expect("an include line inside a raw string")

endif()

if(GROUP STREQUAL "reach")
# Includes that reach above the layer, from layers, tests, tools and benchmarks.
plant_append(game/rules/Card.cpp "#include \"services/AdManager.h\"")
expect("rules include a service" FAILS layers MATCHES "game/rules/Card.cpp:[0-9]+ includes services/AdManager.h")
plant_write(game/rules/Probe.h "#pragma once\n#include \"ui/framework/UIPopupOk.h\"\n")
plant_append(game/rules/Card.cpp "#include \"game/rules/Probe.h\"")
expect("rules include the framework UI" FAILS layers MATCHES "game/rules/Probe.h:2 includes ui/framework/UIPopupOk.h")
plant_append(game/CommonUI.cpp "#include \"ui/framework/UIPopupOk.h\"")
expect("the flow includes a layer it reaches only through another" FAILS layers
  MATCHES "game/CommonUI.cpp:[0-9]+ includes ui/framework/UIPopupOk.h \\(ui/framework/ is reached only through another layer by pelmora_game_flow")
plant_append(engine/Component.cpp "#include \"framework/EventEx.h\"")
expect("engine includes the framework" FAILS layers MATCHES "engine/Component.cpp:[0-9]+ includes framework/EventEx.h")
plant_append(game/rules/Card.cpp "#include <game/PlayBoard.h>")
expect("rules include the flow in angle brackets" FAILS layers MATCHES "game/rules/Card.cpp:[0-9]+ includes game/PlayBoard.h")
plant_append(game/rules/Card.cpp "#include \"../PlayBoard.h\"")
expect("rules include the flow by a relative path" FAILS layers
  MATCHES "game/rules/Card.cpp:[0-9]+ includes game/PlayBoard.h \\(written ../PlayBoard.h\\)")
plant_append(tools/make_sounds.cpp "#include \"app/MainScene.h\"")
expect("a tool includes above its layer" FAILS layers
  MATCHES "tools/make_sounds.cpp:[0-9]+ includes app/MainScene.h \\(app/ is not linked by make_sounds")
file(GLOB test_sources RELATIVE ${TREE} ${TREE}/tests/services/*Test.cpp)
list(GET test_sources 0 services_test)
plant_append(${services_test} "#include \"game/PlayBoard.h\"")
expect("a test includes above its layer" FAILS layers MATCHES "${services_test}:[0-9]+ includes game/PlayBoard.h")
plant_write(tests/Probe.h "#pragma once\n#include \"game/PlayBoard.h\"\n")
plant_append(tests/engine/TimeTest.cpp "#include \"tests/Probe.h\"")
expect("a helper shared by the test folders includes a high layer" FAILS layers
  MATCHES "tests/Probe.h:2 includes game/PlayBoard.h \\(game/ is not linked by test_engine")
plant_append(${services_test} "#include \"tests/game/FlowFixture.h\"")
expect("a test reaches above its layer through another folder's fixture" FAILS layers
  MATCHES "tests/game/[^ ]*:[0-9]+ includes game/[^ ]* \\(game/ is not linked by test_services")
plant_append(game/PlayBoard.cpp "#include \"tests/game/FlowFixture.h\"")
expect("a layer includes a test fixture" FAILS layers
  MATCHES "game/PlayBoard.cpp:[0-9]+ includes tests/game/FlowFixture.h \\(a layer never includes")
plant_write(newtop/Probe.cpp "int probe();\n")
expect("a file in a folder of no layer" FAILS layers MATCHES "newtop/Probe.cpp: lies in no layer folder")
# Files of other C++ extensions that nothing includes and nothing compiles are read on their own.
set(exts hpp hh hxx ipp inl tpp cc cxx)
set(named "")
foreach(ext ${exts})
  plant_write(game/rules/Probe.${ext} "#include \"game/PlayBoard.h\"\n")
  list(APPEND named "game/rules/Probe\\.${ext}:1 includes game/PlayBoard.h")
endforeach()
expect("files of other extensions include a higher layer" FAILS layers MATCHES ${named})

endif()

if(GROUP STREQUAL "links")
# Links.
plant_replace(CMakeLists.txt "pelmora_layer(engine       DIRS engine RECURSE)"
  "pelmora_layer(engine       DIRS engine RECURSE)\ntarget_include_directories(pelmora_engine PRIVATE ${TREE}/game/rules)")
plant_append(engine/Component.cpp "#include \"Defines.h\"")
expect("an include folder of a higher layer" RECONFIGURE FAILS layers
  MATCHES "pelmora_engine is given the include folder game/rules/ of game/rules/" "${engine_up} \\(written Defines.h\\)")
plant_append(CMakeLists.txt "target_link_libraries(pelmora_engine PUBLIC pelmora_game_flow)")
expect("an upward link" RECONFIGURE FAILS layers MATCHES "pelmora_engine links pelmora_game_flow, a higher layer")
plant_write(tools/probe_tool.cpp "int main() { return 0; }\n")
expect("a tool without a layer" RECONFIGURE FAILS configure)
if(CONFIG MATCHES "PELMORA_BENCH=(ON|TRUE|1)")
  plant_replace(CMakeLists.txt "set(PELMORA_BENCH_LAYER app)" "set(PELMORA_BENCH_LAYER engine)")
  expect("a benchmark above its layer" RECONFIGURE FAILS layers MATCHES "bench/[^ ]*:[0-9]+ includes [^ ]* \\([^ ]* is not linked by bench_")
endif()
plant_replace(CMakeLists.txt "DIRS game/rules RECURSE LINKS framework" "DIRS game/rules RECURSE LINKS services framework")
expect("a link nothing uses" RECONFIGURE FAILS layers MATCHES "pelmora_game_rules links pelmora_services, but none")
# A link upward through a target that is no layer, and an engine file that calls the rules through
# its own declaration: both the link and the call are upward.
plant_append(CMakeLists.txt "add_library(bridge INTERFACE)\ntarget_link_libraries(bridge INTERFACE pelmora_game_rules)\ntarget_link_libraries(pelmora_engine PUBLIC bridge)")
plant_write(engine/ProbeBridge.cpp "${rules_decl};\n    ${rules_call}")
expect_symbol("a call upward through a target that is no layer" SOURCES engine/ProbeBridge.cpp
  MATCHES "pelmora_engine \\(ProbeBridge.cpp.o\\) uses ${go}"
  LAYERS "pelmora_engine links pelmora_game_rules through bridge, a higher layer")
# Options that rebind a symbol by name at the link (a lower layer's call to a higher layer's
# function), given in each way a link line takes them (a link option, a -Wl, list, -Xlinker, a
# response file, a linker script, the link rule; whole, cut short, after one dash): each is named.
set(hook "_ZN7Pelmora13AIPlayManager13RecvReadyGameEv")
plant_write(engine/ProbeLink.rsp "-Wl,--defsym=probe_rsp=${hook}\n")
plant_write(engine/ProbeLink.ld "probe_script = ${hook};\n")
plant_append(CMakeLists.txt "target_link_options(pelmora PRIVATE \"LINKER:--defsym=probe_hook=${hook}\")
target_link_options(test_game PRIVATE -Wl,--wrap,probe_wrapped \"SHELL:-Xlinker --wr=probe_short\")
target_link_options(test_app PRIVATE -Wl,-defs=probe_one_dash=${hook} @${TREE}/engine/ProbeLink.rsp)
target_link_libraries(pelmora_engine INTERFACE ${TREE}/engine/ProbeLink.ld)
set(CMAKE_CXX_LINK_EXECUTABLE \"\${CMAKE_CXX_LINK_EXECUTABLE} -Wl,--wrap=probe_rule\")")
expect("options that rebind a symbol at the link" RECONFIGURE FAILS layers
  MATCHES "pelmora links with --defsym=probe_hook=[^ ]* \\(written -Wl,--defsym=probe_hook=[^ ]*\\), the linker's --defsym"
          "test_game links with --wrap \\(written -Wl,--wrap,probe_wrapped\\), the linker's --wrap"
          "test_game links with --wr=probe_short \\(written --wr=probe_short\\), the linker's --wrap"
          "test_app links with -defs=probe_one_dash=[^ ]* \\(written -Wl,-defs=probe_one_dash=[^ ]*\\), the linker's --defsym"
          "test_app links with --defsym=probe_rsp=[^ ]* \\(written -Wl,--defsym=probe_rsp=[^ ]*\\), the linker's --defsym"
          "pelmora_engine \\(its link line as CMake resolves it, in pelmora_engine_link\\) links [^ ]*engine/ProbeLink.ld \\(written [^ ]*\\), a file of ours that is no object nor library: a linker script"
          "the link rule CXX_EXECUTABLE_LINKER__[a-z_]*_[A-Za-z]* has --wrap=probe_rule")
# A higher layer linked through an alias, an imported library and an imported interface: each layer
# is named, not only the programs that link it.
plant_append(CMakeLists.txt "add_library(probe_alias ALIAS pelmora_game_rules)
target_link_libraries(pelmora_engine PUBLIC probe_alias)
add_library(probe_imported STATIC IMPORTED)
set_target_properties(probe_imported PROPERTIES IMPORTED_LOCATION ${TB}/libpelmora_game_flow.a)
target_link_libraries(pelmora_platform PUBLIC probe_imported)
add_library(probe_interface INTERFACE IMPORTED)
target_link_libraries(probe_interface INTERFACE pelmora_ui_game)
target_link_libraries(pelmora_services PUBLIC probe_interface)")
expect("a higher layer linked through an alias or an imported target" RECONFIGURE FAILS layers
  MATCHES "pelmora_engine \\(its link line as CMake resolves it, in pelmora_engine_link\\) links libpelmora_game_rules.a \\(written libpelmora_game_rules.a\\), which pelmora_game_rules makes"
          "pelmora_platform \\(its link line as CMake resolves it, in pelmora_platform_link\\) links [^ ]*libpelmora_game_flow.a \\(written [^ ]*\\), which pelmora_game_flow makes"
          "pelmora_services \\(its link line as CMake resolves it, in pelmora_services_link\\) links libpelmora_ui_game.a \\(written libpelmora_ui_game.a\\), which pelmora_ui_game makes")
plant_replace(CMakeLists.txt "DIRS game/rules RECURSE LINKS framework platform engine" "DIRS game/rules RECURSE LINKS platform engine")
expect("a used layer not linked" RECONFIGURE FAILS layers
  MATCHES "game/rules/[^ ]*:[0-9]+ includes (framework|data)/[^ ]* \\((framework|data)/ is not linked")


endif()

if(GROUP STREQUAL "built")
# What the build gives the compiler and the linker besides includes and links.
set(engine_opens_up "game/rules/Defines.h: opened by the units of pelmora_engine")
plant_append(CMakeLists.txt "target_compile_options(pelmora_engine PRIVATE -include ${TREE}/game/rules/Defines.h)")
expect("a file forced in by a compile option" RECONFIGURE FAILS layers MATCHES "${engine_opens_up}")
# Options in a response file (@file) on a unit's command line: the compiler reads them as the
# command's own, so a change in the file is a change of the command, whatever the cache of units
# holds from before.
set(rsp "set_source_files_properties(engine/Component.cpp PROPERTIES COMPILE_OPTIONS @${TREE}/engine/Probe.rsp)")
plant_append(CMakeLists.txt "${rsp}")
plant_write(engine/Probe.rsp "-DPELMORA_PROBE\n")
expect("a response file of harmless options" RECONFIGURE)
plant_append(CMakeLists.txt "${rsp}")
plant_write(engine/Probe.rsp "-DPELMORA_PROBE -include ${TREE}/game/rules/Defines.h\n")
expect("a response file that forces in a higher layer's file once its unit is kept" RECONFIGURE FAILS layers
  MATCHES "${engine_opens_up}")
plant_append(CMakeLists.txt "${rsp}")
plant_write(engine/Probe.rsp "-DPELMORA_PROBE @${TREE}/engine/ProbeInner.rsp\n")
plant_write(engine/ProbeInner.rsp "'-I${TREE}/game/rules'\n")
expect("an include folder of a higher layer in a response file that another names" RECONFIGURE FAILS layers
  MATCHES "pelmora_engine is given the include folder game/rules/ of game/rules/")
plant_append(CMakeLists.txt "target_precompile_headers(pelmora_engine PRIVATE game/rules/Defines.h)")
expect("a precompiled header of a higher layer" RECONFIGURE FAILS layers
  MATCHES "${engine_opens_up}" "<build>/CMakeFiles/pelmora_engine.dir/cmake_pch.hxx:[0-9]+ ${up}")
plant_write(engine/ProbeGen.h.in "#pragma once\n#include \"game/rules/Defines.h\"\n")
plant_append(CMakeLists.txt "configure_file(engine/ProbeGen.h.in ${TB}/engine/gen/ProbeGen.h COPYONLY)
target_include_directories(pelmora_engine PRIVATE ${TB}/engine/gen)")
plant_append(engine/Component.cpp "#include \"ProbeGen.h\"")
expect("a header the build makes includes a higher layer" RECONFIGURE FAILS layers
  MATCHES "<build>/engine/gen/ProbeGen.h:2 ${up}" "${engine_opens_up}")
plant_write(engine/ProbeTop.h.in "#pragma once\nint probeTop();\n")
plant_append(CMakeLists.txt "configure_file(engine/ProbeTop.h.in ${TB}/gen/ProbeTop.h COPYONLY)
target_include_directories(pelmora_engine PRIVATE ${TB}/gen)")
plant_append(engine/Component.cpp "#include \"ProbeTop.h\"")
expect("a header the build makes outside every layer's place" RECONFIGURE FAILS layers
  MATCHES "<build>/gen/ProbeTop.h: made by the build in gen/ProbeTop.h, a place that mirrors no layer folder")
plant_append(CMakeLists.txt "target_compile_options(pelmora_engine PRIVATE -I${TREE}/game/rules)")
expect("an include folder of a higher layer in the compile options" RECONFIGURE FAILS layers
  MATCHES "pelmora_engine is given the include folder game/rules/ of game/rules/")
plant_append(CMakeLists.txt "target_sources(pelmora_engine PRIVATE $<TARGET_OBJECTS:pelmora_game_rules>)")
expect("the objects of a higher layer among the sources" RECONFIGURE FAILS layers
  MATCHES "pelmora_engine takes CMakeFiles/pelmora_game_rules.dir/game/rules/[^ ]*\\.o, an object of pelmora_game_rules")
plant_append(CMakeLists.txt "target_link_options(pelmora_engine INTERFACE -Wl,${TB}/libpelmora_game_flow.a)")
expect("a higher layer's library in the link options" RECONFIGURE FAILS layers
  MATCHES "test_engine links [^ ]*/libpelmora_game_flow.a \\(written -Wl,[^ ]*/libpelmora_game_flow.a\\), which pelmora_game_flow makes")

# Engine files that call a function of a higher layer through their own declaration, with no
# include: a plain call, and a weak one (the linker takes the higher layer's code when it is there);
# and engine files that define such a function themselves, weakly (the higher layer's definition
# overrides it at the link) and strongly (the link takes whichever it reaches first).
plant_write(engine/ProbeCall.cpp "namespace Pelmora {\nclass AIPlayManager {\npublic:\n    void RecvReadyGame();\n};\n} // namespace Pelmora\nvoid ProbeCall(Pelmora::AIPlayManager& m) { m.RecvReadyGame(); }\n")
plant_write(engine/ProbeWeak.cpp "${rules_decl} __attribute__((weak));\n    ${rules_call}")
plant_write(engine/ProbeWeakDef.cpp "namespace Pelmora {\nclass CommonUI {\npublic:\n    __attribute__((weak)) static void ShowRvUnavailable();\n};\n} // namespace Pelmora\nvoid Pelmora::CommonUI::ShowRvUnavailable() {}\nvoid ProbeWeakDef() { Pelmora::CommonUI::ShowRvUnavailable(); }\n")
plant_write(engine/ProbeStrongDef.cpp "namespace Pelmora {\nclass CommonUI {\npublic:\n    static void ResetStatics();\n};\n} // namespace Pelmora\nvoid Pelmora::CommonUI::ResetStatics() {}\n")
expect_symbol("calls declared upward, and definitions of a higher layer's functions"
  SOURCES engine/ProbeCall.cpp engine/ProbeWeak.cpp engine/ProbeWeakDef.cpp engine/ProbeStrongDef.cpp
  MATCHES "pelmora_engine \\(ProbeCall.cpp.o\\) uses Pelmora::AIPlayManager::RecvReadyGame\\(\\) [^ ]*, which pelmora_game_flow defines"
          "pelmora_engine \\(ProbeWeak.cpp.o\\) uses ${go}"
          "pelmora_engine \\(ProbeWeakDef.cpp.o\\) defines Pelmora::CommonUI::ShowRvUnavailable\\(\\) [^ ]* weakly, which pelmora_game_flow defines"
          "pelmora_engine \\(ProbeStrongDef.cpp.o\\) defines Pelmora::CommonUI::ResetStatics\\(\\) [^ ]*, which pelmora_game_flow defines")
# A file of the platform's folder left out of its library and built as an OBJECT library of its own,
# which links the platform and which the game flow links INTERFACE: it is the platform's code still,
# so its weak definition of a function of the flow (which the flow defines strongly) and its call to
# another, declared by hand, are named as the platform's.
plant_replace(CMakeLists.txt "DIRS platform RECURSE LINKS engine" "DIRS platform RECURSE EXCLUDE platform/ProbeApart.cpp LINKS engine")
plant_append(CMakeLists.txt "add_library(probe_apart OBJECT platform/ProbeApart.cpp)
target_link_libraries(probe_apart PUBLIC pelmora_platform)
target_link_libraries(pelmora_game_flow INTERFACE probe_apart)")
plant_write(platform/ProbeApart.cpp "namespace Pelmora {\nclass CommonUI {\npublic:\n    __attribute__((weak)) static void ShowRvUnavailable();\n    static void ResetStatics();\n};\n} // namespace Pelmora\nvoid Pelmora::CommonUI::ShowRvUnavailable() { ResetStatics(); }\n")
expect_symbol("a file of a layer's folder built apart from its library" OBJECTS CMakeFiles/probe_apart.dir/platform/ProbeApart.cpp.o
  MATCHES "pelmora_platform \\(CMakeFiles/probe_apart.dir/platform/ProbeApart.cpp.o\\) defines Pelmora::CommonUI::ShowRvUnavailable\\(\\) [^ ]* weakly, which pelmora_game_flow defines"
          "pelmora_platform \\(CMakeFiles/probe_apart.dir/platform/ProbeApart.cpp.o\\) uses Pelmora::CommonUI::ResetStatics\\(\\) [^ ]*, which pelmora_game_flow defines")
# A higher layer's header that the build copies into the engine's place in the build folder: the
# copy is the header it copies, whatever folder it lies in, and so is an include of it.
plant_append(CMakeLists.txt "configure_file(game/rules/Defines.h ${TB}/engine/gen/Defines.h COPYONLY)
target_include_directories(pelmora_engine PRIVATE ${TB}/engine/gen)")
plant_append(engine/Component.cpp "#include \"Defines.h\"")
expect("a higher layer's header copied under the engine's place" RECONFIGURE FAILS layers
  MATCHES "<build>/engine/gen/Defines.h \\(a copy of game/rules/Defines.h\\): opened by the units of pelmora_engine, but lies in game/rules/"
          "engine/Component.cpp:[0-9]+ includes <build>/engine/gen/Defines.h \\(written Defines.h\\) \\(game/rules/ is not linked by pelmora_engine\\)")

endif()

if(GROUP STREQUAL "cycles")
# Cycles.
plant_write(game/rules/ProbeA.h "#pragma once\n")
plant_write(game/rules/ProbeB.h "#pragma once\n#include \"game/rules/ProbeA.h\"\n")
plant_write(game/rules/ProbeA.cpp "#include \"game/rules/ProbeA.h\"\n#include \"game/rules/ProbeB.h\"\n")
expect("two new classes include each other" FAILS cycles
  MATCHES "game/rules/Probe[AB] -> game/rules/Probe[AB] closes a cycle")
plant_write(engine/ProbeA.h "#pragma once\n#include \"engine/ProbeB.h\"\n")
plant_write(engine/ProbeB.h "#pragma once\n#include \"engine/ProbeA.h\"\n")
expect("two headers include each other" FAILS headers MATCHES "engine/ProbeA.h:2 includes engine/ProbeB.h")
plant_write(game/rules/ProbeC.hpp "#pragma once\n#include \"ProbeD.hh\"\n")
plant_write(game/rules/ProbeD.hh "#pragma once\n#include \"../rules/ProbeC.hpp\"\n")
expect("a .hpp and a .hh header include each other" FAILS cycles headers
  MATCHES "game/rules/ProbeC.hpp:2 includes game/rules/ProbeD.hh")
plant_append(game/CommonUI.cpp "#include \"game/PlayBoard.h\"")
expect("a new include between two classes on a cycle" FAILS cycles
  MATCHES "game/CommonUI -> game/PlayBoard closes a cycle: game/CommonUI.cpp:[0-9]+ includes game/PlayBoard.h")
set(PROBE_DEFINES "-DPROBE_ALLOWED=ui/game/art/ArtCanvas -> engine/Engine")
expect("an allowed include off every cycle" FAILS cycles
  MATCHES "\"ui/game/art/ArtCanvas -> engine/Engine\" is listed in ALLOWED but is no include on a cycle")
set(PROBE_DEFINES "")

# Files laid out otherwise than .clang-format says, in a folder or with an extension the tree has
# not had yet: the format check names them, and only them (not those in a build tree or a hidden
# folder, which the build neither compiles nor opens).
set(bad engine/ProbeFormat.cpp newtop/ProbeFormat.hpp game/rules/ProbeFormat.ipp)
plant_write(out/CMakeCache.txt "")
foreach(f ${bad} out/ProbeBuilt.cpp build/ProbeBuilt.cpp .cache/ProbeHidden.cpp engine/.cache/ProbeHidden.h)
  plant_write(${f} "int  probe ( ){return 1 ;}\n")
endforeach()
if(STALE)
  configure_copy(rc text)
endif()
run_checks(failed out format)
put_back()
if(NOT failed STREQUAL "format")
  list(APPEND failures "files out of format: CheckFormat.cmake passed")
elseif(NOT out MATCHES "3 of [0-9]+ files are not laid out")
  list(APPEND failures "files out of format: CheckFormat.cmake did not name the three alone:\n${out}")
else()
  foreach(f ${bad})
    if(NOT out MATCHES "\n *${f}")
      list(APPEND failures "${f} out of format: CheckFormat.cmake did not name it:\n${out}")
    endif()
  endforeach()
endif()
endif()
file(REMOVE_RECURSE ${WORK})

list(LENGTH failures n)
if(n GREATER 0)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${n} probe(s) not caught:\n  ${text}")
endif()
message(STATUS "layering probes: every planted fault was caught")
