# Read by cpack once per generator: each package gets its own file name.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "Zavrik-${CPACK_PACKAGE_VERSION}-setup")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # The zip holds one folder of the same name.
  set(CPACK_PACKAGE_FILE_NAME "Zavrik-${CPACK_PACKAGE_VERSION}-win32")
endif()
