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
# word. The site is those with the icon, packed as a ZIP with the licences
# of what it ships.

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
