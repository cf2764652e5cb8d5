#include "FileBytes.h"
#include "LoopbackClient.h"
#include "model/AppState.h"
#include "model/DayFormatter.h"
#include "model/Store.h"
#include "model/SystemClock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// Brisklet as a desktop installs it: the validators of the desktop read our entry and metainfo,
// `cmake --install` and `cpack -G DEB` put every file in place, and the installed program runs.

namespace {

const QString appId = QStringLiteral("com.brisklet.Brisklet");
const QList<int> iconSizes{16, 22, 24, 32, 48, 64, 128, 256, 512};

struct Run
{
    int exitCode = -1;
    QByteArray output;
};

Run run(const QString &program, const QStringList &arguments, int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAll() + "\n(timed out)"};
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, process.readAll()};
}

QString tool(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

/// The width and height a PNG file's header gives, or none.
std::optional<QSize> pngSize(const QString &path)
{
    const QByteArray bytes = readBytes(path);
    if (bytes.size() < 24 || !bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.mid(12, 4) != "IHDR") {
        return std::nullopt;
    }
    auto number = [&bytes](int at) {
        return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
               (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
    };
    return QSize(int(number(16)), int(number(20)));
}

/// Checks that a prefix holds everything the application installs.
void verifyInstalledFiles(const QString &prefix)
{
    const QDir root(prefix);
    QVERIFY(QFileInfo(root.filePath("bin/brisklet")).isExecutable());
    QVERIFY(QFileInfo::exists(root.filePath("lib/brisklet/brisklet-sound.so")));
    QVERIFY(QFileInfo::exists(root.filePath("lib/brisklet/brisklet-statistics.so")));
    const QByteArray entry = readBytes(root.filePath("share/applications/" + appId + ".desktop"));
    QVERIFY(entry.contains("\nName=Brisklet\n"));
    QVERIFY(entry.contains("\nCategories=Utility;\n"));
    QVERIFY(entry.contains("\nExec=brisklet\n"));
    QVERIFY(entry.contains("\nIcon=" + appId.toUtf8() + "\n"));
    QVERIFY(readBytes(root.filePath("share/icons/hicolor/scalable/apps/" + appId + ".svg"))
                .contains("<svg"));
    for (const int size : iconSizes) {
        const QString png = root.filePath(
            QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(appId));
        QCOMPARE(pngSize(png), std::optional<QSize>(QSize(size, size)));
    }
    QVERIFY(QFileInfo::exists(root.filePath("share/metainfo/" + appId + ".metainfo.xml")));
}

/// Starts an installed program offscreen in a home of its own, asks it for /health, has it play
/// a cue through its installed sound module and open the statistics through the other one.
void verifyProgramRuns(const QString &prefix)
{
    const QString program = prefix + QStringLiteral("/bin/brisklet");
    QTemporaryDir home;
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "LD_LIBRARY_PATH"}) {
        env.remove(QString::fromLatin1(name));
    }
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // A first run picks its port from the same few hundred as every other copy the suite starts
    // at the same time, and one that finds its port taken does not listen at all: the state is
    // written beforehand, on a port nobody holds.
    const QString stateFile = home.filePath(QStringLiteral(".local/share/Brisklet/state.json"));
    QVERIFY(QDir().mkpath(QFileInfo(stateFile).path()));
    const SystemClock clock;
    AppState state = Store::defaultState(clock, DayFormatter(QTimeZone(QByteArrayLiteral("UTC"))));
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        state.settings.serverPort = probe.serverPort();
    }
    {
        QFile file(stateFile);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(state.encode()) > 0);
    }
    const auto port = quint16(state.settings.serverPort);
    const QByteArray token = state.settings.serverToken.toUtf8();

    QProcess app;
    app.setProgram(program);
    app.setProcessEnvironment(env);
    app.setStandardInputFile(QProcess::nullDevice());
    app.start();
    QVERIFY(app.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(loopback::exchange(port, loopback::healthRequest) ==
                                 loopback::answerBytes("200 OK", "ok"),
                             30000);

    // A nudge plays the first cue: the module comes from the prefix, beside the program.
    QVERIFY(loopback::exchange(port, loopback::eventRequest("start", token))
                .startsWith("HTTP/1.1 200 OK"));
    const QByteArray module =
        QDir::cleanPath(prefix + QStringLiteral("/lib/brisklet/brisklet-sound.so")).toUtf8();
    QTRY_VERIFY_WITH_TIMEOUT(
        readBytes(QStringLiteral("/proc/%1/maps").arg(app.processId())).contains(module), 30000);

    // The statistics window comes with its installed module, which takes the store from the
    // program: a program that does not export what it needs would refuse it.
    const QByteArray statistics =
        QDir::cleanPath(prefix + QStringLiteral("/lib/brisklet/brisklet-statistics.so")).toUtf8();
    QVERIFY(!readBytes(QStringLiteral("/proc/%1/maps").arg(app.processId())).contains(statistics));
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {QStringLiteral("--statistics")});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        readBytes(QStringLiteral("/proc/%1/maps").arg(app.processId())).contains(statistics),
        30000);
    QVERIFY(
        readBytes(QStringLiteral("/proc/%1/maps").arg(app.processId())).contains("libQt6Charts"));

    ::kill(pid_t(app.processId()), SIGTERM);
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void desktopEntryIsValid();
    void metainfoIsValid();
    void installedProgramRuns();
    void debianPackageHoldsAndNamesWhatItNeeds();
};

