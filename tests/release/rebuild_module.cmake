# cmake -DTREE=<build tree> -DTARGET=<module target> -DMODULE=<its file>
#       -DOBJECTS=<its object files, '|' between> -DSCRATCH=<folder> -P rebuild_module.cmake
#
# Keeps the module as built, removes it with its own objects, builds the
# target again and compares the two files byte for byte. On a difference
# both files stay in SCRATCH and the first differing offsets are named.
string(REPLACE "|" ";" objects "${OBJECTS}")
if(NOT EXISTS "${MODULE}" OR objects STREQUAL "")
    message(FATAL_ERROR "rebuild_module: ${MODULE} or its objects are missing; build the tree first")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
get_filename_component(module_name "${MODULE}" NAME)
set(first "${SCRATCH}/first-${module_name}")
set(second "${SCRATCH}/second-${module_name}")
file(COPY_FILE "${MODULE}" "${first}")
file(REMOVE "${MODULE}" ${objects})
# Time stamps count seconds: the second build starts in another second.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.2)
execute_process(COMMAND ${CMAKE_COMMAND} --build "${TREE}" --target "${TARGET}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "rebuild_module: building ${TARGET} again failed:\n${output}")
endif()
file(COPY_FILE "${MODULE}" "${second}")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${first}" "${second}" RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
    execute_process(COMMAND cmp -l "${first}" "${second}" OUTPUT_VARIABLE offsets ERROR_QUIET)
    string(SUBSTRING "${offsets}" 0 400 offsets)
    message(FATAL_ERROR "rebuild_module: ${module_name} differs between two builds of the same sources "
                        "(kept in ${SCRATCH}); first differing bytes (offset, octal values):\n${offsets}")
endif()
message(STATUS "${module_name}: two builds, the same bytes")
file(REMOVE_RECURSE "${SCRATCH}")
