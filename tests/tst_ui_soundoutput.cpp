#include "app/QtSoundOutput.h"
#include "engine/SoundCue.h"
#include "engine/SoundPlayer.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>

class TestUiSoundOutput : public QObject
{
    Q_OBJECT

private slots:
    void cuesAreInTheResources();
    void playsEveryCuePromptly();
    void missingCueIsSilence();
};

void TestUiSoundOutput::cuesAreInTheResources()
{
    for (const char *name : {"Glass", "Pop", "Hero"}) {
        QVERIFY2(QFile::exists(QStringLiteral(":/sounds/%1.wav").arg(name)), name);
    }
}

void TestUiSoundOutput::playsEveryCuePromptly()
{
    // The test machine has no audio device: the cues must be silence, neither a hang nor a
    // crash. Where a device exists the same calls must come back just as quickly.
    const bool hasDevice = !QMediaDevices::defaultAudioOutput().isNull();
    QtSoundOutput output;
    QCOMPARE(bool(output.createCue("Glass")), hasDevice);

    SoundPlayer player(output);
    QElapsedTimer elapsed;
    elapsed.start();
    for (int round = 0; round < 3; ++round) {
        player.play(FeedbackSound::glass);
        player.play(FeedbackSound::pop);
        player.play(FeedbackSound::hero);
    }
    QVERIFY2(elapsed.elapsed() < 1500, qPrintable(QString::number(elapsed.elapsed())));
    // Let whatever the audio system does asynchronously run, then leave cleanly.
    QTest::qWait(300);
}

void TestUiSoundOutput::missingCueIsSilence()
{
    QtSoundOutput output;
    QVERIFY(!output.createCue("NoSuchCue"));

    QTemporaryDir empty;
    QtSoundOutput elsewhere(empty.path());
    QVERIFY(!elsewhere.createCue("Glass"));

    SoundPlayer player(elsewhere);
    player.play(FeedbackSound::glass);
    player.play(QStringLiteral("NoSuchCue"));
}

QTEST_MAIN(TestUiSoundOutput)
#include "tst_ui_soundoutput.moc"
