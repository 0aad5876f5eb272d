# The test programs of the Windows build, run under Wine by scripts/test-windows: the engine's
# (test_engine), the command line's (test_cli, which runs tarvix-cli.exe) and the platform's
# (test_platform: the platform tests that hold on Windows, and tests/platform/win, which tests the
# Win32 side itself). A test source that needs what only POSIX systems have is left out here with its
# reason, which the configure prints and scripts/test-windows prints again (build-windows/tests-left-out.txt).
# Included from tests/CMakeLists.txt after the engine's test support is defined.

set(left_out
  "platform/FileOpsTest.cpp|POSIX file modes (chmod), symbolic links made with QFile::link, O_TMPFILE, mounts (platform/win/PlatformWinTest.cpp tests the same rules with the read-only attribute and reparse points)"
  "platform/WinePrefixesTest.cpp|the Wine prefixes of a Linux home folder, their dosdevices links and their symbolic links: Windows reads the registry instead")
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

# The programs lie beside each other, not in dist/: scripts/test-windows finds the libraries of dist/
# for them through WINEPATH and QT_PLUGIN_PATH.
set_target_properties(test_engine test_cli test_platform PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                      ${CMAKE_BINARY_DIR}/test-programs)
add_custom_target(windows_tests DEPENDS test_engine test_cli test_platform)
