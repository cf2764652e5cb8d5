// What one agent event costs the agent: the wall time of the installed hook command (the shell,
// sh running the companion script, curl, and the answer of our LocalHTTPServer) against the
// same curl request sent straight to a listener that answers nothing but the bytes of a health
// answer. Both go through a Unix socket, as the installed hooks do. Prints medians and the
// ratio; the goal is a ratio of at most 1.1.

#include "agents/HookEndpoint.h"
#include "agents/HookInstaller.h"
#include "agents/LocalHTTPServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int rounds = 200;
const QByteArray eventJson = R"({"hook_event_name":"UserPromptSubmit","prompt":"Refactor"})";

/// A Unix-socket listener on its own thread: one read, then the 100 bytes of a health answer.
class HealthOnlyListener
{
public:
    // The socket is bound and listening before the thread starts, so a client may connect as soon
    // as the constructor returns.
    explicit HealthOnlyListener(const QString &path) : m_path(path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The address starts out zeroed and its last byte is never written, so the path stays
        // null-terminated; a longer path would be cut.
        std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_fd, 64);
        m_thread = std::thread([this] { serve(); });
    }
    ~HealthOnlyListener()
    {
        // The flag must be set before the shutdown, which on Linux makes a blocked accept() return
        // an error: serve() then goes back to its loop test and has to see the flag to end. The
        // join comes last, because destroying a thread that is still joinable ends the whole
        // program.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    QString path() const { return m_path; }

private:
    // Serves one client at a time with a single read and no parsing, so the baseline holds next to
    // no server work. A read that does not fail, even one of zero bytes, gets the answer.
    void serve()
    {
        static const char answer[] = "HTTP/1.1 200 OK\r\n"
                                     "Content-Type: text/plain; charset=utf-8\r\n"
                                     "Content-Length: 2\r\n"
                                     "Connection: close\r\n"
                                     "\r\n"
                                     "ok";
        static_assert(sizeof answer - 1 == 100);
        char buffer[65536];
        while (!m_stop) {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0) {
                continue;
            }
            if (::read(client, buffer, sizeof buffer) >= 0) {
                [[maybe_unused]] const ssize_t written = ::write(client, answer, sizeof answer - 1);
            }
            ::close(client);
        }
    }

    int m_fd = -1;
    QString m_path;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Runs one program to its end and returns the wall time in milliseconds. The clock starts before
// the process does, so creating it is part of the sample. A non-zero exit is reported on stderr
// and its time still counts.
double runOnce(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    process.write(eventJson);
    process.closeWriteChannel();
    process.waitForFinished(10000);
    // Read before the events are processed, so the receiver's work stays out of the sample.
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (process.exitCode() != 0) {
        std::fprintf(stderr, "%s exited with %d\n", qPrintable(program), process.exitCode());
    }
    QCoreApplication::processEvents(); // deliver the server's events
    return ms;
}

// Sorts its own copy, so the caller's series keeps its order. With an even count the upper of the
// two middle values is taken: index 100 of 200 samples. The series must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The socket path decides which listener gets the request, not the address in the URL. An answer
// that takes over a second makes curl exit non-zero, which runOnce reports; an HTTP error status
// does not, since no fail option is given.
QStringList curlArguments(const QString &socketPath, const QString &token)
{
    return {QStringLiteral("-sX"),
            QStringLiteral("POST"),
            QStringLiteral("--unix-socket"),
            socketPath,
            QStringLiteral("http://127.0.0.1/event/start"),
            QStringLiteral("-H"),
            QStringLiteral("X-Brisklet-Token: ") + token,
            QStringLiteral("--connect-timeout"),
            QStringLiteral("1"),
            QStringLiteral("--max-time"),
            QStringLiteral("1"),
            QStringLiteral("-o"),
            QStringLiteral("/dev/null")};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString token = QStringLiteral("9F1C2B7A-0D4E-4C1B-8A77-3E5D6F708192");

    QTemporaryDir dir;
    const QString socketPath =
        dir.path() + QStringLiteral("/runtime/brisklet/") + LocalHTTPServer::socketFileName;
    LocalHTTPServer server(0, token);
    server.setLocalSocketPath(socketPath);
    server.start();
    if (!server.isListening()) {
        std::fprintf(stderr, "server did not start: %s\n", qPrintable(server.lastError()));
        return 1;
    }
    int events = 0;
    QObject::connect(&server, &LocalHTTPServer::eventReceived, &app, [&] { ++events; });
    HealthOnlyListener baseline(dir.path() + QStringLiteral("/baseline.sock"));

    // Two data folders, each with the script and an endpoint file naming one of the sockets.
    const QString home = dir.path() + QStringLiteral("/home");
    const QString toServer = dir.path() + QStringLiteral("/Brisklet");
    const QString toBaseline = dir.path() + QStringLiteral("/Baseline");
    const HookInstaller installer(home, toServer);
    const HookInstaller baselineInstaller(home, toBaseline);
    installer.install();
    baselineInstaller.install();
    // Both folders get the same token, so the two hook commands differ only in their data folder
    // and, through it, in the socket they post to.
    HookEndpoint::writeSocket(toServer, token, socketPath);
    HookEndpoint::writeSocket(toBaseline, token, baseline.path());
    const QString hook = installer.commandLine(QStringLiteral("start"));
    const QString hookToBaseline = baselineInstaller.commandLine(QStringLiteral("start"));

    std::vector<double> hookMs;
    std::vector<double> curlMs;
    std::vector<double> hookBaselineMs;
    std::vector<double> curlServerMs;
    for (int i = 0; i < 5; ++i) { // warm caches
        runOnce(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), hook});
        runOnce(QStringLiteral("curl"), curlArguments(baseline.path(), token));
    }
    // The warm-up hooks raise events too; this count is subtracted at the end.
    const int warmEvents = events;
    // Interleaved, so drifts of the machine touch every series alike.
    for (int i = 0; i < rounds; ++i) {
        hookMs.push_back(runOnce(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), hook}));
        curlMs.push_back(runOnce(QStringLiteral("curl"), curlArguments(baseline.path(), token)));
        hookBaselineMs.push_back(
            runOnce(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), hookToBaseline}));
        curlServerMs.push_back(runOnce(QStringLiteral("curl"), curlArguments(socketPath, token)));
    }
    QCoreApplication::processEvents();

    const double hook50 = median(hookMs);
    const double curl50 = median(curlMs);
    // Medians of 6 ms and 5 ms, for example, give 1.2, which misses the goal.
    const double ratio = hook50 / curl50;
    std::printf("hook cost over a Unix socket, %d rounds (median wall time)\n", rounds);
    std::printf("  installed hook command -> LocalHTTPServer : %7.2f ms\n", hook50);
    std::printf("  curl alone -> health-only listener        : %7.2f ms\n", curl50);
    // The two mixed pairings split the extra cost: set against curl alone on the health-only
    // listener, this one shows the shell and script, the next one the server.
    std::printf("  installed hook command -> health-only     : %7.2f ms (shell and script)\n",
                median(hookBaselineMs));
    std::printf("  curl alone -> LocalHTTPServer             : %7.2f ms (our server)\n",
                median(curlServerMs));
    std::printf("  ratio hook / curl: %.3f (goal <= 1.1: %s)\n", ratio,
                ratio <= 1.1 ? "goal met" : "goal missed");
    // Two of the four series reach the server, so 200 rounds should bring 400 events. A shortfall
    // or a missed goal is only printed; the exit code stays 0.
    std::printf("  events received: %d of %d\n", events - warmEvents, 2 * rounds);
    server.stop();
    return 0;
}
