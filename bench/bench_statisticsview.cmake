# The statistics window's redraw is a widget benchmark: it needs the interface library.
target_link_libraries(${BRISKLET_BENCH} PRIVATE brisklet_statistics_view)
