# Installation: `cmake --install build --prefix <dir>` lays out
#   <dir>/lib/tarvix/        the program with its distribution beside it, as the build lays it out in
#                            build/dist/ (each file with its fixed time), the default settings file, and
#                            installation.ini, which tells the program it runs from an installation (its
#                            live settings then go to the user's configuration folder) and names the
#                            launcher a desktop shortcut starts
#   <dir>/bin/tarvix         the launcher (a link to the program, which finds its folder through it)
#   <dir>/bin/tarvix-cli     the command line beside it (a link to lib/tarvix/tarvix-cli, likewise)
#   <dir>/share/man/man1/tarvix.1 and tarvix-cli.1, <dir>/share/bash-completion/completions/tarvix-cli,
#   <dir>/share/zsh/site-functions/_tarvix-cli, <dir>/share/fish/vendor_completions.d/tarvix-cli.fish
#   <dir>/share/applications/org.olbrin.tarvix.desktop, <dir>/share/metainfo/org.olbrin.tarvix.metainfo.xml
#   <dir>/share/icons/hicolor/{scalable,16x16,...,256x256}/apps/org.olbrin.tarvix.{svg,png}
# Included from the top CMakeLists.txt after the Tarvix target and the distribution are defined.
# `cmake --install build --strip` installs the program stripped.

set(TARVIX_APP_ID org.olbrin.tarvix)
set(TARVIX_PROGRAM_DIR lib/tarvix)

install(TARGETS Tarvix tarvix-cli RUNTIME DESTINATION ${TARVIX_PROGRAM_DIR})
install(FILES docs/tarvix.1 docs/tarvix-cli.1 DESTINATION share/man/man1)
# The completions, made from the command table at build time (CMakeLists.txt).
install(FILES ${TARVIX_COMPLETION_DIR}/tarvix-cli DESTINATION share/bash-completion/completions)
install(FILES ${TARVIX_COMPLETION_DIR}/_tarvix-cli DESTINATION share/zsh/site-functions)
install(FILES ${TARVIX_COMPLETION_DIR}/tarvix-cli.fish DESTINATION share/fish/vendor_completions.d)

