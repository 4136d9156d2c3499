# The web page (scripts/web), cross-built with Emscripten: the program runs in
# a worker (index.js and index.wasm), with OpenGL through Emscripten's
# emulation of the fixed-function pipeline on WebGL, its toolkit with the
# parts a worker needs done differently (web/toolkit.js, web/worker.js), and
# what either lacks of the desktop's (web/); the page around it is
# web/page.html in the pages' shell (web/shell.mjs, web/site.css) and
# web/page.js, with the words the pages share (web/words.mjs) and
# web/screen.js, how the pages show each frame, and web/fullscreen.js, how
# they show it full screen. The program's keys, title
# and size come to the pages from the program itself, in its worker's first
# word. The site is those with the icon, the manifest and the service
# worker that make it an app, packed as a ZIP with the licences of what it
# ships.

# Emscripten's headers come with its compiler; its libraries with the link.
add_library(quorvane_toolkit_headers INTERFACE)
# The toolkit of both pages' workers, the program's and the learner's: what
# a worker needs done differently (web/toolkit.js), what the browser's OpenGL
# and toolkit lack of the desktop's (web/), and what the toolkit reads of the
# program (web/program_state.cpp). Each page adds the start of its worker.
add_library(quorvane_page_toolkit INTERFACE)
target_sources(quorvane_page_toolkit INTERFACE ${PROJECT_SOURCE_DIR}/web/toolkit_gaps.cpp
               ${PROJECT_SOURCE_DIR}/web/sphere.cpp ${PROJECT_SOURCE_DIR}/web/wide_lines.cpp
               ${PROJECT_SOURCE_DIR}/web/line_quads.cpp ${PROJECT_SOURCE_DIR}/web/strip_batch.cpp
               ${PROJECT_SOURCE_DIR}/web/program_state.cpp)
target_link_options(quorvane_page_toolkit INTERFACE
    -sLEGACY_GL_EMULATION=1
    -sENVIRONMENT=worker
    # The toolkit sleeps through the pause between animated frames, inside
    # the idle handler's call: the program's stack is put aside for the sleep
    # and taken up again after it (web/toolkit.js).
    -sASYNCIFY=1
    -sASYNCIFY_IMPORTS=glutSwapBuffers
    "SHELL:--js-library ${PROJECT_SOURCE_DIR}/web/toolkit.js"
    -Wl,--wrap=glBegin,--wrap=glEnd,--wrap=glLineWidth,--wrap=glVertex3f,--wrap=glNormal3f)
string(CONCAT QUORVANE_PAGE_TOOLKIT_EXPORTS
    _main,_quorvaneFramePauseMillis,_quorvaneAnimating,_quorvaneRunIdle,_quorvaneElapsedMillis,
    _quorvaneStepKey,_quorvanePauseKey,_quorvaneQuitKey)

