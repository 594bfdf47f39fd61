# The reference host built on its own from an installed quenzel (installed as
# the host's CMakeLists.txt):
#   cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=<mingw-w64 toolchain file>
#         -Dquenzel_DIR=<quenzel>/lib/cmake/quenzel
#   cmake --build build
# build/host/ then holds quenzel-host.exe, its tarnhold.dll and control.dll,
# and quenzel.dll and quenzel.drx beside them. Its options: --add PROGID (a
# registered command onto the toolbar), --settings FILE, --large | --small,
# --colour | --monochrome, --hover N, --screenshot FILE (saves its window and exits).
cmake_minimum_required(VERSION 3.20)
project(quenzel_host LANGUAGES C CXX RC)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
add_compile_definitions(_WIN32_WINNT=0x0601)

find_package(quenzel 1.0 REQUIRED)
set(QUENZEL_HOST_FOLDER ${CMAKE_CURRENT_BINARY_DIR}/host)
set(QUENZEL_HOST_LIBRARY quenzel::quenzel)
set(QUENZEL_HOST_INCLUDE_DIRS "")
include(HostTargets.cmake)
quenzel_copy_runtime(quenzel_host)
