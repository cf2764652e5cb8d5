// Saves a changing state as fast as it can until it is killed: the state after the n-th save
// holds n under the activity "counter". Used by the crash-safety test, which kills it at random.
#include "model/Clock.h"
#include "model/Store.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

class FixedClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2025, 3, 5), QTime(12, 0), Qt::UTC); }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: brisklet_savechild FOLDER\n", stderr);
        return 2;
    }
    FixedClock clock;
    Store store(QString::fromLocal8Bit(argv[1]), clock, DayFormatter(QTimeZone("UTC")));
    qint64 n = store.state().progress.amountFor(QStringLiteral("counter"));
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (;;) {
        ++n;
        store.update(
            [n](AppState &s) { s.progress.completed.insert(QStringLiteral("counter"), n); });
        store.save();
    }
}
