#pragma once

#include "agents/AgentEvent.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <chrono>
#include <memory>
#include <optional>

class LocalHTTPServerWorker;

/// The loopback endpoint the agents' hook scripts talk to. It answers GET "/health" and accepts
/// POST "/event/start" and "/event/stop" carrying the "X-Brisklet-Token" header; every accepted
/// event is handed to the owner through eventReceived(), on the thread that owns this object
/// (the main thread), in the order the requests were routed.
///
/// Sockets are accepted, read and answered on a thread of the server's own
/// ("com.brisklet.httpserver"), so an agent's request is answered at once even while the main
/// thread is busy. Each connection carries one request: one read of at most 64 KiB, one answer,
/// then the connection is closed.
///
/// Besides 127.0.0.1 it may listen on a Unix socket in a folder only the user can enter (see
/// setLocalSocketPath()), speaking the same protocol: that is where the companion script sends
/// its events, so another user who holds the TCP port hears none of them.
///
/// Beyond the protocol, the server defends itself against local peers: a connection that sends
/// nothing for a second is closed without an answer, and no more than 64 are open at once: at the
/// limit the oldest that has sent nothing for a moment is closed to make room, and when there is
/// none such, newcomers wait in the kernel's queue in their order. A peer that closes its side
/// without sending a byte has sent an empty request and gets its answer, "400 Bad Request".
///
/// Create, start and stop it on the main thread, once a QCoreApplication exists (the server's
/// thread runs an event loop). isListening(), lastError() and listeningPort() may be read from
/// any thread.
class LocalHTTPServer : public QObject
{
    Q_OBJECT

public:
    /// What a hook script reports (AgentEvent.h).
    using Event = AgentEvent::Event;

    /// The raw value of an event as it appears in the route and the log: "start" or "stop".
    static QString rawValue(Event event) { return AgentEvent::rawValue(event); }

    /// Connections that have sent nothing for this long are closed without an answer.
    static constexpr std::chrono::milliseconds defaultIdleTimeout{1000};
    /// No more connections than this are open at once.
    static constexpr int maxOpenConnections = 64;

    /// Ports from `first` to `last`, both included.
    struct PortRange
    {
        quint16 first = 0;
        quint16 last = 0;
    };
    /// Where the application's port lies: its first one is drawn from here, and it moves within
    /// it when another program holds it.
    static constexpr PortRange applicationPorts{51800, 52200};
    /// The socket's name in its folder.
    static constexpr char socketFileName[] = "events.sock";

    /// Where the server stands; only `failed` means something went wrong.
    enum class State
    {
        notStarted,
        listening,
        stopped,
        failed
    };

    /// Keeps `port` and `token` for the life of the object and starts the server's thread; does
    /// not listen yet. Port 0 asks the system for a free port (see listeningPort()).
    LocalHTTPServer(qint64 port, QString token, QObject *parent = nullptr);
    /// Same, with the idle limit of a connection made shorter or longer (tests shorten it).
    LocalHTTPServer(qint64 port, QString token, std::chrono::milliseconds idleTimeout,
                    QObject *parent = nullptr);
    /// Stops listening, closes every open connection and joins the server's thread.
    ~LocalHTTPServer() override;

    LocalHTTPServer(const LocalHTTPServer &) = delete;
    LocalHTTPServer &operator=(const LocalHTTPServer &) = delete;

    /// Which port the first start() tries.
    enum class FirstPort
    {
        /// port(), and only when another program holds it a port of the fallback range.
        configured,
        /// A port of the fallback range drawn among those free (a first launch, which has no
        /// port of its own yet); port() when it lies in the range and is free.
        drawn,
    };
    /// When another program holds port() at start(), listen on a port of `range` instead, drawn
    /// at random among those free at that moment (see hasMoved()); so too, without a move, when
    /// port() is 0 or outside 0 to 65535. Without a range, a port held by another program or
    /// outside 0 to 65535 is a failure. Set before start().
    void setFallbackPorts(PortRange range, FirstPort firstPort = FirstPort::configured);
    /// Also listen on the Unix socket at `path`; its folder is made for the user alone and
    /// refused when it is a link or another user's (RuntimeFolder). A stale socket left by an
    /// earlier run is replaced. Set before start(); empty: TCP only.
    void setLocalSocketPath(const QString &path);
    QString localSocketPath() const;

    /// Starts listening on 127.0.0.1 at port() (or, once moved, at the port it moved to) and on
    /// the socket; a second call restarts (the old listeners are closed first, connections
    /// already accepted are left to finish). Returns when the listeners are up or have failed; a
    /// failure is logged as "Brisklet: failed to start HTTP server on port <port>: <reason>"
    /// (or "... on <socket path>: ..."), kept in lastError(), and the application runs on
    /// without it.
    void start();
    /// Closes the listener; connections already accepted are answered as usual.
    void stop();

    /// Whether every listener is up right now.
    bool isListening() const;
    /// Where the server stands now; lastError() says it in words.
    State state() const;
    /// Why the server is not listening (before a start, after a stop, or the reason the last
    /// start failed); empty while it listens.
    QString lastError() const;
    /// The configured port, as given to the constructor.
    qint64 port() const { return m_port; }
    /// The port actually bound while listening (differs from port() for port 0, after a move
    /// and for a drawn port); 0 when the TCP listener is not up.
    quint16 listeningPort() const;
    /// Whether port() was held by another program at the last start and the server listens on
    /// listeningPort() instead.
    bool hasMoved() const;
    /// The shared token the event routes require.
    QString token() const { return m_token; }

signals:
    /// An authorised agent event. Emitted on this object's thread, in routing order; with nobody
    /// connected, events are still answered and logged.
    void eventReceived(AgentEvent::Event event);

private:
    friend class LocalHTTPServerWorker;

    // Called on the server's thread by the worker.
    void setState(State state, quint16 boundPort, bool moved, const QString &reason);
    void deliver(Event event);

    const qint64 m_port;
    const QString m_token;
    const std::chrono::milliseconds m_idleTimeout;

    // Set before start(), read by the worker on its thread.
    std::optional<PortRange> m_fallbackPorts;
    bool m_drawFirstPort = false;
    QString m_socketPath;

    mutable QMutex m_stateMutex;
    State m_state = State::notStarted;
    quint16 m_boundPort = 0;
    bool m_moved = false;
    QString m_lastError;

    QThread m_thread;
    std::unique_ptr<LocalHTTPServerWorker> m_worker;
};
