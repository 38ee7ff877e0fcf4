# Checks that the sources of each library include only headers of its own
# folder and of the folders before it in the order of building (tests may use
# the libraries above theirs). Run as: cmake -DROOT=<repository> -P check_layers.cmake
# The line network (processing/network/) is a layer of its own, under the map
# window, which uses it, though its folder lies in processing/.
set(order platform model script geometry drawing processing/network shell symbology editing exchange
          mapsheets forest cadastre processing devices library app)
set(failures "")
list(LENGTH order count)
math(EXPR last "${count} - 1")
foreach(rank RANGE ${last})
  list(GET order ${rank} folder)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source ${sources})
    if(source MATCHES "/tests/" OR (folder STREQUAL "processing" AND source MATCHES
                                                                      "^processing/network/"))
      continue()
    endif()
    file(STRINGS "${ROOT}/${source}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" used "${line}")
      if(line MATCHES "^#include \"processing/network/")
        set(used "processing/network")
      endif()
      list(FIND order ${used} usedRank)
      if(usedRank GREATER rank)
        string(APPEND failures "  ${source} includes ${used}/, above ${folder}/\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Includes that run up the order of building:\n${failures}")
endif()
