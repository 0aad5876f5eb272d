# The Debian package: `cmake --build build --target package` (or `cpack -G DEB` in the build folder)
# makes build/tarvix_<version>_amd64.deb from the installation (cmake/Install.cmake) with the prefix
# /usr: the program with its distribution in /usr/lib/tarvix, the launcher and tarvix-cli in /usr/bin,
# the desktop entry, metainfo, icons, manual pages and bash completion in /usr/share, and the copyright
# and changelog in /usr/share/doc/tarvix. Its dependencies are the packages of the libraries the
# programs load (dpkg-shlibdeps), so the build machine needs dpkg-dev and file (scripts/setup).
#
# The files of the distribution keep their fixed last-write times (dist-times.txt) in the package and
# so on the disk after `apt install`: the install lays them out with their times, CPack writes each
# file's time into the package's tar as it finds it (it clamps none, SOURCE_DATE_EPOCH or not), and
# dpkg gives every file the time its tar entry carries. tests/install/deb-test.sh checks it.
# Included from the top CMakeLists.txt after cmake/Install.cmake.

# The programs of a Release build check the buffer sizes that the C library's fortified functions know
# (Debian builds its packages so). Lazy binding stays: binding Qt's symbols at once would cost every
# start of the window time.
foreach(target tarvix_engine tarvix_core Tarvix tarvix-cli)
  target_compile_definitions(${target} PRIVATE $<$<CONFIG:Release>:_FORTIFY_SOURCE=2>)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Olbrin")
set(CPACK_PACKAGE_CONTACT "The Tarvix developers <tarvix@olbrin.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# What the installation checks before it writes into a user's own configuration folder runs only
# without DESTDIR; CPack installs with one, into its staging folder.
set(CPACK_SET_DESTDIR ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://olbrin.org/tarvix/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Wine runs the compiler; Tarvix itself only reads the prefix's files.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine")
# The synopsis, then the extended description (CPack indents its lines and writes " ." for an empty one).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "install and switch replacement libraries of PIC compilers under Wine
Tarvix installs the Morvane package of replacement libraries into the
installation tree of a mikroPascal PRO or mikroBasic PRO for PIC compiler
running under Wine. It saves the compiler's own libraries first and lets
you choose, for the P18 and the P16enh device families, which replacement
libraries are in force, restores the compiler's own libraries of one family
or both at any time, and removes the package again.

The package holds the window (tarvix) and the same library commands on a
terminal (tarvix-cli).")

# /usr/share/doc/tarvix: the licence in Debian's form, and a changelog of the package's versions,
# compressed as Debian keeps them (gzip -n: no name, no time, the same bytes in every build).
set(TARVIX_DOC_DIR ${CMAKE_BINARY_DIR}/package-doc)
file(MAKE_DIRECTORY ${TARVIX_DOC_DIR})
file(READ ${CMAKE_SOURCE_DIR}/LICENSE TARVIX_LICENSE_TEXT)
string(REGEX REPLACE "\n\n" "\n.\n" TARVIX_LICENSE_TEXT "${TARVIX_LICENSE_TEXT}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" TARVIX_LICENSE_TEXT "${TARVIX_LICENSE_TEXT}")
file(WRITE ${TARVIX_DOC_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Tarvix
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}
Source: ${CPACK_DEBIAN_PACKAGE_HOMEPAGE}

Files: *
Copyright: 2026 The Tarvix developers
License: Expat

License: Expat
 ${TARVIX_LICENSE_TEXT}")
file(WRITE ${TARVIX_DOC_DIR}/changelog
"tarvix (${PROJECT_VERSION}) unstable; urgency=medium

  * The window and tarvix-cli, the distribution of the Morvane replacement
    libraries, the desktop entry, metainfo, icons, manual pages and bash
    completion as a Debian package.

 -- ${CPACK_PACKAGE_CONTACT}  Mon, 14 Dec 2026 12:00:00 +0000
")
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  add_custom_command(OUTPUT ${TARVIX_DOC_DIR}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${TARVIX_DOC_DIR}/changelog > ${TARVIX_DOC_DIR}/changelog.gz
    DEPENDS ${TARVIX_DOC_DIR}/changelog
    COMMENT "Compressing the package's changelog")
  add_custom_target(tarvix_package_doc ALL DEPENDS ${TARVIX_DOC_DIR}/changelog.gz)
  install(FILES ${TARVIX_DOC_DIR}/changelog.gz DESTINATION share/doc/tarvix)
endif()
install(FILES ${TARVIX_DOC_DIR}/copyright DESTINATION share/doc/tarvix)

# In the package the manual pages are compressed, as Debian's are (the installation itself keeps them
# as they are): done in CPack's staging folder, after the install and before the package is made.
configure_file(${CMAKE_SOURCE_DIR}/cmake/PackageStaging.cmake.in ${CMAKE_BINARY_DIR}/PackageStaging.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/PackageStaging.cmake)

include(CPack)
