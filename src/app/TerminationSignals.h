#pragma once

#include <QList>
#include <QObject>
#include <memory>

class QSocketNotifier;

/// Turns the signals that end a desktop session's programs (SIGTERM from the session manager or
/// `kill`, SIGINT from a terminal, SIGHUP at logout) into a Qt signal on the main thread, so that
/// the application leaves through its ordinary quit path and saves on the way out.
///
/// The signal handler itself only writes one byte into a pipe (the one thing that is safe there);
/// a socket notifier on the pipe's other end does the rest in the event loop. One instance per
/// process: the handler needs the pipe as a process-wide value.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    /// The signals handled, in the order they are installed.
    static QList<int> handledSignals();

    /// Installs the handlers; the previous dispositions come back when the object is destroyed.
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    /// False when the pipe could not be made (or another instance exists); the signals then
    /// keep their default effect.
    bool isInstalled() const { return m_installed; }

signals:
    /// One of the handled signals arrived; emitted once per signal, in the event loop.
    void received(int signalNumber);

private:
    void drain();

    bool m_installed = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
