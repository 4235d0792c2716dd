# The project's one version number, as the programs' sources and resources
# read it: a header written into the build tree, and the version resource
# every Windows exe includes.
set(ZAVRIK_COPYRIGHT_YEAR 2026)
set(ZAVRIK_VERSION_NUMBERS "")
foreach(part MAJOR MINOR PATCH TWEAK)
  set(number "${PROJECT_VERSION_${part}}")
  if(number STREQUAL "")
    set(number 0)
  endif()
  list(APPEND ZAVRIK_VERSION_NUMBERS ${number})
endforeach()
list(JOIN ZAVRIK_VERSION_NUMBERS "," ZAVRIK_VERSION_NUMBERS)
string(REPLACE "," "." ZAVRIK_VERSION_QUAD "${ZAVRIK_VERSION_NUMBERS}")

set(ZAVRIK_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version/ZavrikVersion.h.in
               ${ZAVRIK_GENERATED_DIR}/ZavrikVersion.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version/VersionInfo.rc
               ${ZAVRIK_GENERATED_DIR}/VersionInfo.rc COPYONLY)
# Every target may include the version header; resources find both files here.
include_directories(${ZAVRIK_GENERATED_DIR})
set(ZAVRIK_VERSION_FILES ${ZAVRIK_GENERATED_DIR}/ZavrikVersion.h ${ZAVRIK_GENERATED_DIR}/VersionInfo.rc)
