# Opens the window through the statistics module, as the program does: the module takes the
# store and the components from this program, which exports them as the program does.
add_dependencies(${BRISKLET_TEST} brisklet_statistics)
set_target_properties(${BRISKLET_TEST} PROPERTIES ENABLE_EXPORTS ON)
target_compile_definitions(${BRISKLET_TEST} PRIVATE
    BRISKLET_STATISTICS_MODULE_DIR="$<TARGET_FILE_DIR:brisklet_statistics>")
