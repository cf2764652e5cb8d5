/*
 * Checks how the Qt platform plugin is picked from four environment values, and whether those
 * values point to a graphical session. The table tests pass the values in directly, so a row can
 * describe any desktop without touching the process. Only the test of apply() works on the real
 * environment: it sets the variables first, calls apply(), then reads the result back, and it
 * leaves its last values in place.
 */
#include "app/PlatformChoice.h"

#include <QTest>

class PlatformChoiceTest : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void applySetsTheVariableOnlyWhenChosen();
    void graphicalSession_data();
    void graphicalSession();
};

// The rows add up to one rule: "xcb" is chosen when there is a Wayland sign (a socket or the
// session type), DISPLAY is set, and no platform has been named. Otherwise the choice stays with
// Qt.
void PlatformChoiceTest::choice_data()
{
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("qtPlatform");
    QTest::addColumn<QByteArray>("expected"); // empty: Qt decides

    QTest::newRow("wayland socket with XWayland")
        << QByteArray("wayland-0") << QByteArray("") << QByteArray(":0") << QByteArray("")
        << QByteArray("xcb");
    QTest::newRow("wayland session type with XWayland")
        << QByteArray("") << QByteArray("wayland") << QByteArray(":1") << QByteArray("")
        << QByteArray("xcb");
    // The session type is compared without regard to case.
    QTest::newRow("session type in capitals")
        << QByteArray("") << QByteArray("Wayland") << QByteArray(":0") << QByteArray("")
        << QByteArray("xcb");
    QTest::newRow("both wayland signs") << QByteArray("wayland-1") << QByteArray("wayland")
                                        << QByteArray(":0") << QByteArray("") << QByteArray("xcb");
    // Without DISPLAY there is no X server for xcb to connect to, so forcing it would keep the app
    // from starting.
    QTest::newRow("wayland without XWayland") << QByteArray("wayland-0") << QByteArray("wayland")
                                              << QByteArray("") << QByteArray("") << QByteArray("");
    // A platform that is already named wins, whatever the session looks like.
    QTest::newRow("user chose wayland")
        << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray(":0")
        << QByteArray("wayland") << QByteArray("");
    QTest::newRow("user chose offscreen")
        << QByteArray("wayland-0") << QByteArray("") << QByteArray(":0") << QByteArray("offscreen")
        << QByteArray("");
    QTest::newRow("blank choice counts as none")
        << QByteArray("wayland-0") << QByteArray("") << QByteArray(":0") << QByteArray(" ")
        << QByteArray("xcb");
    // DISPLAY alone is no reason to step in; it takes a Wayland sign as well.
    QTest::newRow("X11 session") << QByteArray("") << QByteArray("x11") << QByteArray(":0")
                                 << QByteArray("") << QByteArray("");
    QTest::newRow("tty session") << QByteArray("") << QByteArray("tty") << QByteArray("")
                                 << QByteArray("") << QByteArray("");
    QTest::newRow("nothing set") << QByteArray("") << QByteArray("") << QByteArray("")
                                 << QByteArray("") << QByteArray("");
}

void PlatformChoiceTest::choice()
{
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, qtPlatform);
    QFETCH(QByteArray, expected);

    const std::optional<QByteArray> platform =
        PlatformChoice::platformFor({waylandDisplay, sessionType, display, qtPlatform});
    QCOMPARE(platform.value_or(QByteArray()), expected);
}

void PlatformChoiceTest::applySetsTheVariableOnlyWhenChosen()
{
    // Cleared first because a test runner may have set it, for instance to "offscreen", and
    // apply() would then leave it alone.
    qunsetenv("QT_QPA_PLATFORM");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    qputenv("DISPLAY", ":0");
    QCOMPARE(PlatformChoice::apply(), std::optional<QByteArray>("xcb"));
    // The return value only reports the choice; Qt reads the variable. In an application apply()
    // must therefore run before the QGuiApplication is constructed.
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));

    // Replaces the "xcb" that apply() has just written, so this half starts from a platform named
    // from outside. It must come back unchanged.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCOMPARE(PlatformChoice::apply(), std::nullopt);
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
}

// A Wayland socket, DISPLAY or a named platform is each enough for true. The session type alone is
// not.
void PlatformChoiceTest::graphicalSession_data()
{
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("qtPlatform");
    QTest::addColumn<bool>("expected");

    QTest::newRow("X11") << QByteArray() << QByteArray("x11") << QByteArray(":0") << QByteArray()
                         << true;
    QTest::newRow("Wayland") << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray()
                             << QByteArray() << true;
    QTest::newRow("offscreen named")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray("offscreen") << true;
    // The name isn't checked against a list; any text that isn't blank counts.
    QTest::newRow("any platform named")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray("vnc") << true;
    QTest::newRow("ssh login") << QByteArray() << QByteArray("tty") << QByteArray() << QByteArray()
                               << false;
    // The type only describes the login. Without a socket or DISPLAY there is nothing to connect
    // to.
    QTest::newRow("wayland session type without a socket")
        << QByteArray() << QByteArray("wayland") << QByteArray() << QByteArray() << false;
    QTest::newRow("blank platform")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray("  ") << false;
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << QByteArray()
                                 << false;
}

void PlatformChoiceTest::graphicalSession()
{
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, qtPlatform);
    QFETCH(bool, expected);

    QCOMPARE(
        PlatformChoice::hasGraphicalSession({waylandDisplay, sessionType, display, qtPlatform}),
        expected);
}

// Runs on a QCoreApplication, which loads no platform plugin. The tests need no display, and
// changing QT_QPA_PLATFORM doesn't affect the run itself.
QTEST_GUILESS_MAIN(PlatformChoiceTest)
#include "tst_platformchoice.moc"
