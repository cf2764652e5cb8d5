# The view itself, linked directly rather than through the statistics module.
target_link_libraries(${BRISKLET_TEST} PRIVATE brisklet_statistics_view)
