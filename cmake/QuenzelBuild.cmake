# What the project's own targets share.

# The warning flags of the project's own code, for C and C++ (resource
# scripts go through windres, which takes none of them). Every warning is an
# error unless QUENZEL_WARNINGS_AS_ERRORS is switched off.
add_library(quenzel_warnings INTERFACE)
target_compile_options(quenzel_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Wshadow>
    $<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<BOOL:${QUENZEL_WARNINGS_AS_ERRORS}>>:-Werror>)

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
