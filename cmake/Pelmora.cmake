# Helpers shared by the build.

# Third-party libraries every layer may use, all linked as ordinary shared libraries: one that is
# missing stops the program at its start with the loader's own error.
add_library(pelmora_thirdparty INTERFACE)
target_link_libraries(pelmora_thirdparty INTERFACE
  PkgConfig::SDL2 PkgConfig::SDL2_MEDIA CURL::libcurl PkgConfig::CAIRO OpenSSL::Crypto
  nlohmann_json::nlohmann_json glm::glm Threads::Threads ${CMAKE_DL_LIBS})
target_include_directories(pelmora_thirdparty INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_definitions(pelmora_thirdparty INTERFACE GLM_ENABLE_EXPERIMENTAL)
# The source tree's path is compiled into one file only, so that no other object depends on where
# the tree was checked out (a compiler cache can then share them between checkouts).
set_source_files_properties(${CMAKE_SOURCE_DIR}/engine/res/Resources.cpp PROPERTIES
  COMPILE_DEFINITIONS PELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# pelmora_own(<target>): our own code, as opposed to third-party targets: with PELMORA_WERROR a
# warning in it fails the build.
function(pelmora_own target)
  if(PELMORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# pelmora_layer(<name> DIRS <dir...> [RECURSE] [EXCLUDE <file...>] [LINKS <layer...>]): every .cpp
# directly in each <dir> (with RECURSE: also in its subfolders), but the EXCLUDE files, becomes the
# static library pelmora_<name>, which links the named lower layers and nothing else. A layer only ever links downward, so the order of
# the calls is the order of the layers, lowest first.
function(pelmora_layer name)
  cmake_parse_arguments(L "RECURSE" "" "DIRS;EXCLUDE;LINKS" ${ARGN})
  set(sources "")
  foreach(dir ${L_DIRS})
    if(L_RECURSE)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    else()
      file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    endif()
    list(APPEND sources ${found})
  endforeach()
  foreach(f ${L_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  set(links pelmora_thirdparty)
  foreach(l ${L_LINKS})
    list(APPEND links pelmora_${l})
  endforeach()
  add_library(pelmora_${name} STATIC ${sources})
  target_link_libraries(pelmora_${name} PUBLIC ${links})
  pelmora_own(pelmora_${name})
  set_property(GLOBAL APPEND PROPERTY PELMORA_LAYERS ${name})
  set_property(GLOBAL PROPERTY PELMORA_LAYER_DIRS_${name} ${L_DIRS})
  # A program of the layer alone, never built: build.ninja holds its link line, the layer's links as
  # CMake resolves them (through aliases, imported targets, libraries named by path, link options),
  # which the structure checks hold to the layers the layer links.
  add_executable(pelmora_${name}_link EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/layering/LinkLine.cpp)
  target_link_libraries(pelmora_${name}_link PRIVATE pelmora_${name})
endfunction()

# pelmora_write_structure(): once every target is made (it runs deferred, at the end of the top
# folder), writes <build>/structure/targets.cmake for the structure checks (tests/layering/): the
# layers in order with their folders and the program that stands for each one's link line, and every
# target of ours with its type, every library it links and every include folder it is given (its own
# and those it passes on), as they are set; and <build>/structure/files.cmake: the file each of them
# makes.
function(pelmora_write_structure)
  set(out "# Written at configure time by cmake/Pelmora.cmake: do not edit.\n")
  string(APPEND out "set(STRUCTURE_ROOT [==[${CMAKE_SOURCE_DIR}]==])\n")
  string(APPEND out "set(STRUCTURE_BUILD [==[${CMAKE_BINARY_DIR}]==])\n")
  get_property(layers GLOBAL PROPERTY PELMORA_LAYERS)
  string(APPEND out "set(LAYERS ${layers})\n")
  foreach(l ${layers})
    get_property(dirs GLOBAL PROPERTY PELMORA_LAYER_DIRS_${l})
    string(APPEND out "set(LAYER_DIRS_${l} ${dirs})\n")
    string(APPEND out "set(LINK_LINE_OF_pelmora_${l}_link ${l})\n")
  endforeach()
  set(dirs ${CMAKE_SOURCE_DIR})
  set(targets "")
  while(dirs)
    list(POP_FRONT dirs d)
    get_property(t DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(sub DIRECTORY ${d} PROPERTY SUBDIRECTORIES)
    list(APPEND targets ${t})
    list(APPEND dirs ${sub})
  endwhile()
  string(APPEND out "set(OUR_TARGETS ${targets})\n")
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    string(APPEND out "set(TARGET_TYPE_${t} ${type})\n")
    foreach(what LINKS INCLUDES)
      set(values "")
      if(what STREQUAL "LINKS")
        set(props LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      else()
        set(props INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      endif()
      foreach(p ${props})
        get_target_property(v ${t} ${p})
        if(v)
          foreach(e IN LISTS v)
            string(APPEND values " [==[${e}]==]")
          endforeach()
        endif()
      endforeach()
      string(APPEND out "set(TARGET_${what}_${t}${values})\n")
    endforeach()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/structure/targets.cmake "${out}")
  # The file each library and executable of ours makes, as the generate step names it.
  set(files "# Written at generate time by cmake/Pelmora.cmake: do not edit.\n")
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      string(APPEND files "set(TARGET_FILE_${t} [==[$<TARGET_FILE:${t}>]==])\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/structure/files.cmake CONTENT "${files}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL pelmora_write_structure)

# The headers every test executable compiles once, before its files: the standard library,
# GoogleTest and the JSON and vector libraries (pelmora_tests adds the folder's main fixture). In a
# sanitizer build a test file spends about a third of its time reading headers, most of them these.
set(PELMORA_TEST_PCH
  <algorithm> <any> <array> <atomic> <bit> <cassert> <cctype> <cerrno> <cfloat> <charconv> <chrono>
  <climits> <cmath> <concepts> <condition_variable> <coroutine> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <ctime> <deque> <exception> <filesystem> <fstream> <functional>
  <initializer_list> <istream> <iterator> <limits> <map> <memory> <mutex> <new> <optional> <queue>
  <random> <ranges> <set> <sstream> <stack> <stdexcept> <string> <string_view> <system_error>
  <thread> <tuple> <type_traits> <typeindex> <typeinfo> <unordered_map> <unordered_set> <utility>
  <variant> <vector>
  <gtest/gtest.h> <nlohmann/json.hpp> <glm/glm.hpp> <glm/gtc/quaternion.hpp>
  <glm/gtc/matrix_transform.hpp> <glm/gtc/epsilon.hpp>)

# pelmora_test_includes(<file> <out>): the headers of tests/ that a file includes, directly or
# through one another ("…" includes beside the file or from the tree's top).
function(pelmora_test_includes file out)
  set(todo ${file})
  set(found "")
  while(todo)
    list(POP_FRONT todo f)
    get_filename_component(here ${f} DIRECTORY)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
      set(h "")
      if(EXISTS ${here}/${inc} AND NOT IS_DIRECTORY ${here}/${inc})
        get_filename_component(h ${here}/${inc} ABSOLUTE)
      elseif(inc MATCHES "^tests/" AND EXISTS ${CMAKE_SOURCE_DIR}/${inc})
        set(h ${CMAKE_SOURCE_DIR}/${inc})
      endif()
      if(h AND h MATCHES "^${CMAKE_SOURCE_DIR}/tests/" AND NOT h IN_LIST found)
        list(APPEND found ${h})
        list(APPEND todo ${h})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# pelmora_tests(<folder> <layer>): tests/<folder>/*.cpp become test_<folder>, linked with the
# layer it tests (and so with everything below it). Its files compile after a precompiled header
# of PELMORA_TEST_PCH and the test header that most of them include (a fixture; our own headers
# it reads are a third of a test file's time); a file that does not include that header compiles
# without it, so that none builds what it does not use.
function(pelmora_tests folder layer)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${folder} ${sources})
  target_link_libraries(test_${folder} PRIVATE pelmora_${layer}
    GTest::gtest GTest::gtest_main GTest::gmock PkgConfig::HTTPLIB)
  set_target_properties(test_${folder} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(headers "")
  foreach(src ${sources})
    pelmora_test_includes(${src} INCLUDES_${src})
    foreach(h ${INCLUDES_${src}})
      if(NOT h IN_LIST headers)
        list(APPEND headers ${h})
        set(USERS_${h} 0)
      endif()
      math(EXPR USERS_${h} "${USERS_${h}} + 1")
    endforeach()
  endforeach()
  # The header read most: its users times the include lines it reads (its own and its fixtures').
  set(main "")
  set(most 0)
  list(SORT headers)
  foreach(h ${headers})
    if(USERS_${h} LESS 2)
      continue()
    endif()
    pelmora_test_includes(${h} below)
    set(weight 0)
    foreach(f ${h} ${below})
      file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
      list(LENGTH lines n)
      math(EXPR weight "${weight} + ${n}")
    endforeach()
    math(EXPR score "${USERS_${h}} * ${weight}")
    if(score GREATER most)
      set(main ${h})
      set(most ${score})
    endif()
  endforeach()
  target_precompile_headers(test_${folder} PRIVATE ${PELMORA_TEST_PCH} ${main})
  if(main)
    foreach(src ${sources})
      if(NOT main IN_LIST INCLUDES_${src})
        set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # Through a precompiled header GCC 12 no longer treats the standard library as a system
    # header for its flow warnings, and reports copies inside std::string that cannot overflow.
    target_compile_options(test_${folder} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
  pelmora_own(test_${folder})
  gtest_discover_tests(test_${folder} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endfunction()
