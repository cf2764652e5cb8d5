#include "FakeClock.h"
#include "SilentOutput.h"
#include "app/AppDelegate.h"
#include "engine/TriggerEngine.h"
#include "model/AgentActivityLog.h"
#include "model/Store.h"

#include <QTemporaryDir>
#include <QTest>

// What the delegate counts for the statistics window: an agent's start is a turn, a raised
// nudge a nudge, a validation an answer; the popover's test alert is no agent turn.

class AgentActivityWiringTest : public QObject
{
    Q_OBJECT

private slots:
    void agentTurnsNudgesAndAnswersAreCounted();
};

void AgentActivityWiringTest::agentTurnsNudgesAndAnswersAreCounted()
{
    QTemporaryDir dir;
    FakeClock clock(QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC));
    SilentOutput sound;
    const QString folder = dir.filePath(QStringLiteral("Brisklet"));
    AppDelegate delegate({folder, dir.filePath(QStringLiteral("home")), clock,
                          QTimeZone(QByteArrayLiteral("UTC")), sound});
    delegate.applicationDidFinishLaunching();
    AgentActivityLog &log = *delegate.activityLog();
    QCOMPARE(log.filePath(), folder + QStringLiteral("/activity.json"));
    using Day = AgentActivityLog::DayCounts;

    emit delegate.server()->eventReceived(LocalHTTPServer::Event::start);
    QTRY_COMPARE(log.days(), (QList<Day>{Day{QStringLiteral("2025-03-04"), 1, 1, 0}}));
    QCOMPARE(delegate.engine()->phase(), TriggerEngine::Phase::pending);

    delegate.engine()->validate();
    QCOMPARE(log.days(), (QList<Day>{Day{QStringLiteral("2025-03-04"), 1, 1, 1}}));

    // A stop is no turn; a start in the cooldown is a turn without a nudge.
    emit delegate.server()->eventReceived(LocalHTTPServer::Event::stop);
    emit delegate.server()->eventReceived(LocalHTTPServer::Event::start);
    QTRY_COMPARE(log.days(), (QList<Day>{Day{QStringLiteral("2025-03-04"), 2, 1, 1}}));

    // The test alert raises a nudge but is not an agent's turn.
    clock.advance(3600);
    delegate.engine()->handleAgentStart();
    QCOMPARE(delegate.engine()->phase(), TriggerEngine::Phase::pending);
    QCOMPARE(log.days(), (QList<Day>{Day{QStringLiteral("2025-03-04"), 2, 2, 1}}));
}

QTEST_MAIN(AgentActivityWiringTest)
#include "tst_ui_agentactivitywiring.moc"
