#include "FakeClock.h"
#include "SilentOutput.h"
#include "app/AppDelegate.h"
#include "app/StatisticsWindowController.h"
#include "engine/TriggerEngine.h"
#include "model/Store.h"
#include "views/StatisticsView.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

// The statistics window as the delegate builds it: the view on the application's store and
// agent counts, redrawn while open and left alone while closed.

class StatisticsWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void showsTheStatisticsOfTheRunningApplication();
};

void StatisticsWindowTest::showsTheStatisticsOfTheRunningApplication()
{
    QTemporaryDir dir;
    FakeClock clock(QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC));
    SilentOutput sound;
    AppDelegate delegate({dir.filePath(QStringLiteral("Brisklet")),
                          dir.filePath(QStringLiteral("home")), clock,
                          QTimeZone(QByteArrayLiteral("UTC")), sound});
    delegate.applicationDidFinishLaunching();
    StatisticsWindowController &controller = *delegate.statisticsWindowController();
    QVERIFY(!controller.window());

    delegate.openStatistics();
    auto *view = qobject_cast<StatisticsView *>(controller.content());
    QVERIFY(view);
    QVERIFY(view->isVisible());
    auto text = [&](const char *name) { return view->findChild<QLabel *>(name)->text(); };
    QCOMPARE(text("hitRate"), QStringLiteral("0% of tracked days hit every goal"));

    // A nudge answered while the window is open shows at once, the agent figures included.
    delegate.engine()->handleAgentStart();
    delegate.engine()->validate();
    QCOMPARE(text("todayValue"), QStringLiteral("25%"));
    QCOMPARE(text("nudgesAnsweredValue"), QStringLiteral("1"));

    // Closed: nothing is drawn until it opens again.
    controller.window()->close();
    const int redraws = view->redrawCount();
    clock.advance(3600);
    delegate.engine()->handleAgentStart();
    delegate.engine()->validate();
    QCOMPARE(view->redrawCount(), redraws);
    delegate.openStatistics();
    QCOMPARE(qobject_cast<StatisticsView *>(controller.content()), view);
    QCOMPARE(view->redrawCount(), redraws + 1);
    QCOMPARE(text("todayValue"), QStringLiteral("50%"));
}

QTEST_MAIN(StatisticsWindowTest)
#include "tst_ui_statisticswindow.moc"
