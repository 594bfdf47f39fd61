# The 32-bit fault guard's object, as the assembler left it: an assembler that
# registers the handler for SafeSEH (clang's) lists exactly
# quenzel_guard_handler in .sxdata and sets bit 0 of @feat.00; one that cannot
# (GNU as) leaves @feat.00 out, so that a linker asked for a SafeSEH table
# refuses the object instead of building a table without the handler.
#   cmake -DOBJDUMP=... -DOBJECT=... -DREGISTERS=ON|OFF -P CheckGuardRegistration.cmake
execute_process(COMMAND ${OBJDUMP} -t ${OBJECT} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -t ${OBJECT} failed")
endif()
# [ 14](sec  1)(fl 0x00)(ty   20)(scl   3) (nx 0) 0x00000040 quenzel_guard_handler
set(entry "\\[ *([0-9]+)\\]\\(sec +(-?[0-9]+)\\)[^\n]* 0x([0-9a-f]+) ")
string(REGEX MATCH "${entry}quenzel_guard_handler\n" handler "${symbols}")
if(NOT handler)
    message(FATAL_ERROR "no quenzel_guard_handler in ${OBJECT}")
endif()
set(handler_index ${CMAKE_MATCH_1})
string(REGEX MATCH "${entry}@feat\\.00\n" feature "${symbols}")
set(feature_value ${CMAKE_MATCH_3})

execute_process(COMMAND ${OBJDUMP} -s -j .sxdata ${OBJECT} OUTPUT_VARIABLE sxdata ERROR_QUIET)
# " 0000 0e000000" : symbol indices, 32-bit little-endian words.
set(registered "")
string(REGEX MATCHALL "\n [0-9a-f]+ ([0-9a-f]+ ?)+" lines "${sxdata}")
foreach(line ${lines})
    string(REGEX REPLACE "^\n [0-9a-f]+ " "" words "${line}")
    string(REGEX MATCHALL "[0-9a-f]+" words "${words}")
    foreach(word ${words})
        string(SUBSTRING ${word} 0 2 b0)
        string(SUBSTRING ${word} 2 2 b1)
        string(SUBSTRING ${word} 4 2 b2)
        string(SUBSTRING ${word} 6 2 b3)
        math(EXPR index "0x${b3}${b2}${b1}${b0}")
        list(APPEND registered ${index})
    endforeach()
endforeach()

if(REGISTERS)
    if(NOT feature OR NOT feature_value MATCHES "1$")
        message(FATAL_ERROR "@feat.00 is missing or has no bit 0 in ${OBJECT}")
    endif()
    if(NOT registered STREQUAL handler_index)
        message(FATAL_ERROR "the .sxdata of ${OBJECT} lists symbols '${registered}', "
                            "not quenzel_guard_handler (${handler_index}) alone")
    endif()
    message(STATUS "quenzel_guard_handler (symbol ${handler_index}) registered; @feat.00 = 0x${feature_value}")
else()
    if(feature)
        message(FATAL_ERROR "${OBJECT} sets @feat.00 without registering its handler")
    endif()
    message(STATUS "no SafeSEH registration and no @feat.00 claim")
endif()
