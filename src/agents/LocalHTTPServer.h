#pragma once

#include "agents/AgentEvent.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <chrono>
#include <memory>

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

    /// Starts listening on 127.0.0.1 at port(); a second call restarts (the old listener is
    /// closed first, connections already accepted are left to finish). Returns when the listener
    /// is up or has failed; a failure is logged as "Brisklet: failed to start HTTP server on
    /// port <port>: <reason>", kept in lastError(), and the application runs on without it.
    void start();
    /// Closes the listener; connections already accepted are answered as usual.
    void stop();

    /// Whether a listener is up right now.
    bool isListening() const;
    /// Why the server is not listening ("not started", "stopped", or the reason the last start
    /// failed); empty while it listens.
    QString lastError() const;
    /// The configured port, as given to the constructor.
    qint64 port() const { return m_port; }
    /// The port actually bound while listening (differs from port() only for port 0); 0 when not
    /// listening.
    quint16 listeningPort() const;
    /// The shared token the event routes require.
    QString token() const { return m_token; }

signals:
    /// An authorised agent event. Emitted on this object's thread, in routing order; with nobody
    /// connected, events are still answered and logged.
    void eventReceived(AgentEvent::Event event);

private:
    friend class LocalHTTPServerWorker;

    // Called on the server's thread by the worker.
    void setListening(bool listening, quint16 boundPort, const QString &reason);
    void deliver(Event event);

    const qint64 m_port;
    const QString m_token;
    const std::chrono::milliseconds m_idleTimeout;

    mutable QMutex m_stateMutex;
    bool m_listening = false;
    quint16 m_boundPort = 0;
    QString m_lastError;

    QThread m_thread;
    std::unique_ptr<LocalHTTPServerWorker> m_worker;
};
