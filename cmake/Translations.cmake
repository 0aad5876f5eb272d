# The window's translations: every translations/tarvix_<language>.ts is compiled by lrelease at build
# time into a .qm file, and the .qm files go into the program's resources under :/i18n. lrelease is the
# build machine's own (Debian qt6-l10n-tools), in a cross build for Windows too: a .qm file is the same
# on every system.
find_program(TARVIX_LRELEASE NAMES lrelease lrelease-qt6 lrelease6
             HINTS /usr/lib/qt6/bin /usr/lib/qt6/libexec NO_CMAKE_FIND_ROOT_PATH)
if(NOT TARVIX_LRELEASE)
  message(FATAL_ERROR "The translations need lrelease (Debian: qt6-l10n-tools; scripts/setup installs it)")
endif()
file(GLOB TARVIX_TS_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/translations/tarvix_*.ts)
set(TARVIX_QM_DIR ${CMAKE_BINARY_DIR}/translations)
set(qm_files "")
set(qrc_entries "")
foreach(ts IN LISTS TARVIX_TS_FILES)
  get_filename_component(name ${ts} NAME_WE)
  set(qm ${TARVIX_QM_DIR}/${name}.qm)
  add_custom_command(OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TARVIX_QM_DIR}
    COMMAND ${TARVIX_LRELEASE} -silent ${ts} -qm ${qm}
    DEPENDS ${ts} VERBATIM)
  list(APPEND qm_files ${qm})
  string(APPEND qrc_entries "    <file alias=\"${name}.qm\">${qm}</file>\n")
endforeach()
file(CONFIGURE OUTPUT ${TARVIX_QM_DIR}/translations.qrc CONTENT "<RCC>
  <qresource prefix=\"/i18n\">
${qrc_entries}  </qresource>
</RCC>
")
add_custom_target(tarvix_translations DEPENDS ${qm_files})
set_source_files_properties(${qm_files} PROPERTIES GENERATED TRUE)
target_sources(tarvix_resources PRIVATE ${TARVIX_QM_DIR}/translations.qrc)
add_dependencies(tarvix_resources tarvix_translations)
