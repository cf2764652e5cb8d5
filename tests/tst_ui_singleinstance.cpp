#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Several copies of the application are played here by several SingleInstance objects on one
// temporary runtime folder; a copy that crashed is played by a forked child that takes the lock
// and ends without releasing it.

namespace {

/// Leaves a socket file nobody listens on, as a killed copy does.
bool leaveDeadSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (fd < 0 || size_t(native.size()) >= sizeof address.sun_path) {
        return false;
    }
    memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                       ::listen(fd, 1) == 0;
    ::close(fd);
    return bound;
}

/// A lock file taken by a process that has ended without releasing it.
bool leaveLockOfDeadProcess(const QString &path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile lock(path);
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0 && QFileInfo::exists(path);
}

/// Mode and owner of `path` itself, not of what a link there points to.
struct stat entry(const QString &path)
{
    struct stat info
    {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

constexpr uid_t stranger = 65534;

/// Another user's copy, played by a child that holds the lock and listens on the socket as
/// `stranger`. finish() tells whether anything reached it.
class StrangersCopy
{
public:
    explicit StrangersCopy(const SingleInstance &instance)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_done) != 0) {
            return;
        }
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(m_done[1]);
            QLockFile lock(instance.lockFilePath());
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray native = QFile::encodeName(instance.socketPath());
            memcpy(address.sun_path, native.constData(), size_t(native.size()));
            // Bound as root in the folder, listening as the other user: that is whom a peer
            // sees.
            if (!lock.tryLock(0) ||
                ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
                ::setresuid(stranger, stranger, stranger) != 0 || ::listen(fd, 4) != 0) {
                _exit(2);
            }
            (void)!::write(ready[1], "r", 1);
            char done = 0;
            (void)!::read(m_done[0], &done, 1);
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
            ssize_t received = 0;
            for (int peer; (peer = ::accept(fd, nullptr, nullptr)) >= 0; ::close(peer)) {
                char buffer[64];
                received += std::max<ssize_t>(0, ::read(peer, buffer, sizeof buffer));
            }
            _exit(received > 0 ? 1 : 0);
        }
        ::close(ready[1]);
        ::close(m_done[0]);
        char byte = 0;
        m_ready = m_child > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~StrangersCopy() { finish(); }
    StrangersCopy(const StrangersCopy &) = delete;
    StrangersCopy &operator=(const StrangersCopy &) = delete;

    bool ready() const { return m_ready; }

    /// 0: it heard nothing; 1: it was sent a request; other values: it failed.
    int finish()
    {
        if (m_child <= 0) {
            return -1;
        }
        (void)!::write(m_done[1], "d", 1);
        ::close(m_done[1]);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        m_child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_child = -1;
    int m_done[2] = {-1, -1};
    bool m_ready = false;
};

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyAsksTheFirstToShow();
    void lockIsReleasedWithTheFirst();
    void makesAPrivateFolder();
    void runtimeFolderIsNeverShared_data();
    void runtimeFolderIsNeverShared();
    void withoutARuntimeFolderTheHomeFolderServes();
    void aFolderThatIsNotOursIsLeftAlone_data();
    void aFolderThatIsNotOursIsLeftAlone();
    void anotherUsersListenerIsNotAsked();
    void staleLockAndSocketAreTakenOver();
    void lockNobodyAnswersForIsTakenOver();
    void liveHolderIsNeverTakenOver();
    void silentConnectionIsClosedAfterItsDeadline();
    void openConnectionsAreBounded();
};

void SingleInstanceTest::secondCopyAsksTheFirstToShow()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QSignalSpy shown(&first, &SingleInstance::requested);
    QCOMPARE(first.acquire(), SingleInstance::Role::primary);
    QCOMPARE(first.acquire(), SingleInstance::Role::primary);

    SingleInstance second(dir.path());
    QCOMPARE(second.acquire(), SingleInstance::Role::secondary);
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).value<SingleInstance::Request>(), SingleInstance::Request::show);

    // A start that asks for a window passes that on instead.
    for (const auto request :
         {SingleInstance::Request::settings, SingleInstance::Request::statistics}) {
        SingleInstance later(dir.path());
        QCOMPARE(later.acquire(request), SingleInstance::Role::secondary);
        QTRY_COMPARE(shown.size(), request == SingleInstance::Request::settings ? 2 : 3);
        QCOMPARE(shown.last().at(0).value<SingleInstance::Request>(), request);
    }
}

