#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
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

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyAsksTheFirstToShow();
    void lockIsReleasedWithTheFirst();
    void makesAPrivateFolder();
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
