# The real desktops Debian ships (XFCE, LXQt, KDE Plasma, GNOME), each started once under Xvfb
# with the real application binary in it; a desktop that is not installed or cannot start here
# is skipped with the reason. Heavy: run once, in the normal build only.
find_package(Qt6 6.4 REQUIRED COMPONENTS DBus Gui)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BRISKLET_DESKTOPS_XCB REQUIRED IMPORTED_TARGET xcb xcb-shape)
target_link_libraries(${BRISKLET_TEST} PRIVATE Qt6::DBus Qt6::Gui PkgConfig::BRISKLET_DESKTOPS_XCB)
add_dependencies(${BRISKLET_TEST} brisklet brisklet_keyreader)
target_compile_definitions(${BRISKLET_TEST} PRIVATE
    BRISKLET_EXECUTABLE="$<TARGET_FILE:brisklet>"
    BRISKLET_KEYREADER="$<TARGET_FILE:brisklet_keyreader>")
# A minute and more: left out of `ctest -LE stress` while developing, run by the test command.
set_tests_properties(${name} PROPERTIES TIMEOUT 900 LABELS "stress;desktops")
if(BRISKLET_SANITIZE)
    # The shells, not our code, are what takes the time here; the sanitizers watch our code in
    # every other test.
    set_tests_properties(${name} PROPERTIES DISABLED TRUE)
endif()
