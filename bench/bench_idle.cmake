# The idle benchmark runs the real application next to a floor program built here: a bare Qt
# Widgets program with a tray icon and a loopback listener.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
add_executable(brisklet_floor ${CMAKE_CURRENT_SOURCE_DIR}/floor/floor.cpp)
target_link_libraries(brisklet_floor PRIVATE Qt6::Widgets Qt6::Network)
add_dependencies(${BRISKLET_BENCH} brisklet brisklet_statistics brisklet_floor)
target_compile_definitions(${BRISKLET_BENCH} PRIVATE
    BRISKLET_EXECUTABLE="$<TARGET_FILE:brisklet>"
    BRISKLET_FLOOR_EXECUTABLE="$<TARGET_FILE:brisklet_floor>")
# The plain loopback client the server's tests use.
target_include_directories(${BRISKLET_BENCH} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
