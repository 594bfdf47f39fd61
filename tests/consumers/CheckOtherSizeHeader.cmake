# Compiles a host of the other pointer size against the installed header of
# PREFIX and expects the header to stop it, naming the package it needs.
#   cmake -DCOMPILER= -DPREFIX= -DSOURCE= -DBINARY= -DBITS=<the library's> -DVERSION=
#         -P CheckOtherSizeHeader.cmake
file(MAKE_DIRECTORY ${BINARY})
execute_process(
    COMMAND ${COMPILER} -c -I${PREFIX}/include -o ${BINARY}/host.o ${SOURCE}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
math(EXPR other "96 - ${BITS}")
if(result EQUAL 0)
    message(FATAL_ERROR "a ${other}-bit host compiled against the ${BITS}-bit header:\n${output}")
endif()
set(expected "quenzel-${VERSION}-win${BITS} is the ${BITS}-bit library: a ${other}-bit host takes quenzel-${VERSION}-win${other}")
string(FIND "${output}" "${expected}" at)
if(at LESS 0)
    message(FATAL_ERROR "a ${other}-bit host is stopped without being told why:\n${output}")
endif()
message(STATUS "a ${other}-bit host is stopped: ${expected}")
