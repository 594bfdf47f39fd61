# Builds an example of the installed tree PREFIX from its installed sources
# alone, as a macro author or host integrator starts from it, then runs it
# under Wine: the sample macro (EXAMPLE=sample) is registered and inspected
# with the installed inspector; the reference host (EXAMPLE=host) photographs
# its window and exits.
#   cmake -DEXAMPLE=sample|host -DBINARY= -DPREFIX= -DTOOLCHAIN= -DGENERATOR= -DMAKE_PROGRAM=
#         -DWINE_RUN= -DWINEPREFIX= [-DBUILD_SAMPLE= -DBUILD_INSPECTOR=] -P RunInstalledExample.cmake
# The sample shares its class identifiers with the build's own: BUILD_SAMPLE is
# registered again afterwards with BUILD_INSPECTOR, so that the other tests
# find the registry as they left it.
file(REMOVE_RECURSE ${BINARY})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${PREFIX}/share/quenzel/examples/${EXAMPLE} -B ${BINARY} -G ${GENERATOR}
            -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
            -Dquenzel_DIR=${PREFIX}/lib/cmake/quenzel -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} COMMAND_ERROR_IS_FATAL ANY)

# Runs the program under Wine; fails unless it exits with 0 and its output
# matches every pattern.
function(expect_run)
    cmake_parse_arguments(ARG "" "" "COMMAND;EXPECT" ${ARGN})
    execute_process(COMMAND ${WINE_RUN} --prefix ${WINEPREFIX} ${ARG_COMMAND}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        set(failure "exits with ${result}")
    endif()
    foreach(pattern IN LISTS ARG_EXPECT)
        if(NOT output MATCHES "${pattern}")
            string(APPEND failure " without \"${pattern}\"")
        endif()
    endforeach()
    if(DEFINED failure)
        set(failure "${ARG_COMMAND}${failure}:\n${output}" PARENT_SCOPE)
    endif()
endfunction()

if(EXAMPLE STREQUAL "sample")
    set(sample ${BINARY}/quenzel-sample.dll)
    set(inspector ${PREFIX}/inspector/quenzel-info.exe)
    expect_run(COMMAND ${inspector} register ${sample} EXPECT "registered: +yes")
    if(NOT DEFINED failure)
        expect_run(COMMAND ${inspector} --no-notes inspect ${sample}
            EXPECT "classes: +3" "QuenzelSample.Hatch .* command +0x002 Dialog"
                   "QuenzelSample.Palette .* command" "QuenzelSample.Setup .* addin")
    endif()
    # The engine and control library beside the installed inspector answer
    # what it names: the application, and each button style.
    if(NOT DEFINED failure)
        expect_run(COMMAND ${inspector} --app QuenzelSample.Setup info QuenzelSample.Hatch
            EXPECT "application: +QuenzelSample.Setup .*\\(named by --app\\)"
                   "SM \\(small monochrome buttons\\): 16x16 from ImageFromServer"
                   "LC \\(large colour buttons\\): 24x24 from ImageFromServer")
    endif()
    set(inspection_failure "${failure}")
    unset(failure)
    expect_run(COMMAND ${BUILD_INSPECTOR} register ${BUILD_SAMPLE} EXPECT "registered: +yes")
    if(inspection_failure OR DEFINED failure)
        message(FATAL_ERROR "${inspection_failure}\n${failure}")
    endif()
else()
    set(host ${BINARY}/host)
    foreach(file quenzel-host.exe tarnhold.dll control.dll quenzel.dll quenzel.drx)
        if(NOT EXISTS ${host}/${file})
            message(FATAL_ERROR "the reference host's build has no ${file} beside quenzel-host.exe")
        endif()
    endforeach()
    # Wine reads Unix paths through drive Z:.
    set(picture ${BINARY}/host.bmp)
    expect_run(COMMAND ${host}/quenzel-host.exe --settings Z:${BINARY}/host.ini --screenshot Z:${picture})
    if(DEFINED failure)
        message(FATAL_ERROR "${failure}")
    endif()
    file(READ ${picture} magic LIMIT 2)
    if(NOT magic STREQUAL "BM")
        message(FATAL_ERROR "quenzel-host.exe --screenshot wrote no bitmap to ${picture}")
    endif()
endif()
