# Builds the MSVC-toolchain host from the installed tree PREFIX only (its header
# and quenzel-x86.lib or quenzel-x64.lib) with clang in MSVC mode and lld-link, then runs it under Wine.
#   cmake -DSOURCE= -DBINARY= -DPREFIX= -DCLANG= -DLLD_LINK= -DLLVM_DLLTOOL=
#         -DMACHINE=<i386|i386:x86-64> -DARCH=<x86|x64> -DTARGET=<clang's MSVC target>
#         -DWINE_INCLUDE= -DWINE_RUN= -DWINEPREFIX= -P RunMsvcHost.cmake
file(REMOVE_RECURSE ${BINARY})
file(MAKE_DIRECTORY ${BINARY})
function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${BINARY} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Import libraries of the system DLLs it calls; -k drops the stdcall decoration
# from the names it imports. x64 has no decoration at all.
foreach(system kernel32 ole32)
    if(MACHINE STREQUAL "i386")
        run(${LLVM_DLLTOOL} -m i386 -k -d ${SOURCE}/${system}.def -l ${system}.lib)
    else()
        file(READ ${SOURCE}/${system}.def names)
        string(REGEX REPLACE "@[0-9]+" "" names "${names}")
        file(WRITE ${BINARY}/${system}.def "${names}")
        run(${LLVM_DLLTOOL} -m ${MACHINE} -d ${BINARY}/${system}.def -l ${system}.lib)
    endif()
endforeach()
run(${CLANG} --target=${TARGET} -std=c99 -O2 -ffreestanding
    -Wall -Wextra -pedantic -Werror
    -isystem ${WINE_INCLUDE}/windows -isystem ${WINE_INCLUDE}/msvcrt
    -I${PREFIX}/include -c ${SOURCE}/Host.c -o Host.obj)
run(${LLD_LINK} /nologo /nodefaultlib /entry:HostMain /subsystem:console /out:quenzel_msvc_host.exe
    Host.obj ${PREFIX}/lib/quenzel-${ARCH}.lib kernel32.lib ole32.lib)
file(COPY ${PREFIX}/bin/quenzel.dll ${PREFIX}/bin/quenzel.drx DESTINATION ${BINARY})

execute_process(COMMAND ${WINE_RUN} --prefix ${WINEPREFIX} ${BINARY}/quenzel_msvc_host.exe
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "quenzel_msvc_host.exe failed (${result})")
endif()
