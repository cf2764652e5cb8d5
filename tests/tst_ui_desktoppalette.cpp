/*
 * Drives DesktopPalette with made-up desktop names and settings, then checks the palette the
 * application ends up with. A test builds the object from a list of desktop names and three
 * readers (colour scheme, theme name, path of an LXQt config), calls refresh() and reads
 * QApplication::palette() back. That palette is global and outlives a test, so init() puts a light
 * one in place first. The last test changes what its reader answers between refreshes, to follow
 * the way to dark and back again.
 */
#include "views/components/DesktopPalette.h"
#include "views/components/Theme.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// What each desktop's own style setting makes of the application palette, read through readers
// the test hands in.

namespace {

QPalette lightPalette()
{
    // Qt works out the remaining roles from this one colour; the text is then fixed to black, so
    // the palette is plainly light.
    QPalette palette(QColor(0xef, 0xef, 0xef));
    palette.setColor(QPalette::WindowText, Qt::black);
    return palette;
}

} // namespace

class TestDesktopPalette : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each row of a table.
    void init();
    void followsTheRunningDesktop_data();
    void followsTheRunningDesktop();
    void lxqtColours();
    void backToTheDesktopsOwn();

private:
    QTemporaryDir m_folder;
    // Writes the same file each time, so a path from an earlier call shows the newest text: use
    // one config before asking for the next. The file is closed, and so flushed, when the function
    // returns.
    QString lxqtConfig(const QByteArray &text)
    {
        const QString path = m_folder.filePath(QStringLiteral("lxqt.conf"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        return path;
    }
};

void TestDesktopPalette::init()
{
    // Without this, the dark palette left by one row would make a following light row fail. It
    // must be in place before refresh(), as it is also the palette backToTheDesktopsOwn() expects
    // to return.
    QApplication::setPalette(lightPalette());
}

void TestDesktopPalette::followsTheRunningDesktop_data()
{
    QTest::addColumn<QString>("desktop");
    // The scheme carries its single quotes inside the string, the way gsettings prints a string
    // value.
    QTest::addColumn<QString>("colorScheme");
    QTest::addColumn<QString>("themeName");
    QTest::addColumn<bool>("dark");
    QTest::newRow("GNOME dark") << "GNOME"
                                << "'prefer-dark'"
                                << "" << true;
    QTest::newRow("GNOME default") << "GNOME"
                                   << "'default'"
                                   << "" << false;
    QTest::newRow("GNOME without gsettings") << "GNOME"
                                             << ""
                                             << "" << false;
    // The name is split at the colon into "ubuntu" and "GNOME"; one matching entry has to be
    // enough.
    QTest::newRow("GNOME under its Ubuntu name") << "ubuntu:GNOME"
                                                 << "'prefer-dark'"
                                                 << "" << true;
    // GNOME's setting stays on the account while another desktop runs.
    QTest::newRow("GNOME's setting under XFCE") << "XFCE"
                                                << "'prefer-dark'"
                                                << "" << false;
    QTest::newRow("XFCE Adwaita-dark") << "XFCE"
                                       << ""
                                       << "Adwaita-dark" << true;
    QTest::newRow("XFCE Greybird-dark") << "XFCE"
                                        << ""
                                        << "Greybird-dark" << true;
    QTest::newRow("XFCE Greybird") << "XFCE"
                                   << ""
                                   << "Greybird" << false;
    // "Darkness" contains the word but has no "-dark" ending, so a plain search for "dark" in the
    // name would fail this row.
    QTest::newRow("XFCE a theme named Darkness") << "XFCE"
                                                 << ""
                                                 << "Darkness" << false;
    QTest::newRow("XFCE's setting under GNOME") << "GNOME"
                                                << ""
                                                << "Adwaita-dark" << false;
    // An empty name splits into an empty list. Both settings say dark here, yet neither may count.
    QTest::newRow("no desktop") << ""
                                << "'prefer-dark'"
                                << "Adwaita-dark" << false;
}

void TestDesktopPalette::followsTheRunningDesktop()
{
    QFETCH(QString, desktop);
    QFETCH(QString, colorScheme);
    QFETCH(QString, themeName);
    QFETCH(bool, dark);
    DesktopPalette palette(desktop.split(u':', Qt::SkipEmptyParts),
                           {[=] { return colorScheme; }, [=] { return themeName; }, {}});
    palette.refresh();
    QCOMPARE(Theme::isDark(QApplication::palette()), dark);
    // A palette that is dark already (Qt read the desktop's colours itself) is left alone.
    QVERIFY(!palette.wanted(DesktopPalette::darkPalette()));
}

void TestDesktopPalette::lxqtColours()
{
    const QString path = lxqtConfig("[General]\ntheme=dark\n\n[Palette]\nwindow_color=#232323\n"
                                    "window_text_color=#e1e6e6\nbase_color=#282828\n"
                                    "text_color=#b8b8b8\nhighlight_color=#640b0c\n");
    // The third reader hands over the path of the config, not its text; the first two are left
    // empty.
    DesktopPalette palette({QStringLiteral("LXQt")}, {{}, {}, [=] { return path; }});
    palette.refresh();
    const QPalette applied = QApplication::palette();
    QCOMPARE(applied.color(QPalette::Window), QColor(0x23, 0x23, 0x23));
    // Asks for the inactive group, so a colour set for active windows alone would not pass.
    QCOMPARE(applied.color(QPalette::Inactive, QPalette::WindowText), QColor(0xe1, 0xe6, 0xe6));
    QCOMPARE(applied.color(QPalette::Base), QColor(0x28, 0x28, 0x28));
    QCOMPARE(applied.color(QPalette::Highlight), QColor(0x64, 0x0b, 0x0c));
    QVERIFY(Theme::isDark(applied));
    // Only LXQt's palette counts: its panel theme alone, or a broken colour, changes nothing.
    QVERIFY(!DesktopPalette::lxqtPalette(lxqtConfig("[General]\ntheme=dark\n")));
    QVERIFY(!DesktopPalette::lxqtPalette(lxqtConfig("[Palette]\nwindow_color=nonsense\n")));
    QVERIFY(!DesktopPalette::lxqtPalette(m_folder.filePath(QStringLiteral("missing.conf"))));
}

void TestDesktopPalette::backToTheDesktopsOwn()
{
    QString colorScheme = QStringLiteral("'prefer-dark'");
    // Captured by reference, so each refresh() sees the value the test assigned last.
    DesktopPalette palette({QStringLiteral("GNOME")}, {[&] { return colorScheme; }, {}, {}});
    palette.refresh();
    QVERIFY(Theme::isDark(QApplication::palette()));
    colorScheme = QStringLiteral("'default'");
    palette.refresh();
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             lightPalette().color(QPalette::Window));
    // Asking again for dark while dark leaves Qt's palette to come back to.
    colorScheme = QStringLiteral("'prefer-dark'");
    palette.refresh();
    palette.refresh();
    colorScheme.clear();
    // An empty answer must lead back to the light palette just as 'default' did.
    palette.refresh();
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             lightPalette().color(QPalette::Window));
}

// Makes a full QApplication, which setPalette() and palette() need.
QTEST_MAIN(TestDesktopPalette)
#include "tst_ui_desktoppalette.moc"
