# zavrik-cli's reading per device, uncached reads, extra and renamed files and
# list updates. The pieces that stand alone form a library of their own; the
# ones that join the check, the make and the update go into the command
# line's own library.
add_library(zavrik_cli_parts STATIC
  cli/IoPolicy.cpp
  cli/UncachedFile.cpp
  cli/ExtraFiles.cpp
  cli/SummaryLines.cpp
  cli/ListUpdate.cpp
)
if(WIN32)
  target_sources(zavrik_cli_parts PRIVATE
    cli/DeviceQuery_win.cpp
    cli/UncachedFile_win.cpp
    cli/WidenPath_win.cpp
    cli/RenameFile_win.cpp
  )
  target_compile_definitions(zavrik_cli_parts PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX
                             _WIN32_WINNT=0x0501)
else()
  target_sources(zavrik_cli_parts PRIVATE
    cli/DeviceQuery_posix.cpp
    cli/UncachedFile_posix.cpp
    cli/RenameFile_posix.cpp
  )
endif()
target_link_libraries(zavrik_cli_parts PUBLIC zavrik_core)
target_compile_options(zavrik_cli_parts PRIVATE ${ZAVRIK_WARNINGS})

add_executable(cli_parts_tests
  tests/cli/IoPolicyTest.cpp
  tests/cli/UncachedFileTest.cpp
  tests/cli/ExtraFilesTest.cpp
  tests/cli/ListUpdateTest.cpp
  tests/cli/RenameFileTest.cpp
)
if(NOT WIN32)
  target_sources(cli_parts_tests PRIVATE tests/cli/DeviceQueryTest_posix.cpp)
endif()
target_link_libraries(cli_parts_tests PRIVATE zavrik_cli_parts gtest_main)
target_compile_options(cli_parts_tests PRIVATE ${ZAVRIK_WARNINGS})
if(WIN32)
  target_link_options(cli_parts_tests PRIVATE -static)
endif()
add_test(NAME cli-parts COMMAND cli_parts_tests)

if(TARGET zavrik_cli_core)
  target_sources(zavrik_cli_core PRIVATE
    cli/ReadingOptions.cpp
    cli/ReadSchedule.cpp
    cli/UncachedReader.cpp
    cli/CheckExtras.cpp
    cli/Update.cpp
  )
  target_link_libraries(zavrik_cli_core PUBLIC zavrik_cli_parts)
endif()
