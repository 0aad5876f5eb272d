# Lays the distribution out beside the program: every file of dist/ is copied when it differs, except
# the settings file, which the program itself rewrites and which is only put there when missing (or
# still as shipped). Every file laid out gets its own last-write time from the list TIMES
# (dist-times.txt), on every build: the program tells its libraries apart by their times, so they must
# be the same in every build and clone.
# A file of dist/ without a time in the list stops the build.
# Usage: cmake -DSRC=dist -DDST=build/dist -DTIMES=dist-times.txt -P CopyDist.cmake
foreach(var SRC DST TIMES)
  get_filename_component(${var} "${${var}}" ABSOLUTE)
endforeach()
file(STRINGS "${TIMES}" lines ENCODING UTF-8)
foreach(line IN LISTS lines)
  if(line MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])T([0-9][0-9]):([0-9][0-9]):([0-9][0-9])Z  +(.+)$")
    set(listed "${CMAKE_MATCH_7}")
    set("iso_${listed}" "${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-${CMAKE_MATCH_3}T${CMAKE_MATCH_4}:${CMAKE_MATCH_5}:${CMAKE_MATCH_6}Z")
    # touch -t [[CC]YY]MMDDhhmm[.SS], read in the time zone TZ names.
    set("stamp_${listed}" "${CMAKE_MATCH_1}${CMAKE_MATCH_2}${CMAKE_MATCH_3}${CMAKE_MATCH_4}${CMAKE_MATCH_5}.${CMAKE_MATCH_6}")
  elseif(NOT line STREQUAL "" AND NOT line MATCHES "^#")
    message(FATAL_ERROR "${TIMES}: not a time and a file: ${line}")
  endif()
endforeach()

file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
foreach(f IN LISTS files)
  if(NOT DEFINED "iso_${f}")
    message(FATAL_ERROR "dist/${f} has no last-write time in ${TIMES}: add a line for it")
  endif()
endforeach()

foreach(f IN LISTS files)
  get_filename_component(dir "${DST}/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  if(f STREQUAL "Tarvix.ini" AND EXISTS "${DST}/${f}")
    file(SHA256 "${SRC}/${f}" shipped)
    file(SHA256 "${DST}/${f}" present)
    if(NOT present STREQUAL shipped)
      continue()
    endif()
  endif()
  file(COPY_FILE "${SRC}/${f}" "${DST}/${f}" ONLY_IF_DIFFERENT)
  file(TIMESTAMP "${DST}/${f}" now "%Y-%m-%dT%H:%M:%SZ" UTC)
  if(NOT now STREQUAL "${iso_${f}}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC0 touch -t "${stamp_${f}}" "${DST}/${f}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Could not give ${DST}/${f} its time ${iso_${f}}")
    endif()
  endif()
endforeach()