add_library(quorvane_toolkit INTERFACE)
target_link_libraries(quorvane_toolkit INTERFACE quorvane_page_toolkit)
target_link_options(quorvane_toolkit INTERFACE
    # So that exit() ends the runtime rather than only throwing.
    -sEXIT_RUNTIME=1
    "-sEXPORTED_FUNCTIONS=${QUORVANE_PAGE_TOOLKIT_EXPORTS}"
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/worker.js")
set_property(TARGET quorvane APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/toolkit.js
             ${PROJECT_SOURCE_DIR}/web/worker.js)
target_link_libraries(quorvane PRIVATE quorvane_build_flags)
set(QUORVANE_SITE_DIR ${PROJECT_BINARY_DIR}/site CACHE PATH "Where the page is built")
set_target_properties(quorvane PROPERTIES OUTPUT_NAME index SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${QUORVANE_SITE_DIR})

# The pages in their shell: the head and styles they share, and the window's
# size from the program (web/shell.mjs), with the page's name in the site.
find_program(QUORVANE_NODE NAMES node nodejs REQUIRED)
set(QUORVANE_SHELL ${PROJECT_SOURCE_DIR}/web/shell.mjs ${PROJECT_SOURCE_DIR}/web/site.css
    ${PROJECT_SOURCE_DIR}/web/words.mjs ${PROJECT_SOURCE_DIR}/shell/main.h)
function(quorvane_page source name)
  add_custom_command(
      OUTPUT ${QUORVANE_SITE_DIR}/${name}
      COMMAND ${QUORVANE_NODE} ${PROJECT_SOURCE_DIR}/web/shell.mjs ${PROJECT_SOURCE_DIR}/${source}
              ${QUORVANE_SITE_DIR}/${name}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${QUORVANE_SHELL}
      COMMENT "Putting ${name} in the pages' shell")
  add_custom_target(quorvane_page_${name} ALL DEPENDS ${QUORVANE_SITE_DIR}/${name})
endfunction()
quorvane_page(web/page.html index.html)

# The page's scripts, ES modules, and the program's icon as the page's. The
# words are a module of Node's too (shell.mjs, doc-page.mjs), as words.mjs.
configure_file(${PROJECT_SOURCE_DIR}/web/page.js ${QUORVANE_SITE_DIR}/page.js COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/web/words.mjs ${QUORVANE_SITE_DIR}/words.js COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/web/screen.js ${QUORVANE_SITE_DIR}/screen.js COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/web/fullscreen.js ${QUORVANE_SITE_DIR}/fullscreen.js COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/icons/${QUORVANE_ID}.svg ${QUORVANE_SITE_DIR}/icon.svg
               COPYONLY)

# The site as an app: its manifest (web/manifest.mjs), with the icons that
# scripts/icon draws for it, and the start of its service worker, which
# keeps the site for use offline (web/offline.js).
file(GLOB QUORVANE_WEB_ICONS ${PROJECT_SOURCE_DIR}/data/icons/web/*.png)
foreach(icon IN LISTS QUORVANE_WEB_ICONS)
  configure_file(${icon} ${QUORVANE_SITE_DIR} COPYONLY)
endforeach()
add_custom_command(
    OUTPUT ${QUORVANE_SITE_DIR}/manifest.webmanifest
    COMMAND ${QUORVANE_NODE} ${PROJECT_SOURCE_DIR}/web/manifest.mjs
            ${QUORVANE_SITE_DIR}/manifest.webmanifest ${QUORVANE_WEB_ICONS}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/manifest.mjs ${QUORVANE_SHELL} ${QUORVANE_WEB_ICONS}
            ${PROJECT_SOURCE_DIR}/figure/settings.h ${PROJECT_SOURCE_DIR}/project.json
            ${PROJECT_SOURCE_DIR}/web/page.html
    COMMENT "Writing the site's manifest")
add_custom_target(quorvane_manifest ALL DEPENDS ${QUORVANE_SITE_DIR}/manifest.webmanifest)
configure_file(${PROJECT_SOURCE_DIR}/web/offline.js ${QUORVANE_SITE_DIR}/offline.js COPYONLY)
list(TRANSFORM QUORVANE_WEB_ICONS REPLACE "^.*/" ${QUORVANE_SITE_DIR}/)
install(FILES ${QUORVANE_SITE_DIR}/manifest.webmanifest ${QUORVANE_SITE_DIR}/offline.js
              ${QUORVANE_WEB_ICONS} DESTINATION .)

# The service worker, with the names and hashes of every other file of the
# site (web/precache.mjs): written each build, after every other target of
# the project, so after each file of the site is made, whichever part of the
# build makes it, and before the site is packed.
add_custom_target(quorvane_service_worker ALL
    COMMAND ${QUORVANE_NODE} ${PROJECT_SOURCE_DIR}/web/precache.mjs ${QUORVANE_SITE_DIR}
    BYPRODUCTS ${QUORVANE_SITE_DIR}/service-worker.js
    COMMENT "Listing the site's files for its service worker")
install(FILES ${QUORVANE_SITE_DIR}/service-worker.js DESTINATION .)
# Every target of the directory given and those below it.
function(quorvane_targets_below directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(below DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS below)
    quorvane_targets_below(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
# Called once the whole project is read: the worker after every target that
# the default build builds.
function(quorvane_service_worker_last)
  quorvane_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(NOT target STREQUAL quorvane_service_worker AND NOT type STREQUAL INTERFACE_LIBRARY
       AND NOT excluded)
      add_dependencies(quorvane_service_worker ${target})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL quorvane_service_worker_last)

install(FILES ${QUORVANE_SITE_DIR}/index.html ${QUORVANE_SITE_DIR}/page.js
              ${QUORVANE_SITE_DIR}/words.js ${QUORVANE_SITE_DIR}/screen.js ${QUORVANE_SITE_DIR}/index.js
              ${QUORVANE_SITE_DIR}/fullscreen.js
              ${QUORVANE_SITE_DIR}/index.wasm ${QUORVANE_SITE_DIR}/icon.svg DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
# The page's runtime, C library and C++ library are Emscripten's, under the
# licences its copyright file gives.
set(QUORVANE_EMSCRIPTEN_COPYRIGHT /usr/share/doc/emscripten/copyright
    CACHE FILEPATH "Emscripten's copyright file, with the licences of what the page ships")
install(FILES ${QUORVANE_EMSCRIPTEN_COPYRIGHT} DESTINATION . RENAME emscripten-LICENSE.txt)

include(${PROJECT_SOURCE_DIR}/cmake/learn.cmake)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${QUORVANE_WEB_ARTIFACT})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
