# Installs the build into PREFIX (emptied first) and checks that the tree holds
# exactly what a host takes and the macro author's kit, with the DLL stripped
# and its debug information beside it, the kit's programs stripped, and which hosts its version file accepts.
#   cmake -DBUILD=<build folder> -DSOURCE=<source folder> -DPREFIX=<folder> -DOBJDUMP=<objdump>
#         -DPOINTER_SIZE=<the library's, 4 or 8> -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
include(${CMAKE_CURRENT_LIST_DIR}/InstalledFiles.cmake)
if(POINTER_SIZE EQUAL 8)
    quenzel_installed_files(expected ${SOURCE} x64)
else()
    quenzel_installed_files(expected ${SOURCE} x86)
endif()
if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " installed "${installed}")
    message(FATAL_ERROR "the installed tree holds\n  ${installed}")
endif()

# Every relative link of an installed guide leads to a file of the installed
# tree: the guides are read where they are installed, without the sources.
file(GLOB_RECURSE guides ${PREFIX}/*.md)
file(REAL_PATH ${PREFIX} root)
foreach(guide IN LISTS guides)
    file(READ ${guide} text)
    get_filename_component(folder ${guide} DIRECTORY)
    string(REGEX MATCHALL "\\]\\([^)]+\\)" links "${text}")
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^\\]\\(([^)#]*).*\\)$" "\\1" target "${link}")
        if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
            continue()
        endif()
        file(REAL_PATH ${target} resolved BASE_DIRECTORY ${folder})
        string(FIND "${resolved}" "${root}/" inside)
        if(NOT EXISTS ${resolved} OR NOT inside EQUAL 0)
            message(FATAL_ERROR "${guide} links ${target}, which is no file of the installed tree")
        endif()
    endforeach()
endforeach()

# A macro author's toolchain and Wine may lie elsewhere: the only system
# paths of the installed QuenzelMacro.cmake are defaults of cache variables.
file(STRINGS ${PREFIX}/lib/cmake/quenzel/QuenzelMacro.cmake paths REGEX "/usr/")
foreach(line IN LISTS paths)
    if(NOT line MATCHES "^ *set\\(QUENZEL_[A-Z_]+ /usr/[^ ]+ CACHE PATH")
        message(FATAL_ERROR "QuenzelMacro.cmake names a system path outside a cache default: ${line}")
    endif()
endforeach()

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

foreach(program inspector/quenzel-info.exe inspector/tarnhold.dll inspector/control.dll)
    execute_process(COMMAND ${OBJDUMP} -h ${PREFIX}/${program}
                    OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
    if(sections MATCHES "\\.debug_")
        message(FATAL_ERROR "${program} should be stripped:\n${sections}")
    endif()
endforeach()

file(SIZE ${PREFIX}/bin/quenzel.dll size)
message(STATUS "installed bin/quenzel.dll: ${size} bytes")

# Which hosts the version file accepts: the same major version, and (unsuitable
# otherwise, whatever the version, and told which package to take) hosts of
# the library's own pointer size only.
function(expect_version_answer wanted pointer_size compatible unsuitable)
    set(PACKAGE_FIND_VERSION ${wanted})
    string(REGEX MATCH "^[0-9]+" PACKAGE_FIND_VERSION_MAJOR ${wanted})
    set(PACKAGE_FIND_VERSION_RANGE FALSE)
    set(CMAKE_SIZEOF_VOID_P ${pointer_size})
    set(PACKAGE_VERSION_COMPATIBLE FALSE)
    set(PACKAGE_VERSION_UNSUITABLE FALSE)
    include(${PREFIX}/lib/cmake/quenzel/quenzelConfigVersion.cmake)
    if(NOT PACKAGE_VERSION_COMPATIBLE STREQUAL compatible OR NOT PACKAGE_VERSION_UNSUITABLE STREQUAL unsuitable)
        message(FATAL_ERROR "a ${pointer_size}-byte host asking for ${wanted}: compatible "
                            "${PACKAGE_VERSION_COMPATIBLE}, unsuitable ${PACKAGE_VERSION_UNSUITABLE}")
    endif()
    math(EXPR host_bits "${pointer_size} * 8")
    if(unsuitable AND NOT PACKAGE_VERSION MATCHES "not for a ${host_bits}-bit project: take quenzel-[0-9.]+-win${host_bits}$")
        message(FATAL_ERROR "a ${pointer_size}-byte host is not told which package to take: "
                            "${PACKAGE_VERSION}")
    endif()
endfunction()
file(STRINGS ${PREFIX}/include/quenzel.h major REGEX "^#define QUENZEL_VERSION_MAJOR ")
string(REGEX REPLACE ".* " "" major "${major}")
math(EXPR next "${major} + 1")
math(EXPR previous "${major} - 1")
math(EXPR other "12 - ${POINTER_SIZE}")
#                     wanted         pointer         compatible unsuitable
expect_version_answer(${major}.0     ${POINTER_SIZE} TRUE       FALSE)
expect_version_answer(${major}       ${POINTER_SIZE} TRUE       FALSE)
expect_version_answer(${next}.0      ${POINTER_SIZE} FALSE      FALSE)
expect_version_answer(${previous}.9  ${POINTER_SIZE} FALSE      FALSE)
expect_version_answer(${major}.0     ${other}        TRUE       TRUE)
