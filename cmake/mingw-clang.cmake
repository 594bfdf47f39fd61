# What both clang toolchain files share: clang 14 as the compiler, with the
# mingw-w64 headers and import libraries, gcc's posix libstdc++ and runtime,
# and GNU ld as the linker, so that only the compiler differs from the gcc
# build. The including file sets quenzel_triple and quenzel_processor.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${quenzel_processor})
set(CMAKE_C_COMPILER ${CMAKE_CURRENT_LIST_DIR}/clang/${quenzel_triple}-clang)
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/clang/${quenzel_triple}-clang++)
set(CMAKE_RC_COMPILER ${quenzel_triple}-windres)
set(CMAKE_AR /usr/bin/${quenzel_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${quenzel_triple}-ranlib CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${quenzel_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# clang does not recognise Debian's "12-posix" folder as a gcc version, so it is
# named here: its C++ headers for compiling, its runtime for linking.
execute_process(COMMAND ${quenzel_triple}-g++-posix -print-libgcc-file-name
                OUTPUT_VARIABLE QUENZEL_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE QUENZEL_LIBGCC_RESULT)
if(NOT QUENZEL_LIBGCC_RESULT EQUAL 0)
    message(FATAL_ERROR "${quenzel_triple}-g++-posix is missing (tools/setup.sh installs it)")
endif()
get_filename_component(QUENZEL_GCC_LIBDIR ${QUENZEL_LIBGCC} DIRECTORY)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${QUENZEL_GCC_LIBDIR}/include/c++
    ${QUENZEL_GCC_LIBDIR}/include/c++/${quenzel_triple}
    ${QUENZEL_GCC_LIBDIR}/include/c++/backward)
set(quenzel_link_flags "-B${QUENZEL_GCC_LIBDIR} -L${QUENZEL_GCC_LIBDIR} -pthread")
# clang registers the 32-bit fault guard's handler for SafeSEH (.sxdata), which
# GNU ld cannot use.
if(quenzel_processor STREQUAL "i686")
    string(APPEND quenzel_link_flags " -Wl,-T,${CMAKE_CURRENT_LIST_DIR}/clang/discard-sxdata.ld")
endif()
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "${quenzel_link_flags}")
endforeach()

