# Writes the dynamic list of what a module takes from the program: every symbol the module
# leaves undefined (the linker exports those of them that the program defines, and ignores the
# rest). Run as: cmake -DNM=... -DMODULE=... -DOUTPUT=... -P ModuleExports.cmake
execute_process(COMMAND ${NM} -D --undefined-only ${MODULE} OUTPUT_VARIABLE symbols
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
string(REGEX MATCHALL "U [^\n@]+" symbols "${symbols}")
set(list "{\n")
foreach(symbol ${symbols})
    string(SUBSTRING "${symbol}" 2 -1 name)
    string(APPEND list "  \"${name}\";\n")
endforeach()
string(APPEND list "};\n")
# Unchanged content keeps its time stamp, so the program is not relinked for nothing.
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${list}" @ONLY)
