#include "FakeClock.h"
#include "SilentOutput.h"
#include "app/AgentReconnectOffer.h"
#include "app/AppDelegate.h"
#include "app/ApplicationMode.h"
#include "app/OnboardingWindowController.h"
#include "app/SettingsWindowController.h"
#include "app/StatisticsWindowController.h"
#include "app/StatusItemController.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

// The delegate's window wiring, driven through the tray menu as a user does: "Settings" and
// "Statistics" open one window each however often they are chosen, and the menu carries the
// hidden "Reconnect agents".

namespace {

QAction *menuAction(QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

class WindowWiringTest : public QObject
{
    Q_OBJECT

private slots:
    void trayMenuOpensOneWindowEach();
};

void WindowWiringTest::trayMenuOpensOneWindowEach()
{
    QTemporaryDir dir;
    FakeClock clock;
    SilentOutput sound;
    AppDelegate delegate({dir.filePath("Brisklet"), dir.filePath("home"), clock,
                          QTimeZone(QByteArrayLiteral("UTC")), sound});
    delegate.applicationDidFinishLaunching();
    // A first launch opens the onboarding; the windows asked for below come on top of it.
    ApplicationMode &mode = *delegate.applicationMode();
    QMenu &menu = delegate.statusItemController()->menu();

    QAction *settings = menuAction(menu, "Settings");
    QVERIFY(settings);
    QVERIFY(!delegate.settingsWindowController()->window());
    settings->trigger();
    QMainWindow *window = delegate.settingsWindowController()->window();
    QVERIFY(window && window->isVisible());
    QCOMPARE(mode.mode(), ApplicationMode::Mode::regular);
    window->close();
    QCOMPARE(mode.mode(), ApplicationMode::Mode::accessory);
    settings->trigger();
    settings->trigger();
    QCOMPARE(delegate.settingsWindowController()->window(), window);
    QVERIFY(window->isVisible());

    QAction *statistics = menuAction(menu, "Statistics");
    QVERIFY(statistics);
    statistics->trigger();
    QWidget *statisticsWindow = delegate.statisticsWindowController()->window();
    QVERIFY(statisticsWindow && statisticsWindow->isVisible());
    QCOMPARE(statisticsWindow->windowTitle(), QStringLiteral("Brisklet Statistics"));
    statistics->trigger();
    QCOMPARE(delegate.statisticsWindowController()->window(), statisticsWindow);

    // Nothing was installed yet: the reconnect is in the menu, out of sight.
    QAction *reconnect = menuAction(menu, "Reconnect agents");
    QVERIFY(reconnect);
    QCOMPARE(reconnect, delegate.reconnectOffer()->action());
    QVERIFY(!reconnect->isVisible());

    delegate.applicationWillTerminate();
}

QTEST_MAIN(WindowWiringTest)
#include "tst_ui_windowwiring.moc"
