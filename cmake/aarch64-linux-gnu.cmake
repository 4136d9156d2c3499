# Cross-compiling for 64-bit ARM Linux (arm64) with Debian's cross compiler,
# which brings its own C library and C++ runtime. Everything else comes from
# a folder of unpacked arm64 Debian packages given as CMAKE_FIND_ROOT_PATH
# (scripts/arm64 makes it with mmdebstrap), never from this machine's own libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The libraries found there link others of their own, by their plain names.
foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT
         " -Wl,-rpath-link,${root}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}"
         " -Wl,-rpath-link,${root}/lib/${CMAKE_LIBRARY_ARCHITECTURE}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT
         " -Wl,-rpath-link,${root}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}")
  string(APPEND CMAKE_MODULE_LINKER_FLAGS_INIT
         " -Wl,-rpath-link,${root}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}")
endforeach()
