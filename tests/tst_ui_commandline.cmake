# Runs the program itself for what it prints before any window exists.
add_dependencies(${BRISKLET_TEST} brisklet)
target_compile_definitions(${BRISKLET_TEST} PRIVATE BRISKLET_EXECUTABLE="$<TARGET_FILE:brisklet>")
