// Any bytes as a state file. Whatever decodes must encode in the file's own layout (members
// sorted, one per line, no null), decode again to an equal state, and survive every store and
// engine operation without a crash or undefined behaviour, whatever its integers hold.
#include "engine/TriggerEngine.h"
#include "model/Clock.h"
#include "model/Store.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>

namespace {

// m_now is public so that the target can move time forward itself.
class FixedClock : public Clock
{
public:
    QDateTime now() const override { return m_now; }
    QDateTime m_now = QDateTime(QDate(2025, 3, 5), QTime(12, 0), Qt::UTC);
};

void require(bool condition, const char *what)
{
    // Unlike assert, this also works in a build with NDEBUG; the text names the property that
    // should have held.
    if (!condition) {
        std::fprintf(stderr, "violated: %s\n", what);
        std::abort();
    }
}

bool holdsNull(const QJsonValue &value)
{
    if (value.isNull()) {
        return true;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (holdsNull(it.value())) {
                return true;
            }
        }
    }
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray()) {
            if (holdsNull(item)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Static, so that the one application object lasts through all inputs.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto state = AppState::decode(bytes);
    // Refusing the bytes is a valid outcome; for these inputs the target only shows that decode
    // returns.
    if (!state) {
        return 0;
    }
    // The comparisons start from the encoded text, not the input, which may be laid out
    // differently and still decode.
    const QByteArray encoded = state->encode();
    const auto again = AppState::decode(encoded);
    require(again.has_value(), "the encoded text decodes");
    require(*again == *state, "decoding the encoded text gives the same state");
    require(again->encode() == encoded, "encoding is stable");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(encoded, &error);
    require(error.error == QJsonParseError::NoError, "the encoded text is JSON");
    // QJsonObject keeps its members sorted by key, so printing the parsed document again gives the
    // layout to compare with.
    require(document.toJson(QJsonDocument::Indented) == encoded,
            "members sorted, one per line, in the indented layout");
    require(!holdsNull(document.object()), "no null is written");

    // The store and the engine on this state: any stored integer, no overflow anywhere.
    FixedClock clock;
    // Noon UTC on the clock's date is 13:00 here, so the formatter's zone differs from the
    // clock's.
    DayFormatter formatter(QTimeZone("Europe/Berlin"));
    Store store(QString(), clock, formatter);
    store.setState(*state);
    (void)store.todayKey();
    (void)store.allRecords();
    (void)store.trackedDayCount();
    (void)store.goalHitRate(30);
    (void)store.dailyPoints(30);
    (void)store.activityTotals(30);
    TriggerEngine engine(store);
    (void)engine.nextResetDate(clock.now());
    (void)engine.cooldownRemaining();
    engine.handleAgentStart();
    engine.validate();
    (void)engine.cooldownRemaining();
    engine.handleAgentStart();
    // One day on, it is 6 March at noon, so tick, the snoozes and the rollover run on a later date
    // than the starts above.
    clock.m_now = clock.m_now.addDays(1);
    engine.tick();
    engine.snooze(SnoozeOption::untilTomorrow);
    engine.snooze(SnoozeOption::oneHour);
    store.rolloverIfNeeded();
    // A decoded state may hold no exercises, and first() needs a non-empty list.
    if (!store.state().exercises.isEmpty()) {
        store.recordCompletion(store.state().exercises.first());
    }
    // Equality is not asked for here, only that the changed state can be read back.
    require(AppState::decode(store.state().encode()).has_value(), "a changed state still encodes");
    return 0;
}
