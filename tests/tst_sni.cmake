# Plays the panel of a StatusNotifierItem desktop on a private session bus and drives the real
# application binary through it; needs Xvfb and dbus-daemon (skipped without them).
find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)
target_link_libraries(${BRISKLET_TEST} PRIVATE Qt6::DBus)
add_dependencies(${BRISKLET_TEST} brisklet)
target_compile_definitions(${BRISKLET_TEST} PRIVATE BRISKLET_EXECUTABLE="$<TARGET_FILE:brisklet>")
# The desktop's notification service, played by the test on its bus.
target_sources(${BRISKLET_TEST} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/FakeNotificationServer.h)
