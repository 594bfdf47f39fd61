# quenzel_installed_files(<variable> <source folder> <x86|x64>): the files of
# an installed tree, relative to its root and sorted: what a host takes, then
# the macro author's kit, whose guides and example sources are the source tree's.
function(quenzel_installed_files variable source arch)
    set(files
        README.txt
        bin/quenzel.dll
        bin/quenzel.dll.debug
        bin/quenzel.drx
        include/quenzel.h
        inspector/control.dll
        inspector/quenzel-info.exe
        inspector/quenzel.dll
        inspector/quenzel.drx
        inspector/tarnhold.dll
        lib/cmake/quenzel/QuenzelMacro.cmake
        lib/cmake/quenzel/quenzelConfig.cmake
        lib/cmake/quenzel/quenzelConfigVersion.cmake
        lib/libquenzel-${arch}.dll.a
        lib/quenzel-${arch}.lib
        share/doc/quenzel/hosts.md
        share/doc/quenzel/macros.md
        share/doc/quenzel/quenzel-info.schema.json
        share/quenzel/cmake/i686-w64-mingw32.cmake
        share/quenzel/cmake/mingw-gcc.cmake
        share/quenzel/cmake/x86_64-w64-mingw32.cmake
        share/quenzel/examples/host/CMakeLists.txt
        share/quenzel/examples/host/Handles.h
        share/quenzel/examples/sample/CMakeLists.txt)
    file(GLOB_RECURSE host RELATIVE ${source}/examples/host ${source}/examples/host/*)
    list(REMOVE_ITEM host CMakeLists.txt Standalone.cmake)
    list(TRANSFORM host PREPEND share/quenzel/examples/host/)
    file(GLOB sample RELATIVE ${source}/examples/sample ${source}/examples/sample/*.*
         ${source}/examples/sample/images/*.bmp)
    list(REMOVE_ITEM sample CMakeLists.txt Standalone.cmake)
    list(TRANSFORM sample PREPEND share/quenzel/examples/sample/)
    list(APPEND files ${host} ${sample})
    list(SORT files)
    set(${variable} ${files} PARENT_SCOPE)
endfunction()
