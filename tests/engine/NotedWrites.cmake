# The writes that would change a transform's value behind its cache (engine::Noted) do not compile:
# a component written in place, an increment, a non-const reference or pointer, a write through
# value(). Each is planted in one function of a small file, beside the ways of writing that are
# noted, and the file is compiled once: the check fails unless every planted line, and only those,
# has an error. Run by CTest as NotedWritesTest:
#   cmake -DROOT=<source folder> -DCXX=<compiler> -DWORK=<scratch folder> -P tests/engine/NotedWrites.cmake
cmake_minimum_required(VERSION 3.25)

# Each case: a name, then the statement planted (no ";" in it; in a function of `t`, a Transform,
# and `r`, a RectTransform).
set(planted
  "scale component written|t.localScale.x = 2.f"
  "size component written|r.sizeDelta.x = 300.f"
  "component through value()|t.localScale.value().y = 2.f"
  "scale incremented|++t.localScale"
  "position decremented|r.anchoredPosition--"
  "non-const reference|glm::vec3& s = t.localScale"
  "non-const pointer|glm::vec2* p = &r.pivot"
  "a copy, which would belong to no transform|auto s = r.sizeDelta")
# What must compile: every way of writing that is noted, and reads.
set(allowed
  "t.localScale = glm::vec3(2.f)"
  "r.sizeDelta = {300.f, 40.f}"
  "r.anchorMin = r.anchorMax = glm::vec2(0.f)"
  "r.pivot = r.anchorMin"
  "r.anchoredPosition += glm::vec2(1.f)"
  "t.localScale *= 2.f"
  "r.sizeDelta.Set(0, 300.f)"
  "const glm::vec3& s = t.localScale"
  "const float x = t.localScale.value().x + r.sizeDelta[1]"
  "const bool same = r.pivot == glm::vec2(0.5f)")

set(text "#include \"engine/Transform.h\"\n\nvoid Allowed(engine::Transform& t, engine::RectTransform& r) {\n")
set(line 4)
foreach(statement ${allowed})
  string(APPEND text "    { ${statement}; }\n")
  math(EXPR line "${line} + 1")
endforeach()
string(APPEND text "}\n")
set(expected "")
set(i 0)
foreach(c ${planted})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 1 statement)
  string(APPEND text "void Planted${i}(engine::Transform& t, engine::RectTransform& r) { ${statement}; }\n")
  math(EXPR line "${line} + 1")
  list(APPEND expected ${line})
  math(EXPR i "${i} + 1")
endforeach()

file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/noted_writes.cpp "${text}")
execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -fmax-errors=0 -Wno-unused -I${ROOT} -DGLM_ENABLE_EXPERIMENTAL
                        ${WORK}/noted_writes.cpp
                RESULT_VARIABLE rc ERROR_VARIABLE out OUTPUT_VARIABLE out2)
string(APPEND out "${out2}")

# The lines of noted_writes.cpp with an error.
string(REGEX MATCHALL "noted_writes\\.cpp:[0-9]+:[0-9]+: error" errors "${out}")
set(failed "")
foreach(e ${errors})
  string(REGEX REPLACE "^noted_writes\\.cpp:([0-9]+):.*$" "\\1" n "${e}")
  list(APPEND failed ${n})
endforeach()
list(REMOVE_DUPLICATES failed)

set(problems "")
if(rc EQUAL 0)
  list(APPEND problems "the file compiled, planted writes and all")
endif()
set(i 0)
foreach(c ${planted})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET expected ${i} n)
  if(NOT n IN_LIST failed)
    list(APPEND problems "compiles, though it writes around the transform: ${name} (line ${n})")
  endif()
  math(EXPR i "${i} + 1")
endforeach()
foreach(n ${failed})
  if(NOT n IN_LIST expected)
    list(APPEND problems "an error where none was planted (line ${n})")
  endif()
endforeach()
string(REGEX MATCHALL ": error" all "${out}")
list(LENGTH all nall)
list(LENGTH errors nmine)
if(NOT nall EQUAL nmine)
  list(APPEND problems "errors outside the file (the header itself?)")
endif()

if(problems)
  list(JOIN problems "\n  " shown)
  message(FATAL_ERROR "NotedWritesTest:\n  ${shown}\n--- ${WORK}/noted_writes.cpp:\n${text}--- compiler:\n${out}")
endif()
list(LENGTH planted count)
message(STATUS "NotedWritesTest: ${count} planted writes refused, the noted ones compile")
