# Installs the build into a temporary prefix and packs it as cpack does: everything it installs
# must be built first.
add_dependencies(${BRISKLET_TEST} brisklet brisklet_sound brisklet_statistics)
target_compile_definitions(${BRISKLET_TEST} PRIVATE
    BRISKLET_CMAKE="${CMAKE_COMMAND}"
    BRISKLET_CPACK="${CMAKE_CPACK_COMMAND}"
    BRISKLET_METAINFO="${PROJECT_BINARY_DIR}/packaging/com.brisklet.Brisklet.metainfo.xml")
