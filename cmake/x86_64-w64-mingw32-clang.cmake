# The 64-bit twin once more with clang 14 as the compiler: the mingw-w64
# headers and import libraries, gcc's posix libstdc++ and runtime, and GNU ld,
# as in the 32-bit clang build. It is here mainly for clang's warnings: gcc
# says nothing when a cast cuts a pointer or a handle to 32 bits.
set(quenzel_triple x86_64-w64-mingw32)
set(quenzel_processor x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-clang.cmake)

# A 64-bit value cut to 32 bits without a cast is a warning (an error in the
# project's own code); gcc has nothing of the kind short of -Wconversion.
set(CMAKE_C_FLAGS_INIT -Wshorten-64-to-32)
set(CMAKE_CXX_FLAGS_INIT -Wshorten-64-to-32)
