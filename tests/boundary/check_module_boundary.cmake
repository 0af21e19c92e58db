# The boundary of one module of this tree, read from its file by the
# validator's file checks: every pe.* and declared.* check passes (none skipped,
# so the module's declared table was found and its bitmaps and version held to it),
# and the module imports exactly KERNEL32.dll and msvcrt.dll, the two
# libraries the toolchain links a module against.
#
#   cmake -DVALIDATOR=<gauge-validate> -DEMULATOR=<runner or empty> -DMODULE=<file.gau>
#         -P check_module_boundary.cmake
cmake_minimum_required(VERSION 3.25)
foreach(required VALIDATOR MODULE)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "check_module_boundary: -D${required}=... is missing")
    endif()
endforeach()

execute_process(COMMAND ${EMULATOR} ${VALIDATOR} --json ${MODULE} --only pe,declared
                OUTPUT_VARIABLE report ERROR_VARIABLE errors RESULT_VARIABLE exit_code)
string(JSON checks ERROR_VARIABLE not_json GET "${report}" modules 0 checks)
if(not_json)
    message(FATAL_ERROR "${MODULE}: the validator gave no report (exit ${exit_code}): ${errors}${report}")
endif()

set(failures "")
set(names "")
string(JSON count LENGTH "${checks}")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
    string(JSON name GET "${checks}" ${index} name)
    string(JSON status GET "${checks}" ${index} status)
    string(JSON said GET "${checks}" ${index} message)
    list(APPEND names ${name})
    if(NOT status STREQUAL "pass")
        string(JSON notes GET "${checks}" ${index} notes)
        string(APPEND failures "\n  ${name}: ${status}: ${said} ${notes}")
    endif()
    if(name STREQUAL "pe.imports")
        string(REPLACE ", " ";" imported "${said}")
        list(SORT imported)
        if(NOT imported STREQUAL "KERNEL32.dll;msvcrt.dll")
            string(APPEND failures "\n  imports ${said}, expected KERNEL32.dll and msvcrt.dll")
        endif()
    endif()
endforeach()
foreach(expected pe.format pe.exports pe.imports pe.bitmaps pe.unused_resources pe.version declared.resources)
    if(NOT expected IN_LIST names)
        string(APPEND failures "\n  ${expected} is missing from the report")
    endif()
endforeach()
if(NOT exit_code EQUAL 0)
    string(APPEND failures "\n  the validator ended with ${exit_code}")
endif()
if(failures)
    message(FATAL_ERROR "${MODULE}:${failures}")
endif()
message(STATUS "${MODULE}: boundary ok (${count} file checks)")