void TestInstall::desktopEntryIsValid()
{
    const QString validator = tool("desktop-file-validate");
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate missing: bash scripts/install-deps.sh");
    const Run validated = run(validator, {QStringLiteral(BRISKLET_SOURCE_DIR "/packaging/") +
                                          appId + QStringLiteral(".desktop")});
    QVERIFY2(validated.exitCode == 0 && validated.output.isEmpty(), validated.output);
}

void TestInstall::metainfoIsValid()
{
    const QString validator = tool("appstreamcli");
    QVERIFY2(!validator.isEmpty(), "appstreamcli missing: bash scripts/install-deps.sh");
    const Run validated = run(validator, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                          QStringLiteral(BRISKLET_METAINFO)});
    QVERIFY2(validated.exitCode == 0, validated.output);
    const QByteArray metainfo = readBytes(QStringLiteral(BRISKLET_METAINFO));
    QVERIFY(metainfo.contains("<launchable type=\"desktop-id\">" + appId.toUtf8() + ".desktop<"));
    // Every screenshot it names is a picture of the gallery.
    qsizetype at = 0;
    while ((at = metainfo.indexOf("<image>", at)) >= 0) {
        at += 7;
        const QByteArray url = metainfo.mid(at, metainfo.indexOf("</image>", at) - at);
        const QString name = QString::fromUtf8(url.mid(url.lastIndexOf('/') + 1));
        QVERIFY2(QFileInfo::exists(QStringLiteral(BRISKLET_SOURCE_DIR "/docs/gallery/") + name),
                 url);
    }
}

void TestInstall::installedProgramRuns()
{
    QTemporaryDir prefix;
    const Run installed = run(QStringLiteral(BRISKLET_CMAKE),
                              {QStringLiteral("--install"), QStringLiteral(BRISKLET_BINARY_DIR),
                               QStringLiteral("--prefix"), prefix.path()});
    QVERIFY2(installed.exitCode == 0, installed.output);
    verifyInstalledFiles(prefix.path());
    verifyProgramRuns(prefix.path());
}

void TestInstall::debianPackageHoldsAndNamesWhatItNeeds()
{
    QTemporaryDir output;
    const Run packed = run(QStringLiteral(BRISKLET_CPACK),
                           {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                            QStringLiteral(BRISKLET_BINARY_DIR "/CPackConfig.cmake"),
                            QStringLiteral("-B"), output.path()});
    QVERIFY2(packed.exitCode == 0, packed.output);
    const QStringList packages =
        QDir(output.path()).entryList({QStringLiteral("brisklet_*.deb")}, QDir::Files);
    QCOMPARE(packages.size(), 1);
    const QString package = output.filePath(packages.constFirst());

    // The run-time packages, found by dpkg-shlibdeps, and those loaded or run by name.
    const Run depends = run(QStringLiteral("dpkg-deb"),
                            {QStringLiteral("--field"), package, QStringLiteral("Depends")});
    QCOMPARE(depends.exitCode, 0);
    for (const char *needed : {"libqt6widgets6", "libqt6network6", "libqt6dbus6",
                               "libqt6multimedia6", "libqt6svg6", "curl"}) {
        QVERIFY2(depends.output.contains(needed), depends.output);
    }

    // Unpacked where dpkg would put it, under /usr, it is whole and runs.
    const QString root = output.filePath(QStringLiteral("root"));
    const Run extracted = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), package, root});
    QVERIFY2(extracted.exitCode == 0, extracted.output);
    verifyInstalledFiles(root + QStringLiteral("/usr"));
    verifyProgramRuns(root + QStringLiteral("/usr"));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
