# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix thread model,
# which GoogleTest needs for std::mutex): the library's 64-bit twin.
set(quenzel_triple x86_64-w64-mingw32)
set(quenzel_processor x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-gcc.cmake)
