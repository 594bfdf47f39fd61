# The 64-bit twin once more with clang 14 as the compiler: the mingw-w64
# headers and import libraries, gcc's posix libstdc++ and runtime, and GNU ld,
# as in the 32-bit clang build. It is here mainly for clang's warnings: gcc
# says nothing when a cast cuts a pointer or a handle to 32 bits.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER ${CMAKE_CURRENT_LIST_DIR}/clang/x86_64-w64-mingw32-clang)
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/clang/x86_64-w64-mingw32-clang++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR /usr/bin/x86_64-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/x86_64-w64-mingw32-ranlib CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# clang does not recognise Debian's "12-posix" folder as a gcc version, so it is
# named here: its C++ headers for compiling, its runtime for linking.
execute_process(COMMAND x86_64-w64-mingw32-g++-posix -print-libgcc-file-name
                OUTPUT_VARIABLE QUENZEL_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE QUENZEL_LIBGCC_RESULT)
if(NOT QUENZEL_LIBGCC_RESULT EQUAL 0)
    message(FATAL_ERROR "x86_64-w64-mingw32-g++-posix is missing (tools/setup.sh installs it)")
endif()
get_filename_component(QUENZEL_GCC_LIBDIR ${QUENZEL_LIBGCC} DIRECTORY)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${QUENZEL_GCC_LIBDIR}/include/c++
    ${QUENZEL_GCC_LIBDIR}/include/c++/x86_64-w64-mingw32
    ${QUENZEL_GCC_LIBDIR}/include/c++/backward)
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-B${QUENZEL_GCC_LIBDIR} -L${QUENZEL_GCC_LIBDIR} -pthread")
endforeach()

# A 64-bit value cut to 32 bits without a cast is a warning (an error in the
# project's own code); gcc has nothing of the kind short of -Wconversion.
set(CMAKE_C_FLAGS_INIT -Wshorten-64-to-32)
set(CMAKE_CXX_FLAGS_INIT -Wshorten-64-to-32)
