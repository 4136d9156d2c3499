# The learner's page (learn.html): the figure built again from the program's
# own figure/ and shell/ sources, with its four shape values as variables
# (QUORVANE_LEARNER in figure/settings.h), run in a worker of the page's as
# the program's page runs it; and the real lines of its code, taken from those
# sources when the site is built.
# It runs on the program's page's toolkit (cmake/web.cmake), with the start
# of its own worker.
add_executable(quorvane_learn figure/settings.cpp figure/render.cpp shell/handlers.cpp
               shell/main.cpp web/learn/probe.cpp)
target_include_directories(quorvane_learn PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(quorvane_learn PRIVATE QUORVANE_LEARNER)
target_link_libraries(quorvane_learn PRIVATE quorvane_build_flags quorvane_toolkit_headers
                      quorvane_page_toolkit)
target_link_options(quorvane_learn PRIVATE
    "-sEXPORTED_FUNCTIONS=${QUORVANE_PAGE_TOOLKIT_EXPORTS}"
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/learn/worker.js"
    -Wl,--wrap=glVertex3d,--wrap=glTranslated)
set_property(TARGET quorvane_learn APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/toolkit.js
             ${PROJECT_SOURCE_DIR}/web/learn/worker.js)
set_target_properties(quorvane_learn PROPERTIES OUTPUT_NAME learn-figure SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${QUORVANE_SITE_DIR})

# The listings the page shows beside the picture, from the sources as built.
set(QUORVANE_LISTED figure/render.cpp figure/settings.cpp shell/handlers.cpp shell/main.cpp)
list(TRANSFORM QUORVANE_LISTED PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE QUORVANE_LISTED_PATHS)
add_custom_command(
    OUTPUT ${QUORVANE_SITE_DIR}/learn-code.js
    COMMAND ${QUORVANE_NODE} ${PROJECT_SOURCE_DIR}/web/learn/listings.mjs --page
            ${QUORVANE_SITE_DIR}/learn-code.js ${QUORVANE_LISTED}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/learn/listings.mjs ${QUORVANE_LISTED_PATHS}
    COMMENT "Taking the learner's page's listings from the sources")
add_custom_target(quorvane_learn_code ALL DEPENDS ${QUORVANE_SITE_DIR}/learn-code.js)

# The saved tour's GIF encoder, from the npm registry (web/learn/package.json,
# installed by scripts/web), with its licence.
set(QUORVANE_GIFENC ${PROJECT_SOURCE_DIR}/web/learn/node_modules/gifenc)
if(NOT EXISTS ${QUORVANE_GIFENC}/dist/gifenc.esm.js)
  message(FATAL_ERROR "No GIF encoder in ${QUORVANE_GIFENC}: run npm ci in web/learn")
endif()
configure_file(${QUORVANE_GIFENC}/dist/gifenc.esm.js ${QUORVANE_SITE_DIR}/gifenc.js COPYONLY)
install(FILES ${QUORVANE_GIFENC}/LICENSE.md DESTINATION . RENAME gifenc-LICENSE.md)

# The page in the pages' shell (cmake/web.cmake), and its modules, one for
# each of its jobs, learn.js first.
quorvane_page(web/learn/learn.html learn.html)
set(QUORVANE_LEARN_MODULES learn.js state.js address.js numbers.js code.js table.js marks.js pace.js
    controls.js tour.js)
foreach(module IN LISTS QUORVANE_LEARN_MODULES)
  configure_file(${PROJECT_SOURCE_DIR}/web/learn/${module} ${QUORVANE_SITE_DIR}/${module} COPYONLY)
endforeach()
list(TRANSFORM QUORVANE_LEARN_MODULES PREPEND ${QUORVANE_SITE_DIR}/)
install(FILES ${QUORVANE_SITE_DIR}/learn.html ${QUORVANE_LEARN_MODULES}
              ${QUORVANE_SITE_DIR}/learn-code.js ${QUORVANE_SITE_DIR}/learn-figure.js
              ${QUORVANE_SITE_DIR}/learn-figure.wasm ${QUORVANE_SITE_DIR}/gifenc.js DESTINATION .)

# how-it-works as a page beside it, with the pictures it shows.
set(QUORVANE_DOC_PICTURES view-box.svg figure-samples.svg animation.gif pipeline.svg two-buffers.svg
    frame-time-line.svg)
foreach(picture IN LISTS QUORVANE_DOC_PICTURES)
  configure_file(${PROJECT_SOURCE_DIR}/docs/${picture} ${QUORVANE_SITE_DIR}/${picture} COPYONLY)
endforeach()
# Its live figures run the learner's figure with the learner's page's
# modules, from one module of their own.
configure_file(${PROJECT_SOURCE_DIR}/web/learn/article.js ${QUORVANE_SITE_DIR}/article.js COPYONLY)
find_program(QUORVANE_CMARK cmark-gfm REQUIRED)
add_custom_command(
    OUTPUT ${QUORVANE_SITE_DIR}/how-it-works.html
    COMMAND ${QUORVANE_NODE} ${PROJECT_SOURCE_DIR}/web/learn/doc-page.mjs
            ${PROJECT_SOURCE_DIR}/docs/how-it-works.md ${QUORVANE_SITE_DIR}/how-it-works.html
    DEPENDS ${PROJECT_SOURCE_DIR}/web/learn/doc-page.mjs ${PROJECT_SOURCE_DIR}/docs/how-it-works.md
            ${QUORVANE_SHELL}
    COMMENT "Making how-it-works a page of the site")
add_custom_target(quorvane_learn_doc ALL DEPENDS ${QUORVANE_SITE_DIR}/how-it-works.html)
list(TRANSFORM QUORVANE_DOC_PICTURES PREPEND ${QUORVANE_SITE_DIR}/)
install(FILES ${QUORVANE_SITE_DIR}/how-it-works.html ${QUORVANE_DOC_PICTURES} ${QUORVANE_SITE_DIR}/article.js
        DESTINATION .)
