# The sample macro server built on its own from an installed quenzel, as a
# macro author starts one (installed as the sample's CMakeLists.txt):
#   cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=<mingw-w64 toolchain file>
#         -Dquenzel_DIR=<quenzel>/lib/cmake/quenzel
#   cmake --build build
# quenzel-sample.dll and quenzel-sample.drx land in build/; copy the .drx
# beside the host's quenzel.dll, register the .dll with
# <quenzel>/inspector/quenzel-info.exe register, and look at it with inspect.
cmake_minimum_required(VERSION 3.20)
project(quenzel_sample LANGUAGES C CXX RC)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)

find_package(quenzel 1.0 REQUIRED)
include(${quenzel_MACRO_CMAKE})
set(QUENZEL_SAMPLE_FOLDER ${CMAKE_CURRENT_BINARY_DIR})
set(QUENZEL_SAMPLE_TEXTS_FOLDER ${CMAKE_CURRENT_BINARY_DIR})
include(SampleTargets.cmake)
