# Links a host of the other pointer size against the import libraries of the
# installed tree PREFIX, as a mingw-w64 host (GNU ld, by path and by -l) and
# as an MSVC-toolchain host (lld-link) would, and expects each link to fail
# with a message that names the library's architecture.
#   cmake -DSOURCE= -DBINARY= -DPREFIX= -DGCC=<the other size's gcc> -DCLANG= -DLLD_LINK=
#         -DTARGET=<clang's MSVC target of the other size> -DBITS=<the library's>
#         -DARCH=<the library's, x86 or x64> -DVERSION= -P CheckOtherSizeLink.cmake
file(REMOVE_RECURSE ${BINARY})
file(MAKE_DIRECTORY ${BINARY})
math(EXPR other "96 - ${BITS}")
if(ARCH STREQUAL "x64")
    set(other_arch x86)
else()
    set(other_arch x64)
endif()
set(message "quenzel-${VERSION}-win${BITS} is the ${BITS}-bit (${ARCH}) library: a ${other}-bit (${other_arch}) host links quenzel-${VERSION}-win${other}")
set(mingw_library ${PREFIX}/lib/libquenzel-${ARCH}.dll.a)
set(msvc_library ${PREFIX}/lib/quenzel-${ARCH}.lib)

execute_process(COMMAND ${CLANG} --target=${TARGET} -c ${SOURCE} -o ${BINARY}/Host.obj
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the MSVC-toolchain host does not compile:\n${output}")
endif()

# Each case: a name, the texts of which the linker's message must hold one
# (separated by #), the command (its words separated by ^). GNU ld searching
# by -l skips the 32-bit archive in a 64-bit link as incompatible, and takes
# the 64-bit one's 32-bit member in a 32-bit link.
set(cases
    "gcc, the library by its path|${message}|${GCC}^${SOURCE}^${mingw_library}^-o^${BINARY}/by-path.exe"
    "gcc, -lquenzel-${ARCH}|skipping incompatible ${mingw_library} when searching for -lquenzel-${ARCH}#${message}|${GCC}^${SOURCE}^-L${PREFIX}/lib^-lquenzel-${ARCH}^-o^${BINARY}/by-name.exe"
    "lld-link|${message}|${LLD_LINK}^/nologo^/nodefaultlib^/entry:HostMain^/subsystem:console^/out:${BINARY}/msvc.exe^${BINARY}/Host.obj^${msvc_library}")
set(failed "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 name)
    list(GET parts 1 expected)
    list(GET parts 2 command)
    string(REPLACE "^" ";" command "${command}")
    execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    set(at -1)
    string(REPLACE "#" ";" alternatives "${expected}")
    foreach(alternative IN LISTS alternatives)
        string(FIND "${output}" "${alternative}" found)
        if(found GREATER_EQUAL 0)
            set(at ${found})
            set(expected "${alternative}")
        endif()
    endforeach()
    if(result EQUAL 0)
        string(APPEND failed "${name}: a ${other}-bit host linked the ${BITS}-bit library\n")
    elseif(at LESS 0)
        string(APPEND failed "${name}: the message says none of \"${expected}\":\n${output}\n")
    else()
        message(STATUS "${name}: ${expected}")
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "${failed}")
endif()
