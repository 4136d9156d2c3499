# Preloaded into the real program to record when each frame starts and ends
# and where its trace begins. Built with the tests, and on its own for a
# cross build whose program is tested on this machine under emulation.
add_library(quorvane_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/probes/frame_probe.cpp)
target_include_directories(quorvane_probe SYSTEM PRIVATE
                           $<TARGET_PROPERTY:OpenGL::GLX,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(quorvane_probe PRIVATE quorvane_warnings ${CMAKE_DL_LIBS})
