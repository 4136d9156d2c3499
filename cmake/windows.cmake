# Windows, cross-built with MinGW-w64 (scripts/windows): freeglut as a static
# library and everything else linked in too, so that quorvane.exe needs no DLL
# that Windows does not ship; a GUI program with its icon; packed as a ZIP and
# as an installer.

find_package(FreeGLUT CONFIG REQUIRED)
# The static target carries FREEGLUT_STATIC, which the headers need too, and
# opengl32, winmm and gdi32.
add_library(quorvane_toolkit_headers INTERFACE)
target_include_directories(quorvane_toolkit_headers INTERFACE
    $<TARGET_PROPERTY:FreeGLUT::freeglut_static,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(quorvane_toolkit_headers INTERFACE
    $<TARGET_PROPERTY:FreeGLUT::freeglut_static,INTERFACE_COMPILE_DEFINITIONS>)
add_library(quorvane_toolkit INTERFACE)
target_link_libraries(quorvane_toolkit INTERFACE FreeGLUT::freeglut_static)

set_target_properties(quorvane PROPERTIES WIN32_EXECUTABLE ON)
target_link_options(quorvane PRIVATE -static)
set(icon ${PROJECT_SOURCE_DIR}/data/icons/${QUORVANE_ID}.ico)
file(CONFIGURE OUTPUT quorvane.rc CONTENT "1 ICON \"${icon}\"\n")
target_sources(quorvane PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/quorvane.rc)

# freeglut's licence, which its source gives, goes with its code.
set(QUORVANE_FREEGLUT_LICENSE "" CACHE FILEPATH "freeglut's licence text (COPYING in its source)")
if(NOT EXISTS "${QUORVANE_FREEGLUT_LICENSE}")
  message(FATAL_ERROR "Set QUORVANE_FREEGLUT_LICENSE to freeglut's COPYING file")
endif()
install(TARGETS quorvane RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${QUORVANE_FREEGLUT_LICENSE} DESTINATION . RENAME freeglut-LICENSE.txt)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_FILE_NAME ${QUORVANE_WINDOWS_ARTIFACT})
# For cmake/windows/package-names.cmake.
set(CPACK_QUORVANE_INSTALLER_NAME ${QUORVANE_WINDOWSINSTALLER_ARTIFACT})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
# The installer's own template (64-bit stub) and its file name.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/windows)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/windows/package-names.cmake)
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${QUORVANE_DISPLAY_NAME})
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME ${QUORVANE_DISPLAY_NAME})
set(CPACK_NSIS_DISPLAY_NAME ${QUORVANE_DISPLAY_NAME})
set(CPACK_PACKAGE_EXECUTABLES ${QUORVANE_NAME} ${QUORVANE_DISPLAY_NAME})
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME quorvane.exe)
set(CPACK_NSIS_MUI_ICON ${icon})
set(CPACK_NSIS_MUI_UNIICON ${icon})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
