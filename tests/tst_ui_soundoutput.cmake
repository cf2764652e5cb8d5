# Loads the sound module the way the application does, from where the build puts it.
add_dependencies(${BRISKLET_TEST} brisklet_sound)
target_compile_definitions(${BRISKLET_TEST} PRIVATE
    BRISKLET_SOUND_MODULE_DIR="$<TARGET_FILE_DIR:brisklet_sound>")
