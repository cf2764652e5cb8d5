# PlatformChoice lives with the application shell.
target_link_libraries(${BRISKLET_TEST} PRIVATE brisklet_ui)
