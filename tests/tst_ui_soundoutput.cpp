#include "app/QtSoundOutput.h"
#include "engine/SoundCue.h"
#include "engine/SoundPlayer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// Whether a library whose file name contains the text is mapped into this process.
bool isMapped(const QByteArray &library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

const QStringList builtModule{QStringLiteral(BRISKLET_SOUND_MODULE_DIR)};

} // namespace

class TestUiSoundOutput : public QObject
{
    Q_OBJECT

private slots:
    void cuesAreInTheResources();
    void audioLoadsWithTheFirstCue();
    void playsEveryCuePromptly();
    void missingCueIsSilence();
    void missingModuleIsSilence();
};

void TestUiSoundOutput::cuesAreInTheResources()
{
    for (const char *name : {"Glass", "Pop", "Hero"}) {
        QFile cue(QStringLiteral(":/sounds/%1.wav").arg(name));
        QVERIFY2(cue.open(QIODevice::ReadOnly), name);
        QFile source(QStringLiteral(BRISKLET_SOURCE_DIR "/resources/sounds/%1.wav").arg(name));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(cue.readAll(), source.readAll());
    }
}

void TestUiSoundOutput::audioLoadsWithTheFirstCue()
{
    // Linked into nothing of the application's: the launch does not load them.
    QVERIFY(!isMapped("libQt6Multimedia"));
    QVERIFY(!isMapped("libpulse"));

    QtSoundOutput output(QStringLiteral(":/sounds"), builtModule);
    QVERIFY(!output.createCue(QStringLiteral("NoSuchCue")));
    QVERIFY2(!output.isModuleLoaded(), "a sound that does not exist needs no audio system");
    QVERIFY(!isMapped("libQt6Multimedia"));

    // With or without an output device, the first real cue brings the module in.
    output.createCue(QStringLiteral("Glass"));
    QVERIFY(output.isModuleLoaded());
    QVERIFY(isMapped("brisklet-sound.so"));
    QVERIFY(isMapped("libQt6Multimedia"));
}

void TestUiSoundOutput::playsEveryCuePromptly()
{
    // The test machine has no audio device: the cues must be silence, neither a hang nor a
    // crash. Where a device exists the same calls must come back just as quickly.
    QtSoundOutput output(QStringLiteral(":/sounds"), builtModule);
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
    QtSoundOutput output(QStringLiteral(":/sounds"), builtModule);
    QVERIFY(!output.createCue("NoSuchCue"));

    QTemporaryDir empty;
    QtSoundOutput elsewhere(empty.path(), builtModule);
    QVERIFY(!elsewhere.createCue("Glass"));

    SoundPlayer player(elsewhere);
    player.play(FeedbackSound::glass);
    player.play(QStringLiteral("NoSuchCue"));
}

void TestUiSoundOutput::missingModuleIsSilence()
{
    QTemporaryDir noModule;
    QFile notAModule(noModule.filePath(QtSoundOutput::moduleFileName()));
    QVERIFY(notAModule.open(QIODevice::WriteOnly));
    notAModule.write("not a shared object");
    notAModule.close();

    QtSoundOutput output(QStringLiteral(":/sounds"),
                         {noModule.path() + "/absent", noModule.path()});
    QVERIFY(!output.createCue(QStringLiteral("Glass")));
    QVERIFY(!output.isModuleLoaded());
    SoundPlayer player(output);
    player.play(FeedbackSound::glass);
}

QTEST_MAIN(TestUiSoundOutput)
#include "tst_ui_soundoutput.moc"
