add_executable(brisklet_savechild ${CMAKE_CURRENT_SOURCE_DIR}/helpers/savechild.cpp)
target_link_libraries(brisklet_savechild PRIVATE brisklet_core)
add_dependencies(${BRISKLET_TEST} brisklet_savechild)
target_compile_definitions(${BRISKLET_TEST} PRIVATE
    BRISKLET_SAVECHILD="$<TARGET_FILE:brisklet_savechild>")