void SingleInstanceTest::lockIsReleasedWithTheFirst()
{
    QTemporaryDir dir;
    {
        SingleInstance first(dir.path());
        QCOMPARE(first.acquire(), SingleInstance::Role::primary);
    }
    QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("brisklet.lock"))));
    SingleInstance next(dir.path());
    QCOMPARE(next.acquire(), SingleInstance::Role::primary);
}

void SingleInstanceTest::makesAPrivateFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("not/yet/there"));
    SingleInstance first(folder);
    QCOMPARE(first.acquire(), SingleInstance::Role::primary);
    struct stat info
    {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QVERIFY(QFileInfo::exists(first.lockFilePath()));

    SingleInstance second(folder);
    QCOMPARE(second.acquire(), SingleInstance::Role::secondary);
}

void SingleInstanceTest::runtimeFolderIsNeverShared_data()
{
    QTest::addColumn<QString>("xdgRuntimeDir");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("folder");
    QTest::newRow("session's runtime folder")
        << QStringLiteral("/run/user/1000/") << QStringLiteral("/home/ada")
        << QStringLiteral("/run/user/1000");
    QTest::newRow("none") << QString() << QStringLiteral("/home/ada")
                          << QStringLiteral("/home/ada/.local/state/brisklet");
    QTest::newRow("relative") << QStringLiteral("run") << QStringLiteral("/home/ada")
                              << QStringLiteral("/home/ada/.local/state/brisklet");
    QTest::newRow("no home either") << QString() << QString() << QString();
}

void SingleInstanceTest::runtimeFolderIsNeverShared()
{
    QFETCH(QString, xdgRuntimeDir);
    QFETCH(QString, home);
    QFETCH(QString, folder);
    QCOMPARE(SingleInstance::runtimeFolderFor(xdgRuntimeDir, home), folder);
}

void SingleInstanceTest::withoutARuntimeFolderTheHomeFolderServes()
{
    QTemporaryDir home;
    const QString folder = SingleInstance::runtimeFolderFor(QString(), home.path());
    SingleInstance first(folder);
    QCOMPARE(first.acquire(), SingleInstance::Role::primary);
    QCOMPARE(entry(folder).st_mode & 07777, mode_t(0700));
    QVERIFY(QFileInfo::exists(first.lockFilePath()));
    SingleInstance second(SingleInstance::runtimeFolderFor(QString(), home.path()));
    QCOMPARE(second.acquire(), SingleInstance::Role::secondary);
}

void SingleInstanceTest::aFolderThatIsNotOursIsLeftAlone_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("another user's folder") << QStringLiteral("strangers");
    QTest::newRow("a link to a folder of ours") << QStringLiteral("link");
    QTest::newRow("a file") << QStringLiteral("file");
}

