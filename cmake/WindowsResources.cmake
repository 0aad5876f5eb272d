# The program's resources for Windows, where Qt has no SVG module: every drawing of resources/icons
# becomes a PNG picture, rendered at build time by tarvix-svg2png built for the build machine
# (TARVIX_HOST_SVG2PNG; scripts/build-windows builds it with the build machine's Qt in
# build-windows/host-tools). The style sheet names the PNG pictures in place of the drawings.
set(TARVIX_HOST_SVG2PNG "" CACHE FILEPATH "tarvix-svg2png built for the build machine")
if(NOT EXISTS "${TARVIX_HOST_SVG2PNG}")
  message(FATAL_ERROR "TARVIX_HOST_SVG2PNG must name tarvix-svg2png built for this machine (scripts/build-windows)")
endif()

set(pictures ${CMAKE_BINARY_DIR}/pictures)
# The size of each picture in pixels: four times the size the window shows it at, or more.
set(picture_size_arrow_down 36x24)
set(picture_size_arrow_down_dis 36x24)
set(picture_size_check 48)
set(picture_size_check_dis 48)
set(picture_size_tarvix 256)
file(GLOB drawings CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/icons/*.svg)
set(qrc_files "")
set(png_outputs "")
foreach(svg IN LISTS drawings)
  get_filename_component(name ${svg} NAME_WE)
  set(size 128)
  if(DEFINED picture_size_${name})
    set(size ${picture_size_${name}})
  endif()
  # tarvix.png is the 256-pixel picture of the sources already: the window icon's PNG is tarvix-window.png.
  set(png ${pictures}/icons/${name}-drawing.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pictures}/icons
    COMMAND ${TARVIX_HOST_SVG2PNG} ${svg} ${png} ${size}
    DEPENDS ${svg} VERBATIM)
  list(APPEND png_outputs ${png})
  set(alias ${name})
  if(name STREQUAL "tarvix")
    set(alias tarvix-window)
  endif()
  string(APPEND qrc_files "    <file alias=\"icons/${alias}.png\">${png}</file>\n")
endforeach()

# The style sheet with the PNG pictures in place of the drawings.
file(READ ${CMAKE_SOURCE_DIR}/resources/style/AquaLightSlate1.qss qss)
string(REGEX REPLACE "(:/icons/[A-Za-z_]+)\\.svg" "\\1.png" qss "${qss}")
file(CONFIGURE OUTPUT ${pictures}/style/AquaLightSlate1.qss CONTENT "${qss}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/style/AquaLightSlate1.qss)

file(CONFIGURE OUTPUT ${pictures}/tarvix-windows.qrc CONTENT "<RCC>
  <qresource prefix=\"/\">
    <file alias=\"style/AquaLightSlate1.qss\">${pictures}/style/AquaLightSlate1.qss</file>
    <file alias=\"icons/tarvix.png\">${CMAKE_SOURCE_DIR}/resources/icons/tarvix.png</file>
${qrc_files}  </qresource>
</RCC>
")
add_custom_target(tarvix_pictures DEPENDS ${png_outputs})
set_source_files_properties(${png_outputs} PROPERTIES GENERATED TRUE)
add_library(tarvix_resources OBJECT ${pictures}/tarvix-windows.qrc)
add_dependencies(tarvix_resources tarvix_pictures)
target_link_libraries(tarvix_resources PRIVATE Qt6::Core)
