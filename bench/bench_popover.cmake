# The popover benchmark measures in its own process (the popover's first paint, linking the
# interface library) and on the real application next to the floor program of bench_idle.
target_link_libraries(${BRISKLET_BENCH} PRIVATE brisklet_ui)
add_dependencies(${BRISKLET_BENCH} brisklet brisklet_statistics brisklet_floor)
target_compile_definitions(${BRISKLET_BENCH} PRIVATE
    BRISKLET_EXECUTABLE="$<TARGET_FILE:brisklet>"
    BRISKLET_FLOOR_EXECUTABLE="$<TARGET_FILE:brisklet_floor>")
target_include_directories(${BRISKLET_BENCH} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# Closes the windows it opened in the real application as a window manager would.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(${BRISKLET_BENCH} PRIVATE PkgConfig::BENCH_XCB)
