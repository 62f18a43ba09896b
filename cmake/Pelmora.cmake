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
endfunction()

# pelmora_tests(<folder> <layer>): tests/<folder>/*.cpp become test_<folder>, linked with the
# layer it tests (and so with everything below it).
function(pelmora_tests folder layer)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${folder} ${sources})
  target_link_libraries(test_${folder} PRIVATE pelmora_${layer}
    GTest::gtest GTest::gtest_main GTest::gmock PkgConfig::HTTPLIB)
  set_target_properties(test_${folder} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  pelmora_own(test_${folder})
  gtest_discover_tests(test_${folder} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endfunction()
