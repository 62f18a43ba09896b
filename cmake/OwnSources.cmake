# Finds the C++ files of our own, for the structure and format checks (include() it). Every file
# under the source folder whose extension is a C++ one counts, whatever folder it lies in, but for
# hidden folders (.git, editor state), build/, and any other build tree (a folder holding a
# CMakeCache.txt). It sets:
#   OWN_CXX_EXTENSIONS          the extensions that make a file C++ (headers and sources)
#   OWN_HEADER_REGEX            matches a path whose extension is a header's
# and the functions own_cxx_files(<root> <out>) and own_class_of(<path> <out>).

set(OWN_CXX_EXTENSIONS h hh hpp hxx h++ inl ipp tpp tcc ixx cppm cpp cc cxx c++ c)
set(OWN_HEADER_REGEX "\\.(h|hh|hpp|hxx|h\\+\\+|inl|ipp|tpp|tcc)$")
set(OWN_CXX_REGEX "\\.(h|hh|hpp|hxx|h\\+\\+|inl|ipp|tpp|tcc|ixx|cppm|cpp|cc|cxx|c\\+\\+|c)$")

# own_cxx_files(<root> <out>): every C++ file of ours under <root>, relative to it, sorted.
function(own_cxx_files root out)
  file(GLOB tops LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  set(files "")
  foreach(top ${tops})
    if(top MATCHES "^\\." OR top STREQUAL "build")
      continue()
    endif()
    if(NOT IS_DIRECTORY ${root}/${top})
      if(top MATCHES "${OWN_CXX_REGEX}")
        list(APPEND files ${top})
      endif()
      continue()
    endif()
    if(EXISTS ${root}/${top}/CMakeCache.txt)
      continue()
    endif()
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${root} ${root}/${top}/*)
    # Build trees and hidden folders further down.
    set(skip "")
    foreach(f ${found})
      if(f MATCHES "(^|/)CMakeCache\\.txt$")
        get_filename_component(d ${f} DIRECTORY)
        list(APPEND skip "${d}/")
      endif()
    endforeach()
    foreach(f ${found})
      if(NOT f MATCHES "${OWN_CXX_REGEX}" OR f MATCHES "(^|/)\\.[^/]+/")
        continue()
      endif()
      set(keep TRUE)
      foreach(d ${skip})
        string(FIND "${f}" "${d}" at)
        if(at EQUAL 0)
          set(keep FALSE)
          break()
        endif()
      endforeach()
      if(keep)
        list(APPEND files ${f})
      endif()
    endforeach()
  endforeach()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# own_class_of(<path> <out>): the class a file belongs to: its path without the extension (a
# header and its source file are one class).
function(own_class_of path out)
  string(REGEX REPLACE "${OWN_CXX_REGEX}" "" c "${path}")
  set(${out} ${c} PARENT_SCOPE)
endfunction()
