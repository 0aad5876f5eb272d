# The Windows programs (cross-compiled with MinGW-w64 against Qt for Windows, scripts/build-windows):
# build/dist/ laid out as a user unpacks it, with Tarvix.exe, tarvix-cli.exe, the Qt libraries and
# plugins (the windows platform, the Vista style, JPEG for the pictures of the help text; PNG is Qt's
# own) and the MinGW runtime beside them and the package distribution (cmake/CopyDist.cmake), and
# the target windows_zip, which packs that folder into Tarvix-<version>-windows-x64.zip.
# Included from the top CMakeLists.txt after the programs and the distribution are defined.

# The window starts without a console; tarvix-cli is a console program.
set_target_properties(Tarvix PROPERTIES WIN32_EXECUTABLE TRUE)
# Both programs carry the program's icon (the desktop shortcut and Explorer show it), drawn from
# resources/icons/tarvix.svg at build time by the build machine's tarvix-svg2png.
set(tarvix_ico ${CMAKE_BINARY_DIR}/pictures/tarvix.ico)
add_custom_command(OUTPUT ${tarvix_ico}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/pictures
  COMMAND ${TARVIX_HOST_SVG2PNG} ${CMAKE_SOURCE_DIR}/resources/icons/tarvix.svg ${tarvix_ico} 256
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/icons/tarvix.svg VERBATIM)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pictures/tarvix.rc CONTENT "1 ICON \"${tarvix_ico}\"\n")
set_source_files_properties(${CMAKE_BINARY_DIR}/pictures/tarvix.rc PROPERTIES OBJECT_DEPENDS ${tarvix_ico})
target_sources(Tarvix PRIVATE ${CMAKE_BINARY_DIR}/pictures/tarvix.rc)
target_sources(tarvix-cli PRIVATE ${CMAKE_BINARY_DIR}/pictures/tarvix.rc)
# Shell links, known folders and COM for the desktop shortcut, file locks and attributes.
target_link_libraries(tarvix_engine PUBLIC ole32 uuid shell32)
# The MinGW runtime is linked in as DLLs, which the folder carries.

get_target_property(qt_core_location Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT qt_core_location)
  get_target_property(qt_core_location Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(qt_bin ${qt_core_location} DIRECTORY)
get_filename_component(qt_prefix ${qt_bin} DIRECTORY)
set(qt_plugins ${qt_prefix}/plugins)

set(TARVIX_MINGW_GCC_DIR /usr/lib/gcc/x86_64-w64-mingw32/12-posix CACHE PATH "MinGW-w64's libstdc++ and libgcc DLLs")
set(TARVIX_MINGW_LIB_DIR /usr/x86_64-w64-mingw32/lib CACHE PATH "MinGW-w64's libwinpthread DLL")
set(TARVIX_WINDOWS_LIBRARIES
  ${qt_bin}/Qt6Core.dll ${qt_bin}/Qt6Gui.dll ${qt_bin}/Qt6Widgets.dll
  ${TARVIX_MINGW_GCC_DIR}/libstdc++-6.dll ${TARVIX_MINGW_GCC_DIR}/libgcc_s_seh-1.dll
  ${TARVIX_MINGW_LIB_DIR}/libwinpthread-1.dll)
foreach(file IN LISTS TARVIX_WINDOWS_LIBRARIES)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "The Windows programs need ${file}")
  endif()
endforeach()
add_custom_target(windows_libraries ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TARVIX_DIST_DIR}/platforms ${TARVIX_DIST_DIR}/styles
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TARVIX_WINDOWS_LIBRARIES} ${TARVIX_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt_plugins}/platforms/qwindows.dll ${TARVIX_DIST_DIR}/platforms
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt_plugins}/styles/qwindowsvistastyle.dll ${TARVIX_DIST_DIR}/styles
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TARVIX_DIST_DIR}/imageformats
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt_plugins}/imageformats/qjpeg.dll ${TARVIX_DIST_DIR}/imageformats
  COMMENT "Laying the Qt and MinGW libraries beside the programs in ${TARVIX_DIST_DIR}")
add_dependencies(Tarvix windows_libraries)
add_dependencies(tarvix-cli windows_libraries)

# The zip a user unpacks: one folder Tarvix-<version>/ laid out as dist/ is, from the programs, the
# libraries and the distribution themselves (not from dist/, where test runs leave settings behind).
set(TARVIX_ZIP ${CMAKE_BINARY_DIR}/Tarvix-${PROJECT_VERSION}-windows-x64.zip)
set(zip_root ${CMAKE_BINARY_DIR}/zip/Tarvix-${PROJECT_VERSION})
add_custom_target(windows_zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip ${TARVIX_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_root}/platforms ${zip_root}/styles
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Tarvix> $<TARGET_FILE:tarvix-cli> ${TARVIX_WINDOWS_LIBRARIES} ${zip_root}
  COMMAND ${CMAKE_COMMAND} -E copy ${qt_plugins}/platforms/qwindows.dll ${zip_root}/platforms
  COMMAND ${CMAKE_COMMAND} -E copy ${qt_plugins}/styles/qwindowsvistastyle.dll ${zip_root}/styles
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_root}/imageformats
  COMMAND ${CMAKE_COMMAND} -E copy ${qt_plugins}/imageformats/qjpeg.dll ${zip_root}/imageformats
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/dist -DDST=${zip_root}
          -DTIMES=${CMAKE_SOURCE_DIR}/dist-times.txt -P ${CMAKE_SOURCE_DIR}/cmake/CopyDist.cmake
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip zip -qrX ${TARVIX_ZIP} Tarvix-${PROJECT_VERSION}
  DEPENDS Tarvix tarvix-cli
  COMMENT "Packing ${TARVIX_ZIP}")

# The installer (NSIS, 64-bit): Tarvix-<version>-windows-x64-setup.exe, installing what dist/ holds with
# installation.ini beside the program (installer/Tarvix.nsi).
find_program(TARVIX_MAKENSIS makensis)
if(TARVIX_MAKENSIS)
  set(TARVIX_INSTALLER ${CMAKE_BINARY_DIR}/Tarvix-${PROJECT_VERSION}-windows-x64-setup.exe)
  add_custom_target(windows_installer
    COMMAND ${TARVIX_MAKENSIS} -V2 -DDIST=${zip_root} -DVERSION=${PROJECT_VERSION} -DOUTFILE=${TARVIX_INSTALLER}
            ${CMAKE_SOURCE_DIR}/installer/Tarvix.nsi
    DEPENDS windows_zip ${CMAKE_SOURCE_DIR}/installer/Tarvix.nsi
    COMMENT "Making ${TARVIX_INSTALLER}")
endif()
