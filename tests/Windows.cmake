# The test programs of the Windows build, run under Wine by scripts/test-windows: the engine's
# (test_engine), the command line's (test_cli, which runs tarvix-cli.exe), the platform's
# (test_platform: the platform tests that hold on Windows, and tests/platform/win, which tests the
# Win32 side itself) and the window's (below). A test source or program left out here is named with
# its reason, which the configure prints and scripts/test-windows prints again
# (build-windows/tests-left-out.txt); the cases left out of a program that is built are in
# tests/windows-excluded.txt.
# Included from tests/CMakeLists.txt after the engine's test support is defined.

set(left_out
  "platform/FileOpsTest.cpp|POSIX file modes (chmod), symbolic links made with QFile::link, O_TMPFILE, mounts (platform/win/PlatformWinTest.cpp tests the same rules with the read-only attribute and reparse points)"
  "platform/WinePrefixesTest.cpp|the Wine prefixes of a Linux home folder, their dosdevices links and their symbolic links: Windows reads the registry instead"
  "wine|the Linux program on real Wine prefixes made by wineboot: Windows has no Wine prefixes (the black-box run of tarvix-cli.exe below works on the registry of one)"
  "package, journey, life, reliability, exhaustive|not built for Windows: a good part of their cases finds the compiler through a Linux Wine prefix (its system.reg and the dosdevices link, which QFile::link cannot make on Windows) or needs POSIX (folder modes, seteuid, mounts), and the rest drives whole package lives over many trees, which under Wine (every file call through wineserver) run for many minutes, beyond the quarter hour CI gives the Windows part (the engine they drive runs under Wine in test_engine and test_cli, the window in test_app, test_config and test_libfiles)")
set(lines "")
foreach(entry IN LISTS left_out)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} file)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${entry}" ${bar} -1 reason)
  message(STATUS "Left out of the Windows tests: tests/${file}: ${reason}")
  string(APPEND lines "tests/${file}: ${reason}\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/tests-left-out.txt "${lines}")

file(GLOB engine_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/engine/*.cpp)
add_executable(test_engine ${engine_tests})
target_link_libraries(test_engine PRIVATE tarvix_test_files GTest::gtest)

add_executable(test_cli ${CMAKE_CURRENT_SOURCE_DIR}/cli/CliTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/engine/EngineMain.cpp)
target_link_libraries(test_cli PRIVATE tarvix_test_files GTest::gtest)
target_compile_definitions(test_cli PRIVATE TARVIX_CLI="$<TARGET_FILE:tarvix-cli>")
add_dependencies(test_cli tarvix-cli)

file(GLOB platform_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/platform/win/*.cpp)
list(REMOVE_ITEM platform_tests ${CMAKE_CURRENT_SOURCE_DIR}/platform/FileOpsTest.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/platform/WinePrefixesTest.cpp)
file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/*.h)
list(REMOVE_ITEM support ${TARVIX_TEST_FILES})
add_library(tarvix_test_support STATIC ${support})
target_link_libraries(tarvix_test_support PUBLIC tarvix_test_files tarvix_core Qt6::Test GTest::gtest)
add_executable(test_platform ${platform_tests})
target_link_libraries(test_platform PRIVATE tarvix_test_support GTest::gtest)

# The window's tests: one program per folder, as on Linux, for the window and its panels (test_app),
# the folder panel (test_discovery), the configuration pages (test_config) and the stock-libs panel with
# the library files it works on (test_libfiles); run under Wine with the windows platform plugin on an
# X server.
set(window_tests "")
# (The programs keep the names of the folders they were made from: tests/windows-excluded.txt names
# them.)
set(window_test_folder_app gui/window)
set(window_test_folder_discovery gui/folderpanel)
set(window_test_folder_config gui/pages)
set(window_test_folder_libfiles gui/libfiles)
foreach(folder app discovery config libfiles)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${window_test_folder_${folder}}/*.cpp)
  # The folder the scripted dialogs report as chosen: the folder panel's tests bring their own.
  if(NOT folder STREQUAL "discovery")
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/support/win/QueuedFolderChoice.cpp)
  endif()
  add_executable(test_${folder} ${sources})
  target_link_libraries(test_${folder} PRIVATE tarvix_test_support GTest::gtest)
  # The tests' own code unoptimised (the program's code they drive is the Release build's), from one
  # set of precompiled Qt and GoogleTest headers: the compile takes half the time.
  target_compile_options(test_${folder} PRIVATE -O0)
  if(window_tests)
    target_precompile_headers(test_${folder} REUSE_FROM test_app)
  else()
    target_precompile_headers(test_${folder} PRIVATE <QtWidgets> <QtTest> <gtest/gtest.h>)
  endif()
  list(APPEND window_tests test_${folder})
endforeach()
# (On the one source that starts the program, so that every window test shares the headers above.)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/gui/window/CommandLineTest.cpp PROPERTIES
                            COMPILE_DEFINITIONS TARVIX_PROGRAM="$<TARGET_FILE:Tarvix>")
add_dependencies(test_app Tarvix)

# The guided tour of the window (tools/tour), for the screenshots of the window under Wine.
add_executable(tarvix-tour ${CMAKE_SOURCE_DIR}/tools/tour/Tour.cpp)
target_link_libraries(tarvix-tour PRIVATE tarvix_core)
list(APPEND window_tests tarvix-tour)

# The programs lie beside each other, not in dist/: scripts/test-windows lays the Qt and MinGW libraries
# and the plugins beside them.
set_target_properties(test_engine test_cli test_platform ${window_tests} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                      ${CMAKE_BINARY_DIR}/test-programs)
add_custom_target(windows_tests DEPENDS test_engine test_cli test_platform ${window_tests})
