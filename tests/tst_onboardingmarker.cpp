#include "FakeClock.h"
#include "model/OnboardingMarker.h"
#include "model/Store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The fact that the onboarding was finished: a file beside the state file, read at launch.

class OnboardingMarkerTest : public QObject
{
    Q_OBJECT

private slots:
    void keptBesideTheStateFileAcrossLaunches();
    void withoutADataFolderOncePerRun();
};

void OnboardingMarkerTest::keptBesideTheStateFileAcrossLaunches()
{
    QTemporaryDir dir;
    FakeClock clock;
    const QString folder = dir.filePath(QStringLiteral("Brisklet"));
    Store store(folder, clock, DayFormatter(QTimeZone(QByteArrayLiteral("UTC"))));
    {
        OnboardingMarker marker(store);
        QCOMPARE(marker.filePath(), folder + QStringLiteral("/onboarding-finished"));
        QVERIFY(!marker.isFinished());
        // A launch that ends before the flow is finished leaves nothing behind.
    }
    QVERIFY(!OnboardingMarker(store).isFinished());

    OnboardingMarker marker(store);
    QVERIFY(marker.markFinished());
    QVERIFY(marker.isFinished());
    QVERIFY(OnboardingMarker(store).isFinished());
    // The state file's format is untouched.
    QFile state(store.stateFilePath());
    QVERIFY(state.open(QIODevice::ReadOnly));
    QVERIFY(!state.readAll().contains("onboarding"));
}

void OnboardingMarkerTest::withoutADataFolderOncePerRun()
{
    FakeClock clock;
    Store store(QString(), clock, DayFormatter(QTimeZone(QByteArrayLiteral("UTC"))));
    OnboardingMarker marker(store);
    QVERIFY(!marker.isFinished());
    QVERIFY(!marker.markFinished());
    QVERIFY(marker.isFinished());
    // The next run starts without it.
    QVERIFY(!OnboardingMarker(store).isFinished());
}

QTEST_GUILESS_MAIN(OnboardingMarkerTest)
#include "tst_onboardingmarker.moc"
