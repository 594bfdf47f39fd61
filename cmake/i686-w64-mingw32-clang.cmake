# The same cross build for 32-bit Windows with clang 14 as the compiler: the
# mingw-w64 headers and import libraries, gcc's posix libstdc++ and runtime
# (with its crtbegin.o, which registers the DWARF unwind tables), and GNU ld as
# the linker, so that only the compiler differs from the gcc build.
# Only the optimised build types work: clang 14 and gcc 12 pass an empty class
# by value differently on i686 mingw (gcc gives it a stack slot), so unoptimised
# code that keeps its own copy of a libstdc++ template (std::string::substr ->
# _M_construct(..., forward_iterator_tag)) corrupts the stack, and a Debug build
# of the tests does not link (std::type_info::operator== defined twice).
set(quenzel_triple i686-w64-mingw32)
set(quenzel_processor i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-clang.cmake)
