# Helpers shared by the build.

# Third-party libraries every folder may use.
add_library(pelmora_thirdparty INTERFACE)
target_link_libraries(pelmora_thirdparty INTERFACE
  PkgConfig::SDL2 PkgConfig::CAIRO OpenSSL::Crypto CURL::libcurl
  nlohmann_json::nlohmann_json glm::glm Threads::Threads)
target_include_directories(pelmora_thirdparty INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_definitions(pelmora_thirdparty INTERFACE
  PELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  GLM_ENABLE_EXPERIMENTAL)

set(PELMORA_FOLDERS "")

# pelmora_folder(<name> <dir>): every .cpp under <dir> becomes the static library pelmora_<name>.
function(pelmora_folder name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    add_library(pelmora_${name} INTERFACE)
    target_link_libraries(pelmora_${name} INTERFACE pelmora_thirdparty)
  else()
    add_library(pelmora_${name} STATIC ${sources})
    target_link_libraries(pelmora_${name} PUBLIC pelmora_thirdparty)
  endif()
endfunction()

# pelmora_link(<target> <folder names...>): links the folders as one group, so they may call each
# other in both directions.
function(pelmora_link target)
  set(libs "")
  foreach(f ${ARGN})
    get_target_property(kind pelmora_${f} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      list(APPEND libs $<TARGET_FILE:pelmora_${f}>)
      add_dependencies(${target} pelmora_${f})
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE pelmora_thirdparty
    "-Wl,--start-group" ${libs} "-Wl,--end-group" ${CMAKE_DL_LIBS})
endfunction()

# pelmora_tests(<folder> <folders to link...>): tests/<folder>/*.cpp become test_<folder>.
function(pelmora_tests folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${folder} ${sources})
  pelmora_link(test_${folder} ${ARGN})
  target_link_libraries(test_${folder} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock PkgConfig::HTTPLIB)
  set_target_properties(test_${folder} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(test_${folder} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endfunction()
