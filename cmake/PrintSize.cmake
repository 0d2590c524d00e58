file(SIZE "${FILE}" size)
get_filename_component(name "${FILE}" NAME)
message(STATUS "${name}: ${size} bytes")
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "stub size: ${size} bytes (${FILE})")
