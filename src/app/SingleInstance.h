#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

/// Keeps the application to one running copy per user. The first copy holds a lock file in the
/// user's runtime folder and listens on a local socket beside it; a later copy finds the lock
/// taken, asks the first one through the socket to show itself (or one of its windows), and then
/// leaves without touching the state file or the port.
///
/// A lock left behind by a copy that crashed or was killed names a process that no longer runs;
/// it is taken over, and so is the socket file it left.
///
/// The folder must be a real folder of this user's (not a link), which is then closed to
/// others; a later copy talks only to a socket that a process of this user listens on. Where
/// that does not hold, the copy runs without a lock rather than not at all.
///
/// The socket is open to this user's processes only, and still defends itself against them: a
/// connection that sends no request within a short deadline is closed, and only a few are open
/// at once.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role
    {
        /// This process is the one that runs; requested() tells of later starts.
        primary,
        /// Another copy runs; it has been asked to show itself and this process should end.
        secondary,
    };

    /// What a later start asks of the running copy.
    enum class Request
    {
        /// Show the application (the popover).
        show,
        settings,
        statistics,
    };
    Q_ENUM(Request)

    /// How long a secondary copy tries to reach the first one before it gives up.
    static constexpr int connectTimeoutMs = 2000;

    /// A connection to the socket that has not sent its request in this time is closed.
    static constexpr std::chrono::milliseconds defaultRequestTimeout{2000};
    /// No more connections than this are open at once; further ones are closed as they arrive,
    /// so local peers that connect and stay silent cannot run the process out of descriptors.
    static constexpr int maxOpenRequests = 8;

    /// `runtimeFolder` holds the lock and the socket; it is created (owner only) when missing.
    explicit SingleInstance(QString runtimeFolder, QObject *parent = nullptr);
    /// Same, with the time a connection is given for its request made shorter or longer (tests).
    SingleInstance(QString runtimeFolder, std::chrono::milliseconds requestTimeout,
                   QObject *parent = nullptr);
    ~SingleInstance() override;

    /// Decides the role once; later calls return the same answer. As a secondary copy, passes
    /// `request` on to the running one.
    Role acquire(Request request = Request::show);

    QString lockFilePath() const;
    QString socketPath() const;

    /// runtimeFolderFor() of this process's XDG_RUNTIME_DIR and home folder.
    static QString defaultRuntimeFolder();
    /// The folder for the lock and the socket: the session's runtime folder `xdgRuntimeDir` when
    /// it is an absolute path, otherwise ".local/state/brisklet" in `homeFolder` (where the
    /// hooks' socket goes too, RuntimeFolder). Never a
    /// shared folder such as /tmp, where another user could make the name first and so keep
    /// the application from finding its running copy. Empty when neither is known.
    static QString runtimeFolderFor(const QString &xdgRuntimeDir, const QString &homeFolder);

signals:
    /// A later copy of the application was started and asked this one for `request`.
    void requested(SingleInstance::Request request);

private:
    /// What became of asking the running copy.
    enum class Answer
    {
        delivered,
        /// Nobody listens on the socket.
        nobody,
        /// A process of another user listens there.
        stranger,
    };

    Role becomePrimary(Request request);
    Answer askPrimary(Request request) const;
    void readRequests();

    QString m_folder;
    std::chrono::milliseconds m_requestTimeout;
    int m_openRequests = 0;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    std::optional<Role> m_role;
};
