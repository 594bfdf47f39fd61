# Configures and builds the CMake host against the installed tree PREFIX only,
# then runs it under Wine.
#   cmake -DSOURCE= -DBINARY= -DPREFIX= -DTOOLCHAIN= -DGENERATOR= -DMAKE_PROGRAM=
#         -DWINE_RUN= -DWINEPREFIX= -P RunCMakeHost.cmake
file(REMOVE_RECURSE ${BINARY})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
            -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
            -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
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
