# Test: each layer's include folders expose that layer and the layers below it, nothing else.
# Preprocesses one include with the include folders of a real target and expects it to be found
# or not. Called by CTest with CXX, and ENGINE, ADCLIENTS, SDK, GAME: "|"-joined include folders.
set(cases
  "ENGINE:engine/Log.h:found"
  "ENGINE:engine/detail/Bvh.h:found"
  "ENGINE:adclients/AdSimulator.h:missing"
  "ENGINE:sdk/KEMBUtil.h:missing"
  "ENGINE:game/Board.h:missing"
  "ENGINE:app/CommandLine.h:missing"
  "ADCLIENTS:adclients/AdSimulator.h:found"
  "ADCLIENTS:engine/Log.h:found"
  "ADCLIENTS:sdk/KEMBUtil.h:missing"
  "SDK:sdk/advertisement/AdvertManager.h:found"
  "SDK:game/Board.h:missing"
  "SDK:app/CommandLine.h:missing"
  "GAME:game/Board.h:found"
  "GAME:adclients/AdSimulator.h:missing"
  "GAME:app/CommandLine.h:missing")
set(failures "")
set(probe ${CMAKE_CURRENT_BINARY_DIR}/layer-include-probe.cpp)
foreach(c ${cases})
  string(REPLACE ":" ";" parts "${c}")
  list(GET parts 0 layer)
  list(GET parts 1 header)
  list(GET parts 2 expected)
  string(REPLACE "|" ";" dirs "${${layer}}")
  set(flags)
  foreach(d ${dirs})
    list(APPEND flags "-I${d}")
  endforeach()
  file(WRITE ${probe} "#include \"${header}\"\n")
  execute_process(COMMAND ${CXX} -std=c++20 -E ${flags} ${probe} -o /dev/null
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(got found)
  else()
    set(got missing)
  endif()
  if(NOT got STREQUAL expected)
    string(APPEND failures "  ${layer} including ${header}: ${got}, expected ${expected}\n")
  endif()
endforeach()
file(REMOVE ${probe})
if(failures)
  message(FATAL_ERROR "layer include folders expose the wrong headers:\n${failures}")
endif()
