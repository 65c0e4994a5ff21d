# Build helpers: one library per layer, each with an include folder of its own, and one
# GoogleTest executable per test folder.
#
# Include folders. Every header keeps its path from the repository root ("engine/Log.h"), but a
# target does not see the repository: it sees ${CMAKE_BINARY_DIR}/include/<tree>/ for its own
# layer and, through its dependencies, theirs. Each tree holds symbolic links to exactly the
# headers of that layer, made afresh at every configure (CONFIGURE_DEPENDS globs re-run it when
# headers come or go). So an include that points up or sideways ("sdk/..." from engine/) names a
# file that is not there and does not compile. scripts/check-includes.sh lists such includes
# with the rule they break.

# Collects the files matching `pattern` in DIRS (that folder only) and TREES (with subfolders),
# minus EXCLUDE, into `out`.
function(ms_collect out pattern)
  cmake_parse_arguments(C "" "" "DIRS;TREES;FILES;EXCLUDE" ${ARGN})
  set(found_all)
  foreach(d ${C_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/${pattern})
    list(APPEND found_all ${found})
  endforeach()
  foreach(d ${C_TREES})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/${pattern})
    list(APPEND found_all ${found})
  endforeach()
  foreach(f ${C_FILES})
    list(APPEND found_all ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  foreach(f ${C_EXCLUDE})
    list(REMOVE_ITEM found_all ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  set(${out} ${found_all} PARENT_SCOPE)
endfunction()

# Makes ${CMAKE_BINARY_DIR}/include/<tree>/ with a link to each header given, at its path from
# the repository root; sets <out> to that folder.
function(ms_include_tree out tree)
  set(root ${CMAKE_BINARY_DIR}/include/${tree})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(h ${ARGN})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${h})
    get_filename_component(dir ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${h} ${root}/${rel} SYMBOLIC)
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# One library: every .cpp of DIRS/TREES/FILES (minus EXCLUDE), its headers as include tree
# `name` (or TREE). DEPS are public (their include trees are seen by whoever uses this one).
function(ms_module name)
  cmake_parse_arguments(M "" "TREE" "DIRS;TREES;FILES;EXCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT M_TREE)
    set(M_TREE ${name})
  endif()
  ms_collect(srcs "*.cpp" DIRS ${M_DIRS} TREES ${M_TREES} FILES ${M_FILES} EXCLUDE ${M_EXCLUDE})
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  ms_collect(hdrs "*.h" DIRS ${M_DIRS} TREES ${M_TREES} FILES ${M_FILES} EXCLUDE ${M_EXCLUDE})
  list(FILTER hdrs INCLUDE REGEX "\\.h$")
  foreach(f ${M_FILES})  # a FILES entry foo.cpp brings its foo.h
    string(REGEX REPLACE "\\.cpp$" ".h" h ${CMAKE_SOURCE_DIR}/${f})
    if(EXISTS ${h})
      list(APPEND hdrs ${h})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES hdrs)
  ms_include_tree(inc ${M_TREE} ${hdrs})
  if(NOT srcs)  # a module with headers only (so far)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${inc})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${inc})
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
endfunction()

# One GoogleTest executable per test folder: every .cpp in tests/<dir> (that folder only; its
# headers, such as a fixture, form its own include tree), against the layers in DEPS.
function(ms_test_suite name dir)
  cmake_parse_arguments(T "" "" "DEPS;EXCLUDE" ${ARGN})
  ms_collect(srcs "*.cpp" DIRS tests/${dir} EXCLUDE ${T_EXCLUDE})
  if(NOT srcs)
    return()
  endif()
  ms_collect(hdrs "*.h" DIRS tests/${dir} EXCLUDE ${T_EXCLUDE})
  ms_include_tree(inc ${name} ${hdrs})
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${inc})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Names as the suites give them: the value of a case is never pasted in (its printer names it).
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES NO_PRETTY_TYPES
                       PROPERTIES ENVIRONMENT "MS_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