void SingleInstanceTest::aFolderThatIsNotOursIsLeftAlone()
{
    // Planted where the folder goes before the application first ran.
    QFETCH(QString, planted);
    QTemporaryDir home;
    const QString folder = SingleInstance::runtimeFolderFor(QString(), home.path());
    QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
    const QString elsewhere = home.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere));
    const QByteArray native = QFile::encodeName(folder);
    if (planted == QLatin1String("strangers")) {
        QCOMPARE(::mkdir(native.constData(), 0777), 0);
        QCOMPARE(::chmod(native.constData(), 0777), 0);
        QCOMPARE(::chown(native.constData(), stranger, stranger), 0);
    } else if (planted == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, folder));
    } else {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const struct stat before = entry(folder);

    SingleInstance first(folder);
    // It runs, without a lock: better than not running at all.
    QCOMPARE(first.acquire(), SingleInstance::Role::primary);

    const struct stat after = entry(folder);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    if (planted == QLatin1String("strangers")) {
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

void SingleInstanceTest::anotherUsersListenerIsNotAsked()
{
    // A lock and a socket in the folder that another user's process holds: a later start is not
    // sent away by it, and tells it nothing.
    QTemporaryDir dir;
    SingleInstance instance(dir.path());
    StrangersCopy copy(instance);
    QVERIFY(copy.ready());
    QCOMPARE(instance.acquire(), SingleInstance::Role::primary);
    QCOMPARE(copy.finish(), 0);
}

void SingleInstanceTest::staleLockAndSocketAreTakenOver()
{
    QTemporaryDir dir;
    SingleInstance recovered(dir.path());
    QVERIFY(leaveLockOfDeadProcess(recovered.lockFilePath()));
    QVERIFY(leaveDeadSocket(recovered.socketPath()));

    QSignalSpy shown(&recovered, &SingleInstance::requested);
    QCOMPARE(recovered.acquire(), SingleInstance::Role::primary);

    // It listens on the socket a dead copy left, and so is found by the next start.
    SingleInstance second(dir.path());
    QCOMPARE(second.acquire(), SingleInstance::Role::secondary);
    QTRY_COMPARE(shown.size(), 1);
}

void SingleInstanceTest::lockNobodyAnswersForIsTakenOver()
{
    // A lock file naming a live process of the same name (this very process) that neither holds
    // it nor listens: what a crash leaves once its process number went to another copy of the
    // same program.
    QTemporaryDir dir;
    SingleInstance instance(dir.path());
    QByteArray contents;
    {
        QLockFile original(instance.lockFilePath());
        QVERIFY(original.tryLock(0));
        QFile file(instance.lockFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    QFile file(instance.lockFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
    file.close();

    QCOMPARE(instance.acquire(), SingleInstance::Role::primary);
    SingleInstance second(dir.path());
    QCOMPARE(second.acquire(), SingleInstance::Role::secondary);
}

void SingleInstanceTest::liveHolderIsNeverTakenOver()
{
    // Holding the lock is what counts, even for a holder that does not listen (yet).
    QTemporaryDir dir;
    SingleInstance instance(dir.path());
    QLockFile holder(instance.lockFilePath());
    QVERIFY(holder.tryLock(0));
    QCOMPARE(instance.acquire(), SingleInstance::Role::secondary);
    QVERIFY(holder.isLocked());
    QVERIFY(QFileInfo::exists(instance.lockFilePath()));
}

void SingleInstanceTest::silentConnectionIsClosedAfterItsDeadline()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path(), std::chrono::milliseconds(100));
    QSignalSpy shown(&first, &SingleInstance::requested);
    QCOMPARE(first.acquire(), SingleInstance::Role::primary);

    QLocalSocket silent;
    silent.connectToServer(first.socketPath());
    QVERIFY(silent.waitForConnected(1000));
    QTRY_COMPARE(silent.state(), QLocalSocket::UnconnectedState);

    // Its slot is free again: the next start still reaches the first copy.
    SingleInstance second(dir.path());
    QCOMPARE(second.acquire(), SingleInstance::Role::secondary);
    QTRY_COMPARE(shown.size(), 1);
}

void SingleInstanceTest::openConnectionsAreBounded()
{
    QTemporaryDir dir;
    // A deadline far beyond the test: only the bound closes anything here.
    SingleInstance first(dir.path(), std::chrono::hours(1));
    QCOMPARE(first.acquire(), SingleInstance::Role::primary);

    const int extra = 2;
    std::vector<std::unique_ptr<QLocalSocket>> peers;
    for (int i = 0; i < SingleInstance::maxOpenRequests + extra; ++i) {
        auto peer = std::make_unique<QLocalSocket>();
        peer->connectToServer(first.socketPath());
        QVERIFY(peer->waitForConnected(1000));
        peers.push_back(std::move(peer));
    }
    const auto closed = [&] {
        return std::count_if(peers.begin(), peers.end(), [](const auto &peer) {
            return peer->state() == QLocalSocket::UnconnectedState;
        });
    };
    QTRY_COMPARE(closed(), extra);
    for (int i = 0; i < SingleInstance::maxOpenRequests; ++i) {
        QCOMPARE(peers[size_t(i)]->state(), QLocalSocket::ConnectedState);
    }
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_ui_singleinstance.moc"
