/*
 * Checks the shipped sound cues as audio data, without playing them. Bytes read from the source
 * tree go through parseWav, which turns them into header fields and first-channel samples; peakOf
 * and crossingRate then measure loudness and rough pitch on those samples. The tests use these
 * measures for each cue's format, length, level and fades, then compare the cues with one another.
 * The last test runs the Python generator and compares its output with the stored files byte for
 * byte.
 */
#include "FileBytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <optional>

namespace {

/// The parts of a WAV file the checks need.
struct Wav
{
    quint16 format = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    /// The first channel's samples, as fractions of full scale.
    QList<double> samples;

    // The list holds one channel, so its size counts frames: 22050 samples at 44100 Hz last 0.5 s
    // in mono and stereo alike.
    double seconds() const { return rate ? double(samples.size()) / rate : 0; }
};

// Gives nullopt for a broken container, but a Wav without samples when the container is sound and
// the encoding is not 16-bit PCM, so a caller can still report the header fields.
std::optional<Wav> parseWav(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        return std::nullopt;
    }
    Wav wav;
    QByteArray data;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        // A chunk that claims more bytes than remain makes the whole file invalid, which also
        // keeps the reads below inside the buffer.
        if (body + qsizetype(size) > bytes.size()) {
            return std::nullopt;
        }
        // Offsets 8 to 13 of the chunk, byte rate and block size, are passed over.
        if (id == "fmt " && size >= 16) {
            const char *p = bytes.constData() + body;
            wav.format = qFromLittleEndian<quint16>(p);
            wav.channels = qFromLittleEndian<quint16>(p + 2);
            wav.rate = qFromLittleEndian<quint32>(p + 4);
            wav.bits = qFromLittleEndian<quint16>(p + 14);
        } else if (id == "data") {
            data = bytes.mid(body, size);
        }
        // RIFF pads chunks to an even length: a chunk of 5 bytes with its body at 20 puts the next
        // header at 26, not 25.
        at = body + size + (size & 1);
    }
    // Samples are decoded only after the loop, so the order of the two chunks doesn't matter.
    if (wav.format != 1 || wav.bits != 16 || wav.channels == 0 || data.isEmpty()) {
        return wav;
    }
    const qsizetype frame = 2 * wav.channels;
    // Steps over whole frames, 4 bytes in stereo, and reads the first channel of each; an
    // incomplete frame at the end is dropped.
    for (qsizetype i = 0; i + frame <= data.size(); i += frame) {
        wav.samples.append(qFromLittleEndian<qint16>(data.constData() + i) / 32768.0);
    }
    return wav;
}

double peakOf(const QList<double> &samples, qsizetype from, qsizetype to)
{
    double peak = 0;
    // The range is half open and clamped to the list; an empty one gives 0.
    for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, samples.size()); ++i) {
        peak = std::max(peak, std::abs(samples[i]));
    }
    return peak;
}

/// Zero crossings per second between two instants: a rough measure of pitch.
double crossingRate(const Wav &wav, double from, double to)
{
    // A plain tone crosses zero twice per period, so 1000 Hz measures about 2000. The span must
    // cover at least one sample, as its length is the divisor.
    const qsizetype begin = qsizetype(from * wav.rate);
    const qsizetype end = std::min(qsizetype(to * wav.rate), wav.samples.size());
    int crossings = 0;
    for (qsizetype i = begin + 1; i < end; ++i) {
        // Zero counts as positive, so a run of silence adds no crossings.
        if ((wav.samples[i - 1] < 0) != (wav.samples[i] < 0)) {
            ++crossings;
        }
    }
    return crossings / (double(end - begin) / wav.rate);
}

const QString sourceSounds = QStringLiteral(BRISKLET_SOURCE_DIR "/resources/sounds/");

} // namespace

class TestSoundCues : public QObject
{
    Q_OBJECT

private slots:
    void coreCarriesNoCues();
    void cue_data();
    void cue();
    void cuesAreDistinct();
    void heroRises();
    void generatorRemakesThemExactly();
};

void TestSoundCues::coreCarriesNoCues()
{
    // The cues are the interface's resources (tst_ui_soundoutput finds them there); this test
    // links the core alone and reads them from the source tree.
    QVERIFY(!QFile::exists(QStringLiteral(":/sounds/Glass.wav")));
    // Shows that the core's own resources are reachable, so the absence above isn't just an empty
    // resource system.
    QVERIFY(QFile::exists(QStringLiteral(":/scripts/brisklet-hook.sh")));
}

