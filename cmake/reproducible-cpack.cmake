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
