# Lays the distribution out beside the program: every file of dist/ is copied when it differs, except
# the settings file, which the program itself rewrites and which is only put there when missing.
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
foreach(f IN LISTS files)
  get_filename_component(dir "${DST}/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  if(f STREQUAL "Tarvix.ini" AND EXISTS "${DST}/${f}")
    continue()
  endif()
  file(COPY_FILE "${SRC}/${f}" "${DST}/${f}" ONLY_IF_DIFFERENT)
endforeach()
