#include "app/TerminationSignals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe the handler writes to. A handler can reach nothing but process-wide values.
int pipeEnds[2] = {-1, -1};
std::array<struct sigaction, 3> previousActions{};

extern "C" void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe means a quit is already on its way; losing this byte changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

QList<int> TerminationSignals::handledSignals()
{
    return {SIGTERM, SIGINT, SIGHUP};
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::drain);

    const QList<int> signalNumbers = handledSignals();
    for (qsizetype i = 0; i < signalNumbers.size(); ++i) {
        struct sigaction action
        {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        // Restarting keeps blocking calls elsewhere (file writes, the server's thread) from
        // seeing EINTR because of a signal only the main loop cares about.
        action.sa_flags = SA_RESTART;
        ::sigaction(signalNumbers[i], &action, &previousActions[size_t(i)]);
    }
    m_installed = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_installed) {
        return;
    }
    const QList<int> signalNumbers = handledSignals();
    for (qsizetype i = 0; i < signalNumbers.size(); ++i) {
        ::sigaction(signalNumbers[i], &previousActions[size_t(i)], nullptr);
    }
    m_notifier.reset();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::drain()
{
    unsigned char bytes[64];
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            emit received(bytes[i]);
        }
    }
}
