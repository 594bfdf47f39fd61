# A cross toolchain as most are written: packages, too, are looked for only
# below the find root, so -DCMAKE_PREFIX_PATH alone does not reach an install
# elsewhere.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/i686-w64-mingw32.cmake)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
