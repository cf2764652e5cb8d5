# Drives the real application binary and the real agents' CLIs from npm. The CLIs are installed
# once into a cache outside the build tree (kept between runs, builds and clones); the test's
# own HOME is the guard folder, so the cache's place is fixed here.
add_dependencies(${BRISKLET_TEST} brisklet)
if(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(brisklet_agents_cache "$ENV{XDG_CACHE_HOME}/brisklet-agents")
else()
    set(brisklet_agents_cache "$ENV{HOME}/.cache/brisklet-agents")
endif()
target_compile_definitions(${BRISKLET_TEST} PRIVATE
    BRISKLET_EXECUTABLE="$<TARGET_FILE:brisklet>"
    BRISKLET_AGENTS_CACHE="${brisklet_agents_cache}"
    BRISKLET_FAKE_MODEL="${CMAKE_CURRENT_SOURCE_DIR}/helpers/fakemodel.py")
# A first run downloads the CLIs (a few hundred megabytes).
set_tests_properties(${name} PROPERTIES TIMEOUT 900)
if(BRISKLET_SANITIZE)
    target_compile_definitions(${BRISKLET_TEST} PRIVATE BRISKLET_SANITIZED)
endif()
