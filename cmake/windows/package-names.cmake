# Read by CPack for each generator: the installer has a name of its own
# (project.json).
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_QUORVANE_INSTALLER_NAME}")
endif()
