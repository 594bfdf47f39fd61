# Builds the MSVC-toolchain host from the installed tree PREFIX only (its header
# and quenzel.lib) with clang in MSVC mode and lld-link, then runs it under Wine.
#   cmake -DSOURCE= -DBINARY= -DPREFIX= -DCLANG= -DLLD_LINK= -DLLVM_DLLTOOL=
#         -DWINE_INCLUDE= -DWINE_RUN= -DWINEPREFIX= -P RunMsvcHost.cmake
file(REMOVE_RECURSE ${BINARY})
file(MAKE_DIRECTORY ${BINARY})
function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${BINARY} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Import libraries of the system DLLs it calls; -k drops the stdcall decoration
# from the names it imports.
foreach(system kernel32 ole32)
    run(${LLVM_DLLTOOL} -m i386 -k -d ${SOURCE}/${system}.def -l ${system}.lib)
endforeach()
run(${CLANG} --target=i686-pc-windows-msvc -std=c99 -O2 -ffreestanding
    -Wall -Wextra -pedantic -Werror
    -isystem ${WINE_INCLUDE}/windows -isystem ${WINE_INCLUDE}/msvcrt
    -I${PREFIX}/include -c ${SOURCE}/Host.c -o Host.obj)
run(${LLD_LINK} /nologo /nodefaultlib /entry:HostMain /subsystem:console /out:quenzel_msvc_host.exe
    Host.obj ${PREFIX}/lib/quenzel.lib kernel32.lib ole32.lib)
file(COPY ${PREFIX}/bin/quenzel.dll ${PREFIX}/bin/quenzel.drx DESTINATION ${BINARY})

execute_process(COMMAND ${WINE_RUN} --prefix ${WINEPREFIX} ${BINARY}/quenzel_msvc_host.exe
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "quenzel_msvc_host.exe failed (${result})")
endif()
