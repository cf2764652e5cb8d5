// The real server on loopback under peers that misbehave: silent connections holding every slot,
// garbage, 60 KB headers, wrong tokens, all while one well-behaved agent sends its events.
#include "LoopbackClient.h"
#include "agents/LocalHTTPServer.h"
#include "agents/RequestRouter.h"

#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <future>
#include <random>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Event = LocalHTTPServer::Event;

namespace {

const QByteArray testToken = "4d1e2b7c-hostile";
constexpr int wellBehavedEvents = 200;
constexpr int floodClients = 4;
// Each flood client goes on until the agent is done, up to this many requests.
constexpr int floodRequestsMax = 3000;
constexpr auto runDeadline = 40s;

struct FloodFigures
{
    int sent = 0;
    int refused = 0;
    int acceptedEvents = 0; // authorised start events that were answered "200 OK"
    QList<QByteArray> wrongAnswers;
};

// One flood client: a fixed mix of hostile and valid requests, each on its own connection.
FloodFigures flood(quint16 port, unsigned seed, const std::atomic<bool> *agentDone)
{
    FloodFigures figures;
    std::mt19937 random(seed);
    const QByteArray unauthorised = loopback::answerBytes("401 Unauthorized", "unauthorized");
    for (int i = 0; i < floodRequestsMax && !*agentDone; ++i) {
        QByteArray request;
        bool huge = false;
        switch (i % 5) {
        case 0: { // random bytes, mostly not UTF-8
            request.resize(1 + int(random() % 300));
            for (char &c : request) {
                c = char(random());
            }
            break;
        }
        case 1: // a header filling most of the one read, with a wrong token behind it
            request = "POST /event/start HTTP/1.1\r\nX-Pad: " + QByteArray(60000, 'p') +
                      "\r\nX-Brisklet-Token: nope\r\n\r\n";
            huge = true;
            break;
        case 2:
            request = loopback::eventRequest("start", testToken + "x");
            break;
        case 3: // malformed request lines
            request = (random() % 2) ? QByteArray("BREW\r\n\r\n") : QByteArray("GET\t/health\r\n");
            break;
        case 4:
            request = loopback::eventRequest("start", testToken);
            break;
        }
        const QByteArray answer = loopback::exchange(port, request, 10s);
        ++figures.sent;
        if (answer.isEmpty()) {
            // Refused at the connection limit (or, for the huge one, reset while unread bytes
            // were still coming in): no event was routed either way.
            ++figures.refused;
            std::this_thread::sleep_for(1ms);
            continue;
        }
        const QByteArray expected =
            huge ? unauthorised
                 : RequestRouter::route(request, QString::fromUtf8(testToken)).responseBytes();
        if (answer != expected) {
            figures.wrongAnswers.append(answer.left(80));
        } else if (i % 5 == 4) {
            ++figures.acceptedEvents;
        }
    }
    return figures;
}

struct AgentFigures
{
    QList<Event> sent;
    int refusals = 0;
    QList<QByteArray> wrongAnswers;
};

// The agent: every event is retried until it is answered, as it would be after a refusal.
AgentFigures agent(quint16 port)
{
    AgentFigures figures;
    const QByteArray ok = loopback::answerBytes("200 OK", "ok");
    const auto deadline = std::chrono::steady_clock::now() + runDeadline;
    for (int i = 0; i < wellBehavedEvents && std::chrono::steady_clock::now() < deadline; ++i) {
        const Event event = (i % 3 == 2) ? Event::stop : Event::start;
        const QByteArray request =
            loopback::eventRequest(LocalHTTPServer::rawValue(event).toUtf8(), testToken);
        for (;;) {
            const QByteArray answer = loopback::exchange(port, request, 10s);
            if (answer == ok) {
                break;
            }
            if (!answer.isEmpty()) {
                figures.wrongAnswers.append(answer.left(80));
            }
            ++figures.refusals;
            if (std::chrono::steady_clock::now() > deadline) {
                return figures;
            }
            std::this_thread::sleep_for(5ms);
        }
        figures.sent.append(event);
    }
    return figures;
}

} // namespace

class TestHostilePeers : public QObject
{
    Q_OBJECT

private slots:
    void survivesAFloodAndDeliversEveryEvent();
};

