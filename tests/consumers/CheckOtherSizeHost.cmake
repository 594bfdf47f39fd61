# Configures the CMake host with the toolchain of the other pointer size
# against the installed tree PREFIX and expects find_package to refuse it,
# naming the package that host needs.
#   cmake -DSOURCE= -DBINARY= -DPREFIX= -DTOOLCHAIN= -DGENERATOR= -DMAKE_PROGRAM=
#         -DBITS=<the library's, 32 or 64> -P CheckOtherSizeHost.cmake
file(REMOVE_RECURSE ${BINARY})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
            -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
            -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
math(EXPR other "96 - ${BITS}")
string(REGEX REPLACE "[ \n]+" " " flat "${output}")
if(result EQUAL 0)
    message(FATAL_ERROR "a ${other}-bit host found the ${BITS}-bit package:\n${output}")
endif()
if(NOT flat MATCHES "the ${BITS}-bit library \\(quenzel-[0-9.]+-win${BITS}\\), not for a ${other}-bit project: take quenzel-[0-9.]+-win${other}")
    message(FATAL_ERROR "a ${other}-bit host is refused without being told why:\n${output}")
endif()
message(STATUS "a ${other}-bit host is refused: ${CMAKE_MATCH_0}")
