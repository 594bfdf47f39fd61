# What both gcc toolchain files share: Debian's mingw-w64 gcc with the posix
# thread model, which GoogleTest needs for std::mutex. The including file
# sets quenzel_triple and quenzel_processor.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${quenzel_processor})
set(CMAKE_C_COMPILER ${quenzel_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${quenzel_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${quenzel_triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${quenzel_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
