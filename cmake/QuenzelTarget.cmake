# What differs between the 32-bit library and its 64-bit twin, decided by the
# toolchain's pointer size: the tools' prefix, the type libraries' form, the
# import library's machine, the package's name and the Wine prefix's kind.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QUENZEL_BITS 64)
    set(QUENZEL_TRIPLE x86_64-w64-mingw32)
    set(QUENZEL_WIDL_FLAGS -m64 -t -I/usr/include/wine/wine/windows
        -L/usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
    set(QUENZEL_DLLTOOL_MACHINE i386:x86-64)
    set(QUENZEL_MSVC_TARGET x86_64-pc-windows-msvc)
    set(QUENZEL_PACKAGE_SYSTEM win64)
    set(QUENZEL_PE_FORMAT "PE32+, x86-64")
    set(QUENZEL_MSVC_PROMPT x64)
    set(QUENZEL_WINE_ARCH win64)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(QUENZEL_BITS 32)
    set(QUENZEL_TRIPLE i686-w64-mingw32)
    set(QUENZEL_WIDL_FLAGS -m32 -t -I/usr/include/wine/wine/windows
        -L/usr/lib/i386-linux-gnu/wine/i386-windows)
    set(QUENZEL_DLLTOOL_MACHINE i386)
    set(QUENZEL_MSVC_TARGET i686-pc-windows-msvc)
    set(QUENZEL_PACKAGE_SYSTEM win32)
    set(QUENZEL_PE_FORMAT "PE32, i386")
    set(QUENZEL_MSVC_PROMPT x86)
    set(QUENZEL_WINE_ARCH win32)
endif()
