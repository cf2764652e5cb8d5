# A program of its own whose window holds the keyboard while the test clicks the card.
add_executable(brisklet_keyreader ${CMAKE_CURRENT_SOURCE_DIR}/helpers/keyreader.cpp)
target_link_libraries(brisklet_keyreader PRIVATE Qt6::Widgets)
add_dependencies(${BRISKLET_TEST} brisklet_keyreader)
target_compile_definitions(${BRISKLET_TEST} PRIVATE
    BRISKLET_KEYREADER="$<TARGET_FILE:brisklet_keyreader>")
