#include "app/TrayPulse.h"

#include <QSignalSpy>
#include <QTest>

// The pulse on a time source the test moves: its curve, that it starts once and is never
// restarted, that it stops at full opacity, and that no timer runs while it is stopped.

class TrayPulseTest : public QObject
{
    Q_OBJECT

private slots:
    void curve_data();
    void curve();
    void startsOnceAndIsNotRestarted();
    void stopReturnsToFullOpacityAndEndsTheTimer();
    void identicalFramesAreNotAnnounced();
};

void TrayPulseTest::curve_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<qreal>("opacity");
    QTest::newRow("start") << qint64(0) << 1.0;
    QTest::newRow("halfway down, eased") << qint64(350) << 0.68;
    QTest::newRow("bottom") << qint64(700) << 0.35;
    QTest::newRow("halfway back up") << qint64(1050) << 0.68;
    QTest::newRow("one full cycle") << qint64(1400) << 1.0;
    QTest::newRow("second cycle, bottom") << qint64(2100) << 0.35;
}

void TrayPulseTest::curve()
{
    QFETCH(qint64, elapsed);
    QFETCH(qreal, opacity);
    QVERIFY2(qAbs(TrayPulse::opacityAt(elapsed) - opacity) < 0.015,
             qPrintable(QString::number(TrayPulse::opacityAt(elapsed))));
    // Ease-in-out: slow at the ends, so the first tenth moves less than a tenth of the way.
    QVERIFY(1.0 - TrayPulse::opacityAt(70) < 0.065 * 0.5);
}

void TrayPulseTest::startsOnceAndIsNotRestarted()
{
    qint64 now = 1000;
    TrayPulse pulse([&] { return now; });
    QVERIFY(!pulse.isTimerActive());
    QCOMPARE(pulse.opacity(), 1.0);

    pulse.start();
    QVERIFY(pulse.isRunning() && pulse.isTimerActive());
    QCOMPARE(pulse.timerIntervalMs(), TrayPulse::frameIntervalMs);
    now += 700;
    pulse.start(); // a redraw while pending: the cycle goes on from where it is
    pulse.advance();
    QCOMPARE(pulse.opacity(), 0.35);
}

void TrayPulseTest::stopReturnsToFullOpacityAndEndsTheTimer()
{
    qint64 now = 0;
    TrayPulse pulse([&] { return now; });
    QSignalSpy frames(&pulse, &TrayPulse::opacityChanged);
    pulse.start();
    now = 500;
    pulse.advance();
    QVERIFY(pulse.opacity() < 0.6);

    pulse.stop();
    QVERIFY(!pulse.isRunning() && !pulse.isTimerActive());
    QCOMPARE(pulse.opacity(), 1.0);
    QCOMPARE(frames.last().at(0).toReal(), 1.0);
    // A stopped pulse announces nothing, however often it is asked.
    const qsizetype count = frames.count();
    now = 900;
    pulse.advance();
    pulse.stop();
    QCOMPARE(frames.count(), count);

    // Started again, it begins a new cycle at full opacity.
    pulse.start();
    QCOMPARE(pulse.opacity(), 1.0);
}

void TrayPulseTest::identicalFramesAreNotAnnounced()
{
    qint64 now = 0;
    TrayPulse pulse([&] { return now; });
    QSignalSpy frames(&pulse, &TrayPulse::opacityChanged);
    pulse.start();
    // At full opacity from the start: no frame differs from the icon already shown.
    pulse.advance();
    pulse.advance();
    QCOMPARE(frames.count(), 0);
    // One cycle at the timer's pace gives at most one frame per tick.
    int ticks = 0;
    for (now = 0; now <= 1400; now += TrayPulse::frameIntervalMs, ++ticks) {
        pulse.advance();
    }
    QVERIFY(frames.count() <= ticks);
    QVERIFY(frames.count() >= ticks - 3);
}

QTEST_GUILESS_MAIN(TrayPulseTest)
#include "tst_ui_traypulse.moc"
