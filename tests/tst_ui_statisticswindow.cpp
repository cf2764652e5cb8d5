#include "FakeClock.h"
#include "SilentOutput.h"
#include "app/AppDelegate.h"
#include "app/PluginModule.h"
#include "app/StatisticsWindowController.h"
#include "engine/TriggerEngine.h"
#include "model/Store.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// Whether a library whose file name contains the text is mapped into this process.
bool isMapped(const QByteArray &library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace

// The statistics window as the delegate builds it, from the statistics module: the view on the
// application's store and agent counts, redrawn while open and left alone while closed.

class StatisticsWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void showsTheStatisticsOfTheRunningApplication();
    void withoutTheModuleShowsAPlaceholder();
};

void StatisticsWindowTest::showsTheStatisticsOfTheRunningApplication()
{
    QTemporaryDir dir;
    FakeClock clock(QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC));
    SilentOutput sound;
    PluginModule module(QStringLiteral("brisklet-statistics.so"),
                        {QStringLiteral(BRISKLET_STATISTICS_MODULE_DIR)});
    AppDelegate delegate({dir.filePath(QStringLiteral("Brisklet")),
                          dir.filePath(QStringLiteral("home")),
                          clock,
                          QTimeZone(QByteArrayLiteral("UTC")),
                          sound,
                          {},
                          {},
                          &module});
    delegate.applicationDidFinishLaunching();
    StatisticsWindowController &controller = *delegate.statisticsWindowController();
    QVERIFY(!controller.window());
    // The charts come with the window, not with the launch.
    QVERIFY(!module.isLoaded());
    QVERIFY(!isMapped("libQt6Charts"));

    delegate.openStatistics();
    QVERIFY(module.isLoaded());
    QVERIFY(isMapped("libQt6Charts"));
    QWidget *view = controller.content();
    QVERIFY(view);
    QCOMPARE(view->metaObject()->className(), "StatisticsView");
    QVERIFY(view->isVisible());
    const auto redrawCount = [view] { return view->property("redrawCount").toInt(); };
    auto text = [&](const char *name) { return view->findChild<QLabel *>(name)->text(); };
    QCOMPARE(text("hitRate"), QStringLiteral("0% of tracked days hit every goal"));

    // A nudge answered while the window is open shows at once, the agent figures included.
    delegate.engine()->handleAgentStart();
    delegate.engine()->validate();
    QCOMPARE(text("todayValue"), QStringLiteral("25%"));
    QCOMPARE(text("nudgesAnsweredValue"), QStringLiteral("1"));

    // Closed: nothing is drawn until it opens again.
    controller.window()->close();
    const int redraws = redrawCount();
    clock.advance(3600);
    delegate.engine()->handleAgentStart();
    delegate.engine()->validate();
    QCOMPARE(redrawCount(), redraws);
    delegate.openStatistics();
    QCOMPARE(controller.content(), view);
    QCOMPARE(redrawCount(), redraws + 1);
    QCOMPARE(text("todayValue"), QStringLiteral("50%"));
}

void StatisticsWindowTest::withoutTheModuleShowsAPlaceholder()
{
    QTemporaryDir dir;
    FakeClock clock(QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC));
    SilentOutput sound;
    PluginModule missing(QStringLiteral("brisklet-statistics.so"), {dir.filePath("nowhere")});
    AppDelegate delegate({dir.filePath(QStringLiteral("Brisklet")),
                          dir.filePath(QStringLiteral("home")),
                          clock,
                          QTimeZone(QByteArrayLiteral("UTC")),
                          sound,
                          {},
                          {},
                          &missing});
    delegate.applicationDidFinishLaunching();
    delegate.openStatistics();
    auto *label = qobject_cast<QLabel *>(delegate.statisticsWindowController()->content());
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Statistics"));
    QVERIFY(delegate.statisticsWindowController()->window()->isVisible());
}

QTEST_MAIN(StatisticsWindowTest)
#include "tst_ui_statisticswindow.moc"
