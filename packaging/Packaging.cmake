# What `cmake --install` puts where, and the packages `cpack` makes of it:
# on Windows the setup program (NSIS) and the portable zip, both holding the
# three programs, the README and the licence; elsewhere the Debian package of
# zavrik-cli with its man page, copyright file and changelog.
set(ZAVRIK_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

set(CPACK_PACKAGE_VENDOR "The Zavrik developers")
set(CPACK_PACKAGE_CONTACT "Zavrik developers <zavrik@zavrik.example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PROJECT_CONFIG_FILE ${ZAVRIK_PACKAGING_DIR}/CPackOptions.cmake)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Texts as Notepad reads them: CRLF line ends, a name that opens in it.
  function(zavrik_windows_text source target)
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${target} "${text}")
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  endfunction()
  zavrik_windows_text(${CMAKE_SOURCE_DIR}/README.md ${ZAVRIK_GENERATED_DIR}/README.txt)
  zavrik_windows_text(${CMAKE_SOURCE_DIR}/LICENSE ${ZAVRIK_GENERATED_DIR}/LICENSE.txt)

  install(TARGETS zavrik zavrik-modern zavrik-cli RUNTIME DESTINATION .)
  install(FILES ${ZAVRIK_GENERATED_DIR}/README.txt ${ZAVRIK_GENERATED_DIR}/LICENSE.txt DESTINATION .)

  set(CPACK_GENERATOR NSIS ZIP)
  set(CPACK_PACKAGE_NAME Zavrik)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY Zavrik)
  # CPack takes NSIS.template.in from here in place of its own.
  set(CPACK_MODULE_PATH ${ZAVRIK_PACKAGING_DIR}/nsis)
  set(CPACK_RESOURCE_FILE_LICENSE ${ZAVRIK_GENERATED_DIR}/LICENSE.txt)
  set(CPACK_ZAVRIK_MODERN_EXE ${ZAVRIK_MODERN_NAME}.exe)
  set(CPACK_ZAVRIK_VERSION_QUAD ${ZAVRIK_VERSION_QUAD})
  set(CPACK_ZAVRIK_COPYRIGHT "Copyright (c) ${ZAVRIK_COPYRIGHT_YEAR} The Zavrik developers")
  file(TO_NATIVE_PATH ${CMAKE_SOURCE_DIR}/window/res/zavrik.ico CPACK_ZAVRIK_ICON)
  include(CPack)
  return()
endif()

# ---- Linux: zavrik-cli, its man page (made from its --help) and its docs.
install(TARGETS zavrik-cli RUNTIME DESTINATION bin)

find_program(ZAVRIK_HELP2MAN help2man)
if(ZAVRIK_HELP2MAN)
  set(manPage ${CMAKE_BINARY_DIR}/man/zavrik-cli.1.gz)
  add_custom_command(
    OUTPUT ${manPage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${ZAVRIK_HELP2MAN} --no-info --section=1
            "--name=check and make SFV files (CRC-32 lists of files)"
            --include=${ZAVRIK_PACKAGING_DIR}/debian/zavrik-cli.h2m
            --output=${CMAKE_BINARY_DIR}/man/zavrik-cli.1 $<TARGET_FILE:zavrik-cli>
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/zavrik-cli.1
    DEPENDS zavrik-cli ${ZAVRIK_PACKAGING_DIR}/debian/zavrik-cli.h2m
    COMMENT "Writing the man page of zavrik-cli from its --help"
    VERBATIM)
  add_custom_target(zavrik-cli-man ALL DEPENDS ${manPage})
  install(FILES ${manPage} DESTINATION share/man/man1)
else()
  message(STATUS "help2man not found: zavrik-cli is built without its man page")
endif()

# The copyright file in Debian's machine-readable form, the licence's text
# indented as its fields want it.
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE licenseLines)
list(FIND licenseLines "Permission is hereby granted, free of charge, to any person obtaining a copy" first)
list(SUBLIST licenseLines ${first} -1 licenseLines)
set(ZAVRIK_LICENSE_PARAGRAPHS "")
foreach(line IN LISTS licenseLines)
  if(line STREQUAL "")
    set(line ".")
  endif()
  string(APPEND ZAVRIK_LICENSE_PARAGRAPHS " ${line}\n")
endforeach()
string(STRIP "${ZAVRIK_LICENSE_PARAGRAPHS}" ZAVRIK_LICENSE_PARAGRAPHS)
set(ZAVRIK_LICENSE_PARAGRAPHS " ${ZAVRIK_LICENSE_PARAGRAPHS}")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(ZAVRIK_DEB_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
string(TIMESTAMP ZAVRIK_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${ZAVRIK_PACKAGING_DIR}/debian/copyright.in ${ZAVRIK_GENERATED_DIR}/debian/copyright @ONLY)
configure_file(${ZAVRIK_PACKAGING_DIR}/debian/changelog.in ${ZAVRIK_GENERATED_DIR}/debian/changelog @ONLY)
file(REMOVE ${ZAVRIK_GENERATED_DIR}/debian/changelog.Debian.gz)
execute_process(COMMAND gzip -9nkf ${ZAVRIK_GENERATED_DIR}/debian/changelog)
file(RENAME ${ZAVRIK_GENERATED_DIR}/debian/changelog.gz ${ZAVRIK_GENERATED_DIR}/debian/changelog.Debian.gz)
install(FILES ${ZAVRIK_GENERATED_DIR}/debian/copyright DESTINATION share/doc/zavrik-cli)
# Files only the Debian package wants: its changelog, and the note that it is
# made for users of this project, not for Debian's archive (so it closes no
# request-for-packaging bug there). `cmake --install` leaves them out.
install(FILES ${ZAVRIK_GENERATED_DIR}/debian/changelog.Debian.gz DESTINATION share/doc/zavrik-cli
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${ZAVRIK_PACKAGING_DIR}/debian/lintian-overrides DESTINATION share/lintian/overrides
        RENAME zavrik-cli COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Zavrik;ALL;/;${CMAKE_BINARY_DIR};Zavrik;debian;/")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zavrik-cli)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check and make SFV files (CRC-32 lists) from the command line")
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "zavrik-cli checks the files an SFV file lists against their CRC-32
checksums, and makes SFV files for files and folders. It reads lists as
written by other tools, reports each entry as good, bad, lost or malformed,
can list and rename back files beside a list, updates lists in place, and
reads several files at once where the disk allows it.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
