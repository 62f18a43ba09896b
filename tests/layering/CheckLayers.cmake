# The layering check: every #include "…" of the project may reach only its own layer and the layers
# below it, as the libraries link (CMakeLists.txt). Run by CTest as LayeringTest:
#   cmake -DROOT=<source folder> -P tests/layering/CheckLayers.cmake
# It fails naming each file and line that includes upward (or sideways into a layer it does not
# link), and each test folder that includes more than its executable links.

# Folders, most specific first; a path belongs to the first folder it starts with.
set(FOLDERS game/rules ui/framework ui/game engine platform framework data services game sim actors app)

# What each folder may include (itself included). framework/ and data/ are one library.
set(LOW_engine engine)
set(LOW_platform platform ${LOW_engine})
set(LOW_framework framework data ${LOW_platform})
set(LOW_data ${LOW_framework})
set(LOW_ui/framework ui/framework ${LOW_framework})
set(LOW_services services ${LOW_ui/framework})
set(LOW_game/rules game/rules ${LOW_services})
set(LOW_game game ${LOW_game/rules})
set(LOW_sim sim ${LOW_game})
set(LOW_ui/game ui/game ${LOW_game})
set(LOW_actors actors ${LOW_framework})
set(LOW_app app ${LOW_sim} ${LOW_ui/game})

# Each test folder links one layer (pelmora_tests in CMakeLists.txt) and may include what it links.
set(TESTS_engine engine)
set(TESTS_platform platform)
set(TESTS_framework framework)
set(TESTS_data framework)
set(TESTS_services services)
set(TESTS_ui ui/game)
set(TESTS_game sim)
set(TESTS_actors actors)
set(TESTS_app app)

# Upward includes let through, as "file|included header". Must stay empty: framework/ and data/
# are one layer, so nothing else may be listed here.
set(ALLOW "")

function(folder_of path out)
  foreach(f ${FOLDERS})
    string(LENGTH "${f}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${f}/")
      set(${out} ${f} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(failures "")
set(checked 0)
file(GLOB_RECURSE files RELATIVE ${ROOT}
  ${ROOT}/engine/*.h ${ROOT}/engine/*.cpp ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp
  ${ROOT}/framework/*.h ${ROOT}/framework/*.cpp ${ROOT}/data/*.h ${ROOT}/data/*.cpp
  ${ROOT}/ui/*.h ${ROOT}/ui/*.cpp ${ROOT}/services/*.h ${ROOT}/services/*.cpp
  ${ROOT}/game/*.h ${ROOT}/game/*.cpp ${ROOT}/sim/*.h ${ROOT}/sim/*.cpp
  ${ROOT}/actors/*.h ${ROOT}/actors/*.cpp ${ROOT}/app/*.h ${ROOT}/app/*.cpp
  ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp)
foreach(file ${files})
  string(REGEX MATCH "^tests/([^/]+)/" in_tests "${file}")
  if(in_tests)
    set(test_folder ${CMAKE_MATCH_1})
    if(NOT DEFINED TESTS_${test_folder})
      list(APPEND failures "${file}: tests/${test_folder}/ has no layer in tests/layering/CheckLayers.cmake")
      continue()
    endif()
    set(allowed ${LOW_${TESTS_${test_folder}}})
  else()
    folder_of("${file}" mine)
    if(NOT mine)
      continue()
    endif()
    set(allowed ${LOW_${mine}})
  endif()
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
    math(EXPR checked "${checked} + 1")
    folder_of("${inc}" theirs)
    if(NOT theirs)
      continue()   # tests/…, third-party or a header beside the file
    endif()
    list(FIND allowed ${theirs} ok)
    list(FIND ALLOW "${file}|${inc}" let)
    if(ok EQUAL -1 AND let EQUAL -1)
      list(APPEND failures "${file}: includes ${inc} (${theirs}/ is not below this layer)")
    endif()
  endforeach()
endforeach()

foreach(entry ${ALLOW})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 f)
  list(GET parts 1 i)
  folder_of("${f}" a)
  folder_of("${i}" b)
  if(NOT ((a STREQUAL "framework" OR a STREQUAL "data") AND (b STREQUAL "framework" OR b STREQUAL "data")))
    list(APPEND failures "allow-list entry ${entry}: only framework/ and data/ may include each other")
  endif()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no #include lines found under ${ROOT}")
endif()
list(LENGTH failures n)
if(n GREATER 0)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${n} include(s) cross a layer upward:\n  ${text}")
endif()
message(STATUS "layering: ${checked} includes checked, none reaches upward")
