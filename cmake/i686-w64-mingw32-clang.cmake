# The same cross build for 32-bit Windows with clang 14 as the compiler: the
# mingw-w64 headers and import libraries, gcc's posix libstdc++ and runtime
# (with its crtbegin.o, which registers the DWARF unwind tables), and GNU ld as
# the linker, so that only the compiler differs from the gcc build.
# Only the optimised build types work: clang 14 and gcc 12 pass an empty class
# by value differently on i686 mingw (gcc gives it a stack slot), so unoptimised
# code that keeps its own copy of a libstdc++ template (std::string::substr ->
# _M_construct(..., forward_iterator_tag)) corrupts the stack, and a Debug build
# of the tests does not link (std::type_info::operator== defined twice).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER ${CMAKE_CURRENT_LIST_DIR}/clang/i686-w64-mingw32-clang)
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/clang/i686-w64-mingw32-clang++)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_AR /usr/bin/i686-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/i686-w64-mingw32-ranlib CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# clang does not recognise Debian's "12-posix" folder as a gcc version, so it is
# named here: its C++ headers for compiling, its runtime for linking.
execute_process(COMMAND i686-w64-mingw32-g++-posix -print-libgcc-file-name
                OUTPUT_VARIABLE QUENZEL_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE QUENZEL_LIBGCC_RESULT)
if(NOT QUENZEL_LIBGCC_RESULT EQUAL 0)
    message(FATAL_ERROR "i686-w64-mingw32-g++-posix is missing (tools/setup.sh installs it)")
endif()
get_filename_component(QUENZEL_GCC_LIBDIR ${QUENZEL_LIBGCC} DIRECTORY)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${QUENZEL_GCC_LIBDIR}/include/c++
    ${QUENZEL_GCC_LIBDIR}/include/c++/i686-w64-mingw32
    ${QUENZEL_GCC_LIBDIR}/include/c++/backward)
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-B${QUENZEL_GCC_LIBDIR} -L${QUENZEL_GCC_LIBDIR} -pthread")
endforeach()

