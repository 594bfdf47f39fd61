# Building a macro server for the drafting host with the mingw-w64 toolchain
# the library is built with (i686, or x86_64 for 64-bit hosts). Include this file
# (from an installed quenzel: find_package(quenzel), then
# include(${quenzel_MACRO_CMAKE})) and call the two functions:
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
#
# widl reads the .idl files it imports from Wine's headers and stdole2.tlb
# from Wine's Windows DLLs of the server's own pointer size (a 64-bit server
# gets a 64-bit type library); the cache variables below say where (set them
# on the command line, -DQUENZEL_WINE_INCLUDE_DIR=..., when they lie elsewhere).
include_guard(GLOBAL)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    find_program(QUENZEL_WIDL x86_64-w64-mingw32-widl REQUIRED)
    set(QUENZEL_WINE_LIBRARY_DIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows CACHE PATH
        "Wine's 64-bit Windows DLLs and type libraries (stdole2.tlb)")
    set(QUENZEL_WIDL_FLAGS -m64)
else()
    find_program(QUENZEL_WIDL i686-w64-mingw32-widl REQUIRED)
    set(QUENZEL_WINE_LIBRARY_DIR /usr/lib/i386-linux-gnu/wine/i386-windows CACHE PATH
        "Wine's 32-bit Windows DLLs and type libraries (stdole2.tlb)")
    set(QUENZEL_WIDL_FLAGS -m32)
endif()
set(QUENZEL_WINE_INCLUDE_DIR /usr/include/wine/wine CACHE PATH
    "Wine's headers: windows/ (with the .idl files) and msvcrt/")
list(APPEND QUENZEL_WIDL_FLAGS -t -I${QUENZEL_WINE_INCLUDE_DIR}/windows -L${QUENZEL_WINE_LIBRARY_DIR})

function(quenzel_add_macro_server target)
    cmake_parse_arguments(ARG "" "IDL;DEF;OUTPUT_NAME;FOLDER" "SOURCES;RESOURCES" ${ARGN})
    if(NOT ARG_IDL OR NOT ARG_SOURCES)
        message(FATAL_ERROR "quenzel_add_macro_server(${target}): IDL and SOURCES are required")
    endif()
    get_filename_component(idl ${ARG_IDL} ABSOLUTE)
    set(tlb ${CMAKE_CURRENT_BINARY_DIR}/${target}.tlb)
    add_custom_command(OUTPUT ${tlb}
        COMMAND ${QUENZEL_WIDL} ${QUENZEL_WIDL_FLAGS} -o ${tlb} ${idl}
        DEPENDS ${idl} VERBATIM)
    set(typelib_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-typelib.rc)
    # Written only when its text changes, so that configuring again rebuilds nothing.
    file(CONFIGURE OUTPUT ${typelib_rc} CONTENT "1 TYPELIB \"${tlb}\"\n" @ONLY)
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
