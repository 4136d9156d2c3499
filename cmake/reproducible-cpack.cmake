# Run by CPack twice per package (cmake/reproducible.cmake): once the files
# are staged, and once the package is written.
#  - Staged: the files keep the times the build and the checkout gave them,
#    and the installer records each file's own; they all get
#    SOURCE_DATE_EPOCH, as every entry of the .deb and the ZIPs does, so that
#    a clone made before the release's commit gives the same installer too.
#  - Written: a ZIP lists its entries in the order they were staged, dates
#    them in the local time zone and records their owners; Debian's
#    strip-nondeterminism sorts them, dates them in UTC and clears the owners,
#    as Debian does for the ZIPs in its own packages.
#  - Staged for the installer: NSIS's `File /r` takes the files in the order
#    the folder lists them, which is the file system's, and CPack lists
#    them for the uninstaller to delete in that order too. Both are written
#    here, sorted, one file a line, for cmake/windows/NSIS.template.in to
#    include: ${CPACK_TEMPORARY_DIRECTORY}.install.nsh and .uninstall.nsh.
if(CPACK_GENERATOR STREQUAL "NSIS" AND NOT DEFINED CPACK_PACKAGE_FILES)
  set(staged "${CPACK_TEMPORARY_DIRECTORY}")
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${staged}" "${staged}/*")
  list(SORT entries)
  set(install "")
  set(uninstall "")
  set(folders "")
  foreach(entry IN LISTS entries)
    string(REPLACE "/" "\\" windows_entry "${entry}")
    if(IS_DIRECTORY "${staged}/${entry}")
      list(APPEND folders "${windows_entry}")
      continue()
    endif()
    get_filename_component(folder "${entry}" DIRECTORY)
    if(NOT folder STREQUAL "")
      string(REPLACE "/" "\\" folder "\\${folder}")
    endif()
    string(APPEND install "  SetOutPath \"$INSTDIR${folder}\"\n"
           "  File \"${staged}/${entry}\"\n")
    string(APPEND uninstall "  Delete \"$INSTDIR\\${windows_entry}\"\n")
  endforeach()
  # The folders, each before the one it is in.
  list(SORT folders ORDER DESCENDING)
  foreach(folder IN LISTS folders)
    string(APPEND uninstall "  RMDir \"$INSTDIR\\${folder}\"\n")
  endforeach()
  # Where the installer's later commands (its shortcuts) expect to be.
  string(APPEND install "  SetOutPath \"$INSTDIR\"\n")
  file(WRITE "${staged}.install.nsh" "${install}")
  file(WRITE "${staged}.uninstall.nsh" "${uninstall}")
endif()

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
set(epoch $ENV{SOURCE_DATE_EPOCH})

if(NOT DEFINED CPACK_PACKAGE_FILES)
  foreach(staged IN ITEMS "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" "${CPACK_TEMPORARY_DIRECTORY}")
    if(IS_DIRECTORY "${staged}")
      execute_process(COMMAND find "${staged}" -exec touch --no-dereference --date=@${epoch} {} +
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
  return()
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.zip$")
    find_program(STRIP_NONDETERMINISM strip-nondeterminism REQUIRED)
    execute_process(COMMAND ${STRIP_NONDETERMINISM} --type zip --timestamp ${epoch} "${package}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
