# Linux: the system's OpenGL and freeglut; installed with a manual page,
# desktop entry, metainfo and icons. debian/ packages it.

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

# Cross-built (the arm64 probe), the headers of the root the toolchain finds
# things in come after the compiler's own: the root may hold another
# release's C library headers, which must not stand in for those of the
# compiler's C library.
if(CMAKE_CROSSCOMPILING)
  set(CMAKE_INCLUDE_SYSTEM_FLAG_CXX "-idirafter ")
endif()

include(GNUInstallDirs)

# The manual page, from its scdoc source; compressed, as Debian ships them.
find_program(SCDOC_EXECUTABLE scdoc REQUIRED)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(OUTPUT quorvane.1.gz
                   COMMAND ${SCDOC_EXECUTABLE} < ${PROJECT_SOURCE_DIR}/data/quorvane.1.scd
                           > quorvane.1
                   COMMAND ${GZIP_EXECUTABLE} -9nf quorvane.1
                   DEPENDS ${PROJECT_SOURCE_DIR}/data/quorvane.1.scd VERBATIM)
add_custom_target(quorvane_documents ALL DEPENDS quorvane.1.gz)

install(TARGETS quorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quorvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/${QUORVANE_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/${QUORVANE_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${QUORVANE_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/data/icons/sizes)
file(STRINGS ${PROJECT_SOURCE_DIR}/data/icons/sizes icon_sizes REGEX "^[0-9]+$")
foreach(size IN LISTS icon_sizes)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${size}x${size}/${QUORVANE_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
