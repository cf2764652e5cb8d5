#include "agents/RuntimeFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString RuntimeFolder::location(const QString &xdgRuntimeDir, const QString &homeFolder)
{
    // Only an absolute runtime folder counts: a relative one would depend on where we started.
    if (!xdgRuntimeDir.isEmpty() && QDir::isAbsolutePath(xdgRuntimeDir)) {
        return QDir(xdgRuntimeDir).filePath(QStringLiteral("brisklet"));
    }
    if (!homeFolder.isEmpty() && QDir::isAbsolutePath(homeFolder)) {
        return QDir(homeFolder).filePath(QStringLiteral(".local/state/brisklet"));
    }
    return {};
}

QString RuntimeFolder::prepare(const QString &path)
{
    if (path.isEmpty()) {
        return QCoreApplication::translate("RuntimeFolder",
                                           "there is no private folder for the hooks' socket");
    }
    const QString shown = QDir::toNativeSeparators(path);
    const QByteArray native = QFile::encodeName(path);
    // Missing: the parents as any program makes them, the folder itself for us alone.
    if (::mkdir(native.constData(), 0700) != 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ::mkdir(native.constData(), 0700);
    }
    // Opened without following a link: a link is refused whatever it points to (its target may
    // change under us), and what is checked is what is then closed to others.
    const int folder = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        const int error = errno;
        struct stat info
        {};
        if (::lstat(native.constData(), &info) == 0) {
            return QCoreApplication::translate("RuntimeFolder", "%1 is not a folder").arg(shown);
        }
        return QCoreApplication::translate("RuntimeFolder", "%1 cannot be made: %2")
            .arg(shown, QString::fromLocal8Bit(std::strerror(error)));
    }
    struct stat info
    {};
    QString problem;
    if (::fstat(folder, &info) != 0 || info.st_uid != ::geteuid()) {
        problem =
            QCoreApplication::translate("RuntimeFolder", "%1 belongs to another user").arg(shown);
    } else if ((info.st_mode & 077) != 0 && ::fchmod(folder, 0700) != 0) {
        problem = QCoreApplication::translate("RuntimeFolder", "%1 cannot be closed to others: %2")
                      .arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::close(folder);
    return problem;
}
