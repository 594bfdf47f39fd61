# Configures and builds the CMake host against the installed tree PREFIX only,
# then runs it under Wine.
#   cmake -DSOURCE= -DBINARY= -DPREFIX= -DTOOLCHAIN= -DGENERATOR= -DMAKE_PROGRAM=
#         -DWINE_RUN= -DWINEPREFIX= [-DFIND_BY=DIR] -P RunCMakeHost.cmake
# FIND_BY=DIR names the package's folder (quenzel_DIR), as a toolchain that
# looks for packages only below its find root needs; else the prefix is given.
if(FIND_BY STREQUAL "DIR")
    set(find -Dquenzel_DIR=${PREFIX}/lib/cmake/quenzel)
else()
    set(find -DCMAKE_PREFIX_PATH=${PREFIX})
endif()
file(REMOVE_RECURSE ${BINARY})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
            -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
            ${find} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} COMMAND_ERROR_IS_FATAL ANY)
foreach(file quenzel.dll quenzel.drx)
    if(NOT EXISTS ${BINARY}/${file})
        message(FATAL_ERROR "quenzel_copy_runtime did not put ${file} beside the host")
    endif()
endforeach()
execute_process(COMMAND ${WINE_RUN} --prefix ${WINEPREFIX} ${BINARY}/quenzel_cmake_host.exe
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "quenzel_cmake_host.exe failed (${result})")
endif()
