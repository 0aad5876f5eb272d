# The completion scripts of bash, zsh and fish, made by the built tarvix-cli from its command table
# (tarvix-cli completion SHELL): cmake -DCLI=<tarvix-cli> -DOUT=<folder> -P cmake/Completions.cmake
file(MAKE_DIRECTORY ${OUT})
foreach(shell_file IN ITEMS "bash:tarvix-cli" "zsh:_tarvix-cli" "fish:tarvix-cli.fish")
  string(REPLACE ":" ";" parts "${shell_file}")
  list(GET parts 0 shell)
  list(GET parts 1 name)
  # A build with the sanitizers runs it too: a leak report at its end is no failure of the script.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${CLI} completion ${shell}
                  OUTPUT_FILE ${OUT}/${name}.new RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "tarvix-cli completion ${shell} failed: ${result}")
  endif()
  file(RENAME ${OUT}/${name}.new ${OUT}/${name})
endforeach()
