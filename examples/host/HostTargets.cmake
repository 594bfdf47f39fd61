# The reference host, quenzel-host.exe, with its own engine (tarnhold.dll) and
# control library (control.dll), all three into QUENZEL_HOST_FOLDER, linked
# against QUENZEL_HOST_LIBRARY (the library's target) and compiled with
# QUENZEL_HOST_INCLUDE_DIRS (the folders of quenzel.h and Handles.h). Shared by
# the project's own build and by the host's standalone CMakeLists.txt of the
# installed tree; each puts quenzel.dll and quenzel.drx beside the host itself.
set(QUENZEL_HOST_RUNTIME -static -static-libgcc -static-libstdc++)

add_library(quenzel_host_engine SHARED engine/ReferenceEngine.cpp engine/tarnhold.def)
add_library(quenzel_host_control SHARED control/ReferenceControl.cpp)
set_target_properties(quenzel_host_engine PROPERTIES OUTPUT_NAME tarnhold)
set_target_properties(quenzel_host_control PROPERTIES OUTPUT_NAME control)
foreach(target quenzel_host_engine quenzel_host_control)
    set_target_properties(${target} PROPERTIES PREFIX ""
        RUNTIME_OUTPUT_DIRECTORY ${QUENZEL_HOST_FOLDER}
        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/host)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE ole32)
    target_link_options(${target} PRIVATE ${QUENZEL_HOST_RUNTIME})
endforeach()

add_executable(quenzel_host WIN32
    HostMain.cpp
    CommandLine.cpp
    Settings.cpp
    MacroLibrary.cpp
    Automation.cpp
    CommandBar.cpp
    MainWindow.cpp
    AddInsDialog.cpp
    HelpDialog.cpp
    ListView.cpp
    Screenshot.cpp
    QuenzelHost.rc)
set_target_properties(quenzel_host PROPERTIES OUTPUT_NAME quenzel-host
    RUNTIME_OUTPUT_DIRECTORY ${QUENZEL_HOST_FOLDER})
target_include_directories(quenzel_host PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${QUENZEL_HOST_INCLUDE_DIRS})
target_link_libraries(quenzel_host PRIVATE ${QUENZEL_HOST_LIBRARY} comctl32 ole32 oleaut32 uuid
    gdi32 user32)
target_link_options(quenzel_host PRIVATE ${QUENZEL_HOST_RUNTIME})
add_dependencies(quenzel_host quenzel_host_engine quenzel_host_control)
