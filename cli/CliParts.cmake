# zavrik-cli's reading per device, uncached reads, extra and renamed files and
# list updates: sources of the command line's own library, with their tests.
target_sources(zavrik_cli_core PRIVATE
  cli/platform/IoPolicy.cpp
  cli/run/ReadSchedule.cpp
  cli/run/ReadingOptions.cpp
  cli/platform/UncachedFile.cpp
  cli/run/UncachedReader.cpp
  cli/commands/ExtraFiles.cpp
  cli/commands/CheckExtras.cpp
  cli/commands/ListUpdate.cpp
  cli/commands/Update.cpp
)
if(WIN32)
  target_sources(zavrik_cli_core PRIVATE
    cli/platform/DeviceQuery_win.cpp
    cli/platform/UncachedFile_win.cpp
    cli/platform/RenameFile_win.cpp
  )
else()
  target_sources(zavrik_cli_core PRIVATE
    cli/platform/DeviceQuery_posix.cpp
    cli/platform/UncachedFile_posix.cpp
    cli/platform/RenameFile_posix.cpp
  )
endif()

add_executable(cli_parts_tests
  tests/cli/IoPolicyTest.cpp
  tests/cli/UncachedFileTest.cpp
  tests/cli/ExtraFilesTest.cpp
  tests/cli/ListUpdateTest.cpp
  tests/cli/RenameFileTest.cpp
  tests/cli/PoolLanesTest.cpp
  tests/cli/BesideListTest.cpp
  tests/cli/UpdateCommandTest.cpp
  tests/cli/ReadingCommandTest.cpp
  tests/cli/ListWritingTest.cpp
  tests/cli/ListReplaceTest.cpp
  tests/cli/SeveralListsTest.cpp
  tests/cli/RenameInsideTest.cpp
  tests/cli/RenameCandidatesTest.cpp
)
if(WIN32)
  target_sources(cli_parts_tests PRIVATE tests/cli/StdinListTest_win.cpp)
else()
  target_sources(cli_parts_tests PRIVATE
    tests/cli/DeviceQueryTest_posix.cpp
    tests/cli/UncachedFileTest_posix.cpp
    tests/cli/RunEndTest_posix.cpp
    tests/cli/ListReplaceTest_posix.cpp
    tests/cli/RenameCallsTest_posix.cpp
  )
endif()
target_include_directories(cli_parts_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(cli_parts_tests PRIVATE zavrik_cli_core gtest_main)
target_compile_options(cli_parts_tests PRIVATE ${ZAVRIK_WARNINGS})
if(WIN32)
  target_link_options(cli_parts_tests PRIVATE -static)
endif()
add_test(NAME cli-parts COMMAND cli_parts_tests)

if(WIN32)
  # Again with Wine checking each heap block as it is freed: a free of memory
  # already freed, or of a pointer read from freed memory, is reported where
  # the plain run survives it by luck.
  add_test(NAME cli-parts-heap COMMAND cli_parts_tests)
  set_tests_properties(cli-parts-heap PROPERTIES ENVIRONMENT "ZAVRIK_WINEDEBUG=-all,warn+heap"
                                                 FAIL_REGULAR_EXPRESSION "warn:heap")
endif()
