// Loopback load on the event server: 20,000 requests from 50 concurrent clients, health checks and
// authorised events mixed. Prints throughput, latency percentiles, descriptors before and after,
// and whether every event reached the owner in routing order.
#include "../tests/LoopbackClient.h"
#include "agents/LocalHTTPServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Event = LocalHTTPServer::Event;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int clientCount = 50;
constexpr int requestsPerClient = 400;
// Checked only between exchanges, so one begun just before the deadline still runs to its end.
constexpr auto runDeadline = 60s;
const QByteArray sharedToken = "bench-token-7f1c";

// What one client thread saw. Only that thread writes it, and main reads it after the join, so it
// needs no lock.
struct ClientFigures
{
    std::vector<double> latenciesUs;
    QList<Event> events;
    int refusals = 0;
    int wrong = 0;
};

// Sends one client's requests one after another and repeats each until the right answer comes or
// the deadline has passed. An answered request leaves exactly one latency, while failed tries are
// only counted.
void runClient(quint16 port, int index, ClientFigures *figures, Clock::time_point deadline)
{
    const QByteArray ok = loopback::answerBytes("200 OK", "ok");
    figures->latenciesUs.reserve(requestsPerClient);
    for (int i = 0; i < requestsPerClient && Clock::now() < deadline; ++i) {
        // Every other request is an event; which one depends on the client and the round.
        const bool isEvent = (i + index) % 2 == 0;
        // A third of the events are stops. Client 0 sends events at i = 0, 2, 4, 6, where i / 2 is
        // 0, 1, 2, 3: stop, start, start, stop. Adding the index shifts this pattern from client
        // to client.
        const Event event = ((i / 2 + index) % 3 == 0) ? Event::stop : Event::start;
        const QByteArray request =
            isEvent ? loopback::eventRequest(LocalHTTPServer::rawValue(event).toUtf8(), sharedToken)
                    : loopback::healthRequest;
        for (;;) {
            // The clock restarts with each try, so a latency covers the successful exchange alone
            // and not the refused ones before it.
            const auto begin = Clock::now();
            const QByteArray answer = loopback::exchange(port, request, 10s);
            const auto end = Clock::now();
            if (answer == ok) {
                figures->latenciesUs.push_back(
                    std::chrono::duration<double, std::micro>(end - begin).count());
                break;
            }
            // No answer at all counts as a refusal and is simply tried again. Any other text
            // counts as wrong, which fails the whole run even if a later try succeeds.
            if (answer.isEmpty()) {
                ++figures->refusals;
            } else {
                ++figures->wrong;
            }
            if (Clock::now() > deadline) {
                return;
            }
        }
        // Reached only after the right answer, so an event is listed once however many tries it
        // took.
        if (isEvent) {
            figures->events.append(event);
        }
    }
}

