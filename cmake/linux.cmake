# Linux: the system's OpenGL and freeglut; installed with a manual page,
# desktop entry, metainfo and icons, and packaged for Debian.

# freeglut links the vendor-neutral libOpenGL/libGLX pair; take the same from
# FindOpenGL rather than the legacy libGL.
cmake_policy(SET CMP0072 NEW)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(GLUT REQUIRED)
add_library(quorvane_toolkit_headers INTERFACE)
target_include_directories(quorvane_toolkit_headers SYSTEM INTERFACE
                           $<TARGET_PROPERTY:GLUT::GLUT,INTERFACE_INCLUDE_DIRECTORIES>)
add_library(quorvane_toolkit INTERFACE)
target_link_libraries(quorvane_toolkit INTERFACE OpenGL::GL GLUT::GLUT)

include(GNUInstallDirs)

# The manual page, from its scdoc source; compressed, as Debian ships them.
find_program(SCDOC_EXECUTABLE scdoc REQUIRED)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(OUTPUT quorvane.1.gz
                   COMMAND ${SCDOC_EXECUTABLE} < ${PROJECT_SOURCE_DIR}/data/quorvane.1.scd
                           > quorvane.1
                   COMMAND ${GZIP_EXECUTABLE} -9nf quorvane.1
                   DEPENDS ${PROJECT_SOURCE_DIR}/data/quorvane.1.scd VERBATIM)
add_custom_command(OUTPUT changelog.gz
                   COMMAND ${GZIP_EXECUTABLE} -9nc ${PROJECT_SOURCE_DIR}/data/changelog > changelog.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/data/changelog VERBATIM)
add_custom_target(quorvane_documents ALL DEPENDS quorvane.1.gz changelog.gz)

install(TARGETS quorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Stripped as Debian strips its own packages: the compilers' notes in
# .comment go too.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorvane\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quorvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/${QUORVANE_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/${QUORVANE_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${QUORVANE_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${size}x${size}/${QUORVANE_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# A Debian package, its runtime dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A black trace crawls along the closed parametric figure x = 4 cos(5 s),\n\
y = 3 sin(3 s) inside a red border, with a yellow ball on its newest point, at\n\
about 50 frames a second. The space bar steps one frame, \"a\" pauses and\n\
resumes, \"q\" quits.")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING)
  # Debian's name for the architecture, and the libraries to look for
  # dependencies in: those of the unpacked packages built against, not this
  # machine's. scripts/arm64 gives dpkg-shlibdeps a database of those
  # packages, so that it tells which package each library comes from.
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  else()
    message(FATAL_ERROR "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}")
  endif()
  # One folder: CPack passes a list of them to dpkg-shlibdeps as one word.
  list(GET CMAKE_FIND_ROOT_PATH 0 root)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${root}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
