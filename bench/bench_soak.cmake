# The soak runs the interface's controllers in its own process, on a clock and timeline it moves.
target_link_libraries(${BRISKLET_BENCH} PRIVATE brisklet_ui)
target_include_directories(${BRISKLET_BENCH} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
