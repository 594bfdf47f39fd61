# Installs the build into PREFIX (emptied first) and checks that the tree holds
# exactly what a host takes, with the DLL stripped and its debug information
# beside it.
#   cmake -DBUILD=<build folder> -DPREFIX=<folder> -DOBJDUMP=<objdump> -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
set(expected
    README.txt
    bin/quenzel.dll
    bin/quenzel.dll.debug
    bin/quenzel.drx
    include/quenzel.h
    lib/cmake/quenzel/quenzelConfig.cmake
    lib/cmake/quenzel/quenzelConfigVersion.cmake
    lib/libquenzel.dll.a
    lib/quenzel.lib)
if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " installed "${installed}")
    message(FATAL_ERROR "the installed tree holds\n  ${installed}")
endif()

execute_process(COMMAND ${OBJDUMP} -h ${PREFIX}/bin/quenzel.dll
                OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
if(sections MATCHES "\\.debug_" OR NOT sections MATCHES "\\.gnu_debuglink" OR NOT sections MATCHES "\\.rsrc")
    message(FATAL_ERROR "bin/quenzel.dll should be stripped, with a debug link and its "
                        "version resource:\n${sections}")
endif()
execute_process(COMMAND ${OBJDUMP} -h ${PREFIX}/bin/quenzel.dll.debug
                OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
if(NOT sections MATCHES "\\.debug_info" OR NOT sections MATCHES "\\.debug_line")
    message(FATAL_ERROR "bin/quenzel.dll.debug holds no debug information:\n${sections}")
endif()

file(SIZE ${PREFIX}/bin/quenzel.dll size)
message(STATUS "installed bin/quenzel.dll: ${size} bytes")