void TestSoundCues::cue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("maxSeconds");

    QTest::newRow("Glass, a short bright chime") << "Glass" << 0.8;
    QTest::newRow("Pop, a soft quick pop") << "Pop" << 0.4;
    QTest::newRow("Hero, a short fanfare") << "Hero" << 1.5;
}

void TestSoundCues::cue()
{
    QFETCH(QString, name);
    QFETCH(double, maxSeconds);

    const QByteArray bytes = readBytes(sourceSounds + name + ".wav");
    QVERIFY2(!bytes.isEmpty(), "not in the source tree");

    const std::optional<Wav> wav = parseWav(bytes);
    QVERIFY2(wav, "not a RIFF WAVE file");
    QCOMPARE(wav->format, quint16(1));
    QCOMPARE(wav->bits, quint16(16));
    QVERIFY(wav->channels == 1 || wav->channels == 2);
    QVERIFY(wav->rate == 44100 || wav->rate == 48000);
    // The lower bound also guarantees samples for the first() and last() calls below.
    QVERIFY2(wav->seconds() > 0.05 && wav->seconds() < maxSeconds,
             qPrintable(QString::number(wav->seconds())));

    // At most -3 dBFS, and loud enough to be heard (above -12 dBFS).
    const double peak = peakOf(wav->samples, 0, wav->samples.size());
    // As fractions of full scale the limits are about 0.708 and 0.251.
    QVERIFY2(peak <= std::pow(10.0, -3.0 / 20) && peak >= std::pow(10.0, -12.0 / 20),
             qPrintable(QString::number(20 * std::log10(peak)) + " dBFS"));

    // Faded in and out: the ends are silent and the first and last half millisecond stay far
    // below the peak, so starting or stopping the cue never clicks.
    const qsizetype edge = wav->rate / 2000;
    const qsizetype n = wav->samples.size();
    QVERIFY(std::abs(wav->samples.first()) < 0.005);
    QVERIFY(std::abs(wav->samples.last()) < 0.005);
    // Half a millisecond is 22 samples at 44100 Hz and 24 at 48000 Hz.
    QVERIFY(peakOf(wav->samples, 0, edge) < 0.25 * peak);
    QVERIFY(peakOf(wav->samples, n - edge, n) < 0.25 * peak);
}

void TestSoundCues::cuesAreDistinct()
{
    const QByteArray glass = readBytes(sourceSounds + "Glass.wav");
    const QByteArray pop = readBytes(sourceSounds + "Pop.wav");
    const QByteArray hero = readBytes(sourceSounds + "Hero.wav");
    QVERIFY(glass != pop && pop != hero && glass != hero);

    // Each in its register: the chime is bright, the pop low and the shortest.
    const Wav g = *parseWav(glass), p = *parseWav(pop), h = *parseWav(hero);
    // Over 2000 crossings a second corresponds to a tone above roughly 1 kHz.
    QVERIFY(crossingRate(g, 0.01, 0.3) > 2000);
    QVERIFY(crossingRate(p, 0.01, 0.1) < crossingRate(g, 0.01, 0.3));
    QVERIFY(p.seconds() < g.seconds() && g.seconds() < h.seconds());
}

void TestSoundCues::heroRises()
{
    const Wav hero = *parseWav(readBytes(sourceSounds + "Hero.wav"));
    // The first note against the held last one: the fanfare climbs.
    const double start = crossingRate(hero, 0.01, 0.12);
    // The window stops 0.1 s before the end, leaving out the final fade.
    const double end = crossingRate(hero, hero.seconds() - 0.5, hero.seconds() - 0.1);
    QVERIFY2(end > 1.5 * start, qPrintable(QString("%1 -> %2").arg(start).arg(end)));
}

void TestSoundCues::generatorRemakesThemExactly()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        QSKIP("python3 is not installed");
    }
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess generator;
    // With both channels merged, readAll() below puts the script's error output into the failure
    // message.
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.start(python,
                    {QStringLiteral(BRISKLET_SOURCE_DIR "/tools/make-cues.py"), out.path()});
    QVERIFY2(generator.waitForFinished(120000), qPrintable(generator.errorString()));
    QVERIFY2(generator.exitStatus() == QProcess::NormalExit && generator.exitCode() == 0,
             generator.readAll().constData());
    for (const char *name : {"Glass", "Pop", "Hero"}) {
        const QByteArray made = readBytes(QDir(out.path()).filePath(QString(name) + ".wav"));
        // Checked first because two empty reads would compare equal.
        QVERIFY2(!made.isEmpty(), name);
        QVERIFY2(made == readBytes(sourceSounds + name + ".wav"), name);
    }
}

QTEST_GUILESS_MAIN(TestSoundCues)
#include "tst_soundcues.moc"