# An installation made before the program kept its live settings in the user's configuration folder
# (one without installation.ini) may hold them in its Tarvix.ini, which the defaults are about to
# replace: they become the installing user's settings, unless that user has some already.
install(CODE "
  set(folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TARVIX_PROGRAM_DIR}\")
  set(config \"\$ENV{XDG_CONFIG_HOME}\")
  if(NOT IS_ABSOLUTE \"\${config}\")
    set(config \"\")
    if(IS_ABSOLUTE \"\$ENV{HOME}\" AND NOT \"\$ENV{HOME}\" STREQUAL \"/\")
      set(config \"\$ENV{HOME}/.config\")
    endif()
  endif()
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND config AND EXISTS \"\${folder}/Tarvix.ini\"
     AND NOT EXISTS \"\${folder}/installation.ini\" AND NOT EXISTS \"\${config}/Tarvix/Tarvix.ini\")
    file(READ \"\${folder}/Tarvix.ini\" live)
    file(READ \"${CMAKE_SOURCE_DIR}/dist/Tarvix.ini\" defaults)
    if(NOT live STREQUAL defaults)
      message(STATUS \"Keeping the settings of \${folder}/Tarvix.ini in \${config}/Tarvix/Tarvix.ini\")
      file(MAKE_DIRECTORY \"\${config}/Tarvix\")
      file(COPY_FILE \"\${folder}/Tarvix.ini\" \"\${config}/Tarvix/Tarvix.ini\")
    endif()
  endif()
")

# The distribution: every file of dist/, taken from the laid-out copy in build/dist/ so that it carries
# the times the build gave it (install keeps a file's time). The settings file comes from dist/ itself:
# the one in build/dist/ holds whatever a run from the build left there; it gets its time from
# dist-times.txt once installed (below).
file(GLOB_RECURSE TARVIX_DIST_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/dist ${CMAKE_SOURCE_DIR}/dist/*)
foreach(f IN LISTS TARVIX_DIST_FILES)
  get_filename_component(sub ${f} DIRECTORY)
  if(f STREQUAL "Tarvix.ini")
    install(FILES ${CMAKE_SOURCE_DIR}/dist/${f} DESTINATION ${TARVIX_PROGRAM_DIR})
  else()
    install(FILES ${TARVIX_DIST_DIR}/${f} DESTINATION ${TARVIX_PROGRAM_DIR}/${sub})
  endif()
endforeach()

file(STRINGS ${CMAKE_SOURCE_DIR}/dist-times.txt TARVIX_SETTINGS_TIME REGEX "  +Tarvix\\.ini$")
if(NOT TARVIX_SETTINGS_TIME MATCHES "^([0-9]+)-([0-9]+)-([0-9]+)T([0-9]+):([0-9]+):([0-9]+)Z")
  message(FATAL_ERROR "dist-times.txt gives no time for Tarvix.ini")
endif()
set(TARVIX_SETTINGS_STAMP "${CMAKE_MATCH_1}${CMAKE_MATCH_2}${CMAKE_MATCH_3}${CMAKE_MATCH_4}${CMAKE_MATCH_5}.${CMAKE_MATCH_6}")

# The launcher, the desktop entry that starts it by its full path (known only at install time), and the
# installation's mark beside the program, naming the launcher.
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  execute_process(COMMAND \"${CMAKE_COMMAND}\" -E env TZ=UTC0 touch -t ${TARVIX_SETTINGS_STAMP}
                          \"\${root}/${TARVIX_PROGRAM_DIR}/Tarvix.ini\" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR \"Could not give \${root}/${TARVIX_PROGRAM_DIR}/Tarvix.ini its time\")
  endif()
  file(MAKE_DIRECTORY \"\${root}/bin\")
  message(STATUS \"Installing: \${root}/bin/tarvix\")
  file(CREATE_LINK ../${TARVIX_PROGRAM_DIR}/Tarvix \"\${root}/bin/tarvix\" SYMBOLIC)
  message(STATUS \"Installing: \${root}/bin/tarvix-cli\")
  file(CREATE_LINK ../${TARVIX_PROGRAM_DIR}/tarvix-cli \"\${root}/bin/tarvix-cli\" SYMBOLIC)
  set(TARVIX_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/bin/tarvix\")
  message(STATUS \"Installing: \${root}/share/applications/${TARVIX_APP_ID}.desktop\")
  configure_file(\"${CMAKE_SOURCE_DIR}/resources/desktop/${TARVIX_APP_ID}.desktop.in\"
                 \"\${root}/share/applications/${TARVIX_APP_ID}.desktop\" @ONLY)
  message(STATUS \"Installing: \${root}/${TARVIX_PROGRAM_DIR}/installation.ini\")
  file(WRITE \"\${root}/${TARVIX_PROGRAM_DIR}/installation.ini\"
       \"[Tarvix installation]\\nLauncher=\${TARVIX_LAUNCHER}\\n\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${root}/bin/tarvix\" \"\${root}/bin/tarvix-cli\"
       \"\${root}/share/applications/${TARVIX_APP_ID}.desktop\" \"\${root}/${TARVIX_PROGRAM_DIR}/installation.ini\")
")
install(FILES resources/desktop/${TARVIX_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# The program's icon in the hicolor theme: the drawing itself, and the sizes menus and docks use,
# rendered from it by the build.
find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
add_executable(tarvix-svg2png tools/svg2png/Main.cpp)
target_link_libraries(tarvix-svg2png PRIVATE Qt6::Gui Qt6::Svg)
install(FILES resources/icons/tarvix.svg DESTINATION share/icons/hicolor/scalable/apps RENAME ${TARVIX_APP_ID}.svg)
set(TARVIX_ICON_PNGS)
foreach(size 16 24 32 48 64 128 256)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${TARVIX_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND tarvix-svg2png ${CMAKE_SOURCE_DIR}/resources/icons/tarvix.svg ${png} ${size}
    DEPENDS tarvix-svg2png ${CMAKE_SOURCE_DIR}/resources/icons/tarvix.svg
    COMMENT "Rendering the program icon at ${size}x${size}")
  list(APPEND TARVIX_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(tarvix_icons ALL DEPENDS ${TARVIX_ICON_PNGS})
