# Makes the zip for hosts without CMake into OUTPUT and checks that it holds
# the installed tree under one folder named after the version.
#   cmake -DBUILD=<build folder> -DSOURCE=<source folder> -DOUTPUT=<folder> -DVERSION=<x.y.z> -DSYSTEM=<win32|win64>
#         -P CheckPackage.cmake
file(REMOVE_RECURSE ${OUTPUT})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP --config ${BUILD}/CPackConfig.cmake
                        -B ${OUTPUT} -D CPACK_OUTPUT_FILE_PREFIX=${OUTPUT}
                WORKING_DIRECTORY ${BUILD} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(zip ${OUTPUT}/quenzel-${VERSION}-${SYSTEM}.zip)
if(NOT EXISTS ${zip})
    message(FATAL_ERROR "cpack made no ${zip}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip}
                OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" listing "${listing}")
list(FILTER listing EXCLUDE REGEX "/$")
list(SORT listing)
set(root quenzel-${VERSION}-${SYSTEM})
include(${CMAKE_CURRENT_LIST_DIR}/InstalledFiles.cmake)
if(SYSTEM STREQUAL "win64")
    quenzel_installed_files(expected ${SOURCE} x64)
else()
    quenzel_installed_files(expected ${SOURCE} x86)
endif()
list(TRANSFORM expected PREPEND ${root}/)
if(NOT listing STREQUAL expected)
    string(REPLACE ";" "\n  " listing "${listing}")
    message(FATAL_ERROR "${zip} holds\n  ${listing}")
endif()