void TestHostilePeers::survivesAFloodAndDeliversEveryEvent()
{
    loopback::CapturedStderr captured;
    LocalHTTPServer server(0, QString::fromUtf8(testToken), 1500ms);
    QList<Event> delivered;
    connect(&server, &LocalHTTPServer::eventReceived, this,
            [&delivered](Event event) { delivered.append(event); });
    server.start();
    QVERIFY(server.isListening());
    const quint16 port = server.listeningPort();
    const int descriptorsBefore = loopback::openDescriptors();

    QElapsedTimer clock;
    clock.start();
    QList<int> silent;
    for (int i = 0; i < LocalHTTPServer::maxOpenConnections; ++i) {
        silent.append(loopback::connectTo(port));
        QVERIFY(silent.last() >= 0);
    }

    std::atomic<bool> agentDone = false;
    auto wellBehaved = std::async(std::launch::async, [port, &agentDone] {
        AgentFigures figures = agent(port);
        agentDone = true;
        return figures;
    });
    std::vector<std::future<FloodFigures>> floods;
    for (int k = 0; k < floodClients; ++k) {
        floods.push_back(
            std::async(std::launch::async, flood, port, 1234u + unsigned(k), &agentDone));
    }

    // The main thread keeps taking events while the peers run.
    const auto ready = [](auto &future) {
        return future.wait_for(0s) == std::future_status::ready;
    };
    while (!(ready(wellBehaved) && std::all_of(floods.begin(), floods.end(), ready))) {
        QTest::qWait(10);
    }
    const AgentFigures agentFigures = wellBehaved.get();
    int floodSent = 0;
    int floodRefused = 0;
    int floodEvents = 0;
    for (auto &future : floods) {
        const FloodFigures figures = future.get();
        QVERIFY2(figures.wrongAnswers.isEmpty(), figures.wrongAnswers.value(0).constData());
        floodSent += figures.sent;
        floodRefused += figures.refused;
        floodEvents += figures.acceptedEvents;
    }
    const qint64 elapsed = clock.elapsed();

    QVERIFY2(agentFigures.wrongAnswers.isEmpty(), agentFigures.wrongAnswers.value(0).constData());
    QCOMPARE(agentFigures.sent.size(), wellBehavedEvents);

    // Every answered event arrives once; stops come from the agent alone, so their count and the
    // whole sequence (against the order the server logged as it routed) show none was lost,
    // doubled or reordered.
    const int expected = wellBehavedEvents + floodEvents;
    QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), expected, 10000);
    QCOMPARE(delivered.count(Event::stop), agentFigures.sent.count(Event::stop));
    QCOMPARE(delivered.count(Event::start), agentFigures.sent.count(Event::start) + floodEvents);
    // Logged with the port the server listens on, the one the system chose.
    const QByteArray onPort = "' on port " + QByteArray::number(port);
    QList<Event> logged;
    for (const QByteArray &line : captured.lines()) {
        if (line == "Brisklet: received agent event 'start" + onPort) {
            logged.append(Event::start);
        } else if (line == "Brisklet: received agent event 'stop" + onPort) {
            logged.append(Event::stop);
        }
    }
    QCOMPARE(delivered, logged);

    bool closed = false;
    for (int fd : std::as_const(silent)) {
        QCOMPARE(loopback::readUntilClosed(fd, 10s, &closed), QByteArray());
        QVERIFY(closed);
        ::close(fd);
    }
    QTRY_COMPARE_WITH_TIMEOUT(loopback::openDescriptors(), descriptorsBefore, 10000);

    qInfo("hostile peers: %d silent connections, %d flood requests from %d clients (%d refused, "
          "%d events accepted), %d agent events (%d refusals before the silent ones timed out), "
          "%d events delivered in order, %lld ms, descriptors back to %d",
          int(silent.size()), floodSent, floodClients, floodRefused, floodEvents,
          int(agentFigures.sent.size()), agentFigures.refusals, int(delivered.size()), elapsed,
          descriptorsBefore);
}

QTEST_GUILESS_MAIN(TestHostilePeers)
#include "tst_hostilepeers.moc"
