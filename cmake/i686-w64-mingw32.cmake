# Cross-compiling for 32-bit Windows with Debian's mingw-w64 (posix thread model,
# which GoogleTest needs for std::mutex).
set(quenzel_triple i686-w64-mingw32)
set(quenzel_processor i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-gcc.cmake)
