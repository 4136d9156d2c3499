# Reproducible artifacts: the .deb files, the ZIPs and the installer come out
# byte for byte the same from any build of the same commit, wherever and
# whenever it runs (reprotest builds each twice to show it: scripts/package
# --reprotest and scripts/check-reproducible). Every date they record is
# SOURCE_DATE_EPOCH, which dpkg-buildpackage takes from debian/changelog and
# the other scripts from the last commit (scripts/lib/reproducible.sh): scdoc
# dates the manual page with it, the MinGW linker stamps quorvane.exe's
# header with it, and CPack gives it to every entry of the ZIPs. What CPack leaves to chance is settled in
# cmake/reproducible-cpack.cmake.

# No build path in the objects: file names as the compilers record them start
# at the source folder (dpkg-buildflags maps it the same way for the .deb too).
target_compile_options(quorvane_build_flags INTERFACE "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")

# Linked as installed, with no run path: the one to the libraries of a cross
# build's root, which CMake would blank out on installing, would leave the
# root's path's length in the string table. The linker then finds what
# those libraries link through -rpath-link, given to the program here since
# linker flags given to CMake replace the toolchain's.
set_target_properties(quorvane PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL Linux)
  list(TRANSFORM CMAKE_FIND_ROOT_PATH APPEND /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}
       OUTPUT_VARIABLE libraries)
  list(TRANSFORM libraries PREPEND "LINKER:-rpath-link,")
  target_link_options(quorvane PRIVATE ${libraries})
endif()

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/reproducible-cpack.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/reproducible-cpack.cmake)
