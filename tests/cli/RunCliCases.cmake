# The built zavrik-cli started as a script starts it: a few whole commands,
# checked by exit code and output. Run by ctest as
#   cmake -DPROGRAM=... [-DEMULATOR=...] -DWORK=... -P RunCliCases.cmake
# Under Wine, paths are given as Wine's Z: drive sees them.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/disc/sub)
file(WRITE ${WORK}/disc/check.txt "123456789")
file(WRITE ${WORK}/disc/sub/abc.txt "abc")
file(WRITE ${WORK}/disc/good.sfv "check.txt CBF43926\r\nsub\\abc.txt 352441c2\r\n")
file(WRITE ${WORK}/disc/bad.sfv "check.txt 00000000\r\n")

function(native_path path out)
  if(EMULATOR)
    string(REPLACE "/" "\\" path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

set(failures 0)
# expect(CODE REGEX ARGS...): runs the program, output to a file (never a pipe Wine holds).
function(expect code regex)
  set(args)
  foreach(arg IN LISTS ARGN)
    if(arg MATCHES "^@")
      string(SUBSTRING "${arg}" 1 -1 arg)
      native_path("${WORK}/${arg}" arg)
    endif()
    list(APPEND args "${arg}")
  endforeach()
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${args}
                  RESULT_VARIABLE result OUTPUT_FILE ${WORK}/out.txt ERROR_FILE ${WORK}/err.txt
                  TIMEOUT 120)
  file(READ ${WORK}/out.txt out)
  file(READ ${WORK}/err.txt err)
  set(all "${out}${err}")
  if(NOT result STREQUAL "${code}" OR NOT all MATCHES "${regex}")
    message(SEND_ERROR "zavrik-cli ${args}\n  expected exit ${code} and output matching '${regex}'\n"
                       "  got exit ${result} and:\n${all}")
  else()
    message(STATUS "ok: exit ${result}: zavrik-cli ${args}")
  endif()
endfunction()

expect(0 "^zavrik-cli 1\\.0" --version)
expect(0 "Usage:.*zavrik-cli check" --help)
expect(2 "unknown option '--nope'.*--help" check --nope x.sfv)
expect(0 "good +check\\.txt.*good +sub.abc\\.txt.*2 good, 0 bad, 0 lost, 0 malformed" check @disc/good.sfv)
expect(1 "bad +check\\.txt +listed 00000000, actual CBF43926" check @disc/bad.sfv)
expect(2 "cannot open .*missing\\.sfv: no such file" check @disc/missing.sfv)
expect(0 "\"status\": \"good\"" check --json @disc/good.sfv)
expect(0 "^$" make --progress=never -o @disc/made.sfv @disc)
expect(0 "4 good, 0 bad, 0 lost, 0 malformed" check @disc/made.sfv)
expect(2 "is outside" make -o @disc/sub/x.sfv @disc/check.txt)

# A report that cannot be written is no success: standard output on a full disk.
# Natively only: the Wine runner collects a program's output in a file of its own.
if(EXISTS /dev/full AND NOT EMULATOR)
  native_path("${WORK}/disc/good.sfv" good)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} check --json ${good}
                  RESULT_VARIABLE result OUTPUT_FILE /dev/full ERROR_FILE ${WORK}/err.txt TIMEOUT 120)
  file(READ ${WORK}/err.txt err)
  if(NOT result STREQUAL "2" OR NOT err MATCHES "cannot write to standard output: ")
    message(SEND_ERROR "check with its output on a full disk: expected exit 2 and a message, "
                       "got exit ${result} and:\n${err}")
  else()
    message(STATUS "ok: exit 2: zavrik-cli check --json ... > /dev/full")
  endif()
endif()

# CMake's string commands do not see CR bytes: the line ends are checked on
# the bytes in hexadecimal, the lines on the text.
file(READ ${WORK}/disc/made.sfv hex HEX)
string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
string(REGEX MATCH "(^|([1-9a-f].|.[0-9a-ce-f]) )0a" loneLineFeed "${bytes}")
if(loneLineFeed OR NOT bytes MATCHES "0d 0a $")
  message(SEND_ERROR "made.sfv has a line that does not end in CR LF: ${bytes}")
endif()
file(READ ${WORK}/disc/made.sfv made)
string(REGEX REPLACE "\r" "" made "${made}")
if(NOT made MATCHES "^;32-bit CRC calculated by Zavrik v1\\.0 on [0-9/]+ at [0-9:]+ [AP]M\n;Get Zavrik at [^\n]+\n;\n"
   OR NOT made MATCHES "\n;            9  [0-9:]+ [AP]M +[0-9/]+ check\\.txt\n"
   OR NOT made MATCHES "\ncheck\\.txt CBF43926\n"
   OR NOT made MATCHES "\nsub/abc\\.txt 352441C2\n$")
  message(SEND_ERROR "made.sfv is not in the window's format:\n${made}")
endif()
