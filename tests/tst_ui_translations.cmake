# The same test on a German desktop: the language from LANGUAGE and LANG, as a session sets them.
add_test(NAME ui_translations_german_desktop COMMAND ${BRISKLET_TEST} followsTheDesktop)
set_tests_properties(ui_translations_german_desktop PROPERTIES
    ENVIRONMENT "${BRISKLET_TEST_ENVIRONMENT};BRISKLET_EXPECTED_LANGUAGE=de;LANGUAGE=de:en"
    ENVIRONMENT_MODIFICATION "${BRISKLET_TEST_UNSET};LANG=set:de_DE.UTF-8;LC_ALL=unset:")
