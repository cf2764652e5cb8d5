# The notification service the test plays is a header of its own, which moc must see.
target_sources(${BRISKLET_TEST} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/FakeNotificationServer.h)