// Picks the value at rank p * (n - 1), rounded down: for 20,000 values and p = 0.99 that is index
// 19,799. Only that element is put in its sorted place, so the caller's vector is reordered, which
// does not matter to a second call.
double percentile(std::vector<double> &values, double p)
{
    if (values.empty()) {
        return 0;
    }
    const auto at = values.begin() + qsizetype(p * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    QList<Event> delivered;
    QList<Event> logged;
    int descriptorsBefore = 0;
    int descriptorsAfter = 0;
    // Sized once, before the threads start: each client keeps a pointer to its own element, and
    // growing the vector would leave those pointers dangling.
    std::vector<ClientFigures> figures(clientCount);
    double seconds = 0;
    {
        // The server's log lines are captured: they are what tells the routing order.
        loopback::CapturedStderr captured;
        LocalHTTPServer server(0, QString::fromUtf8(sharedToken));
        QObject::connect(&server, &LocalHTTPServer::eventReceived, &app,
                         [&delivered](Event event) { delivered.append(event); });
        server.start();
        if (!server.isListening()) {
            std::fprintf(stderr, "server did not start: %s\n", qPrintable(server.lastError()));
            return 1;
        }
        const quint16 port = server.listeningPort();
        descriptorsBefore = loopback::openDescriptors();

        const auto deadline = Clock::now() + runDeadline;
        QElapsedTimer clock;
        clock.start();
        // Lets the main thread see when the clients are done without blocking in join(), which
        // would keep it from processing events during the load.
        std::atomic<int> running = clientCount;
        std::vector<std::thread> clients;
        for (int c = 0; c < clientCount; ++c) {
            clients.emplace_back([&, c] {
                runClient(port, c, &figures[size_t(c)], deadline);
                --running;
            });
        }
        // The main thread stays responsive, as the application's would, and takes the events.
        while (running > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        seconds = double(clock.nsecsElapsed()) / 1e9;
        for (std::thread &client : clients) {
            client.join();
        }

        qsizetype sent = 0;
        for (const ClientFigures &f : figures) {
            sent += f.events.size();
        }
        // The last events may still be queued and the last connections still closing when the
        // clients end, so both get up to 10 seconds to settle before anything is judged.
        const auto settle = Clock::now() + 10s;
        while ((delivered.size() < sent || loopback::openDescriptors() != descriptorsBefore) &&
               Clock::now() < settle)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Counted while the server is still listening, as the first count was, so its own
        // descriptors are in both.
        descriptorsAfter = loopback::openDescriptors();
        // Lines are matched whole. They name port 0, the number given to the constructor, and not
        // the port the clients connect to.
        for (const QByteArray &line : captured.lines()) {
            if (line == "Brisklet: received agent event 'start' on port 0") {
                logged.append(Event::start);
            } else if (line == "Brisklet: received agent event 'stop' on port 0") {
                logged.append(Event::stop);
            }
        }
    }

    std::vector<double> latencies;
    int refusals = 0;
    int wrong = 0;
    qsizetype starts = 0;
    qsizetype stops = 0;
    for (const ClientFigures &f : figures) {
        latencies.insert(latencies.end(), f.latenciesUs.begin(), f.latenciesUs.end());
        refusals += f.refusals;
        wrong += f.wrong;
        starts += f.events.count(Event::start);
        stops += f.events.count(Event::stop);
    }
    const size_t answered = latencies.size();
    const double p50 = percentile(latencies, 0.50);
    const double p99 = percentile(latencies, 0.99);
    const bool allAnswered = answered == size_t(clientCount) * requestsPerClient;
    // Compared per kind, because equal totals would hide a start that was delivered as a stop.
    const bool eventsComplete =
        delivered.count(Event::start) == starts && delivered.count(Event::stop) == stops;
    // Each client sends its next request only after the answer to the previous one, so its
    // events are routed in its own order; delivery in exactly the logged routing order keeps it.
    const bool inOrder = delivered == logged;

    std::printf(
        "bench_httpserver: %zu of %d requests answered by %d concurrent clients in %.2f s\n",
        answered, clientCount * requestsPerClient, clientCount, seconds);
    std::printf("  throughput       %.0f requests/s\n", double(answered) / seconds);
    std::printf("  latency p50      %.0f us\n", p50);
    std::printf("  latency p99      %.0f us\n", p99);
    std::printf("  refused/wrong    %d / %d\n", refusals, wrong);
    std::printf("  events           %lld sent (%lld start, %lld stop), %lld delivered: %s\n",
                (long long)(starts + stops), (long long)starts, (long long)stops,
                (long long)delivered.size(), eventsComplete ? "all, none twice" : "MISMATCH");
    std::printf("  order            %s\n",
                inOrder ? "delivered in routing order (per client order kept)" : "OUT OF ORDER");
    std::printf("  descriptors      %d before, %d after: %s\n", descriptorsBefore, descriptorsAfter,
                descriptorsBefore == descriptorsAfter ? "back to start" : "LEAK");
    // Refusals are left out on purpose of this test: a refused request that was answered on a
    // later try still counts as answered.
    const bool good = allAnswered && eventsComplete && inOrder && wrong == 0 &&
                      descriptorsBefore == descriptorsAfter;
    std::printf("  %s\n", good ? "all checks passed" : "CHECKS FAILED");
    return good ? 0 : 1;
}
