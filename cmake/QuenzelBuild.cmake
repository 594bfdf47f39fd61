# What the project's own targets share.

# The warning flags of the project's own code, for C and C++ (resource
# scripts go through windres, which takes none of them). Every warning is an
# error unless QUENZEL_WARNINGS_AS_ERRORS is switched off.
add_library(quenzel_warnings INTERFACE)
target_compile_options(quenzel_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Wshadow>
    $<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<BOOL:${QUENZEL_WARNINGS_AS_ERRORS}>>:-Werror>)

# The library's own code: it is called on the host's thread only and takes no
# locks, so a function's static is built under a plain guard, not the
# runtime's lock.
add_library(quenzel_single_threaded INTERFACE)
target_compile_options(quenzel_single_threaded INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>)

# quenzel_resource_module(OUTPUT module SCRIPTS a.rc... [RC_FLAGS flags...] [DEPENDS files...])
# A resource-only module (no code, no entry point, no runtime) from resource
# scripts, each compiled by windres with RC_FLAGS.
function(quenzel_resource_module)
    cmake_parse_arguments(ARG "" "OUTPUT" "SCRIPTS;RC_FLAGS;DEPENDS" ${ARGN})
    get_filename_component(name ${ARG_OUTPUT} NAME)
    set(objects "")
    foreach(script ${ARG_SCRIPTS})
        get_filename_component(stem ${script} NAME_WE)
        set(object ${CMAKE_CURRENT_BINARY_DIR}/${name}.${stem}.res.o)
        add_custom_command(OUTPUT ${object}
            COMMAND ${CMAKE_RC_COMPILER} ${ARG_RC_FLAGS} -O coff -o ${object} ${script}
            DEPENDS ${script} ${ARG_DEPENDS} VERBATIM)
        list(APPEND objects ${object})
    endforeach()
    add_custom_command(OUTPUT ${ARG_OUTPUT}
        COMMAND ${CMAKE_C_COMPILER} -shared -nostdlib -Wl,-e,0 -s -o ${ARG_OUTPUT} ${objects}
        DEPENDS ${objects} VERBATIM)
endfunction()

# quenzel.dll's runtime is that of gcc's win32 thread model: its locks are the
# system's own. The posix model's winpthread keeps a thread-local slot, an
# event and a thread handle for every load that no unload gives back, so a
# host that loads the library a thousand times runs out of slots. The other
# programs keep the posix model (GoogleTest needs std::mutex). The archives
# come first on the DLL's link line, so the driver's own are searched only
# for what they leave open.
set(QUENZEL_SINGLE_THREAD_RUNTIME "")
foreach(archive libstdc++.a libgcc_eh.a libgcc.a)
    execute_process(COMMAND ${QUENZEL_TRIPLE}-gcc-win32 -print-file-name=${archive}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT IS_ABSOLUTE "${path}")
        message(FATAL_ERROR "${QUENZEL_TRIPLE}-gcc-win32 (gcc's win32 thread model) is missing: "
                            "tools/setup.sh installs it")
    endif()
    list(APPEND QUENZEL_SINGLE_THREAD_RUNTIME ${path})
endforeach()
