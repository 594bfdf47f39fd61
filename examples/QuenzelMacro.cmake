# Building a macro server for the drafting host with the mingw-w64 toolchain
# the library is built with (i686, or x86_64 for 64-bit hosts). Include this file and
# call the two functions:
#
#   quenzel_add_macro_server(<target>
#       IDL <type library .idl>          compiled with widl, embedded as 1 TYPELIB
#       SOURCES <.cpp ...>               the server's code
#       [RESOURCES <.rc ...>]            string table, bitmaps, version resource
#       [DEF <.def>]                     exports by plain name (DllRegisterServer, ...)
#       [OUTPUT_NAME <name>]             file name without .dll (default: <target>)
#       [FOLDER <dir>])                  where the .dll goes
#
#   quenzel_add_locale_resource(<target>
#       RC <.rc>                         strings and bitmaps only, no code
#       OUTPUT <path>)                   the resource file, e.g. .../quenzel-sample.drx
#
# Relative file names in the .rc files (BITMAP "images/x.bmp") are taken
# from the folder of the CMakeLists.txt that calls the function. Everything is
# linked statically, so the server needs nothing but system DLLs.
# A 64-bit server gets a 64-bit type library (SYS_WIN64).
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    find_program(QUENZEL_MACRO_WIDL x86_64-w64-mingw32-widl REQUIRED)
    set(QUENZEL_MACRO_WIDL_FLAGS -m64 -t -I/usr/include/wine/wine/windows
        -L/usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
else()
    find_program(QUENZEL_MACRO_WIDL i686-w64-mingw32-widl REQUIRED)
    set(QUENZEL_MACRO_WIDL_FLAGS -m32 -t -I/usr/include/wine/wine/windows
        -L/usr/lib/i386-linux-gnu/wine/i386-windows)
endif()

function(quenzel_add_macro_server target)
    cmake_parse_arguments(ARG "" "IDL;DEF;OUTPUT_NAME;FOLDER" "SOURCES;RESOURCES" ${ARGN})
    if(NOT ARG_IDL OR NOT ARG_SOURCES)
        message(FATAL_ERROR "quenzel_add_macro_server(${target}): IDL and SOURCES are required")
    endif()
    get_filename_component(idl ${ARG_IDL} ABSOLUTE)
    set(tlb ${CMAKE_CURRENT_BINARY_DIR}/${target}.tlb)
    add_custom_command(OUTPUT ${tlb}
        COMMAND ${QUENZEL_MACRO_WIDL} ${QUENZEL_MACRO_WIDL_FLAGS} -o ${tlb} ${idl}
        DEPENDS ${idl} VERBATIM)
    set(typelib_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-typelib.rc)
    file(WRITE ${typelib_rc} "1 TYPELIB \"${tlb}\"\n")
    set_source_files_properties(${typelib_rc} PROPERTIES OBJECT_DEPENDS ${tlb})

    add_library(${target} SHARED ${ARG_SOURCES} ${ARG_RESOURCES} ${typelib_rc} ${ARG_DEF})
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX .dll
        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/lib)
    if(ARG_OUTPUT_NAME)
        set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
    endif()
    if(ARG_FOLDER)
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ARG_FOLDER})
    endif()
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
        -Wl,--enable-stdcall-fixup)
    target_link_libraries(${target} PRIVATE ole32 oleaut32 uuid advapi32)
endfunction()

function(quenzel_add_locale_resource target)
    cmake_parse_arguments(ARG "" "RC;OUTPUT" "" ${ARGN})
    if(NOT ARG_RC OR NOT ARG_OUTPUT)
        message(FATAL_ERROR "quenzel_add_locale_resource(${target}): RC and OUTPUT are required")
    endif()
    get_filename_component(rc ${ARG_RC} ABSOLUTE)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${target}.res.o)
    # The .rc's bitmaps are dependencies too: list them so a changed image rebuilds.
    file(STRINGS ${rc} bitmap_lines REGEX "BITMAP[ \t]+\"")
    set(images "")
    foreach(line ${bitmap_lines})
        string(REGEX REPLACE ".*BITMAP[ \t]+\"([^\"]+)\".*" "\\1" image "${line}")
        list(APPEND images ${CMAKE_CURRENT_SOURCE_DIR}/${image})
    endforeach()
    add_custom_command(OUTPUT ${object}
        COMMAND ${CMAKE_RC_COMPILER} -I${CMAKE_CURRENT_SOURCE_DIR} -O coff -o ${object} ${rc}
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        DEPENDS ${rc} ${images} VERBATIM)
    # A resource-only module: no entry point, no runtime.
    add_custom_command(OUTPUT ${ARG_OUTPUT}
        COMMAND ${CMAKE_C_COMPILER} -shared -nostdlib -Wl,-e,0 -s -o ${ARG_OUTPUT} ${object}
        DEPENDS ${object} VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
endfunction()
