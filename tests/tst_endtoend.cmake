# Drives the real application binary: it must be built first, and the test finds it by path.
add_dependencies(${BRISKLET_TEST} brisklet)
target_compile_definitions(${BRISKLET_TEST} PRIVATE BRISKLET_EXECUTABLE="$<TARGET_FILE:brisklet>")
